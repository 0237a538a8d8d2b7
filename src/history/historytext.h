// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "history/runrecord.h"

#include <QString>

#include <optional>

// The history's texts: the words stored for causes and results (also what windows show)
// and the lines the history writes.
namespace HistoryText {

QString cause(RunCause cause);
std::optional<RunCause> parseCause(const QString &text);
QString result(RunResult result);
std::optional<RunResult> parseResult(const QString &text);

// "failed: exit code: 1", "succeeded", "interrupted: the scheduler ended".
QString resultLine(RunResult result, const QString &detail);
// "follow-up of Backup", "schedule".
QString causeLine(RunCause cause, const QString &causeJob);

// The detail of a run the scheduler did not see end.
extern const QString schedulerEnded; // "the scheduler ended"

// The mail's outcome of an e-mail job or of a run's notifications.
QString mailOutcome(bool sent); // "sent", "not sent"
// The rule that terminated a run: "after 5 minutes", "at 17:30:00".
QString terminatedAfter(int minutes);
QString terminatedAt(int hour, int minute, int second);

// Said once on standard error and in the log when the history cannot be used, and once
// when it can again.
QString problemLine(const QString &path, const QString &why);
QString resumedLine(const QString &path);
// Changes that could not be kept while the history could not be used (too many waited).
QString droppedLine(const QString &path, qint64 count);
// A change the file refused (it would be refused again): left out, the rest goes on.
QString refusedLine(const QString &path, const QString &why);
// The history file was removed or replaced under the running scheduler.
QString replacedLine(const QString &path);
// What the views say while the history cannot be used.
QString unavailable(const QString &why);

// "[… N bytes left out …]": the line between an output's head and its tail.
QByteArray omittedLine(qint64 bytes);
// The line that ends an output cut short because the disk is full.
extern const QByteArray diskFullLine;

// Logged at the scheduler's end when programs it started still write to their pipes.
QString outputHandedOver(int pipes, const QString &collector);
QString outputNotHandedOver(int pipes, const QString &why);
// Why: no collector program is installed.
extern const QString collectorMissing;

} // namespace HistoryText
