// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>
#include <QStringList>

// The texts of the History window.
namespace HistoryFormText {

QString caption();
QString captionFor(const QString &jobName);
// Job, Start, Duration, Cause, Result, Exit code.
QStringList columnCaptions();
QString signalText(int signal);
QString copyButton();
QString saveAsButton();
QString closeButton();
QString saveTitle();
QString saveFilter();
QString saveFailed(const QString &path);
QString noOutput();
QString unreadable(const QString &path);
// In the output pane while the scheduler's run history cannot be used.
QString unavailable(const QString &why);

// The Last Status cell's tooltip: the last run's result, duration and last output line.
QString lastStatusTip(const QString &result, const QString &duration, const QString &lastLine);

} // namespace HistoryFormText
