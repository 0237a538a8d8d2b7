// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>

// The texts of the crontab import: why a line is refused, notes, the command's output.
namespace CrontabText {

QString jobName(int line, const QString &firstWord);
QString notALine();
QString badField(const QString &field, const QString &text);
QString unknownShortcut(const QString &text);
QString noCommand();
QString monthList();
QString yearly();
QString dayAndWeekday();
QString stepNotDividing(int step, const QString &whole);
QString tooManyMinutes(int count);
QString tooManyTimes(int count);
QString rebootApproximate();
QString mailNotSetUp(const QString &mailto);
QString refusedLine(int line, const QString &text, const QString &reason);
QString wouldMake(int count);
QString made(int count);
QString nothingWritten();
QString nothingToImport();
QString cannotRead(const QString &what, const QString &why);
QString usage();

} // namespace CrontabText
