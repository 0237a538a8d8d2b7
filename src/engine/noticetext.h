// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>

// The texts of the notices on the desktop (our own, beyond the log's catalogue).
namespace NoticeText {

QString appName();
QString ended(const QString &job);
QString failed(const QString &job);
QString terminated(const QString &job);
QString couldNotStart(const QString &job);
QString prestartRefused(const QString &job);
QString mailFailed(const QString &job);
QString endedSuccessfully();
// One notice for a batch of missed starts: "3 missed starts; 2 caught up".
QString missedStarts(int missed, int caughtUp);
QString showOutput();
// The debug line when the desktop cannot show notices.
QString serviceProblem(const QString &why);

} // namespace NoticeText
