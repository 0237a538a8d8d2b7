// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>

// The texts of the session-bus interface: its error messages and what the scheduler says
// when it cannot be reached.
namespace ControlText {

QString noSuchJob(const QString &name);
QString runRefused(const QString &name);
QString noSessionBus(const QString &program, const QString &why);
QString nameTaken(const QString &program, const QString &service);
QString noHistory();
QString historyUnreadable(const QString &path, const QString &why);
// The scheduler's history cannot be used now: what it holds may be stale.
QString historyUnavailable(const QString &path, const QString &why);
QString registryUnreadable(const QString &path, const QString &why);
QString noSuchRun(qint64 run);
QString noOutput(qint64 run);

} // namespace ControlText
