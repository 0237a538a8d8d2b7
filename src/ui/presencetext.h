// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>

// Texts of the tray icon and its menu, each kept here once.
namespace PresenceText {

QString trayTip();
// The next start for the tray tip and the mini window's hint.
QString nextStart(const QString &job, const QString &when);
QString noNextStart();
QString openItem();
QString exitItem();

} // namespace PresenceText
