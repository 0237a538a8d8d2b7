// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "interchange/crontabtext.h"

using namespace Qt::StringLiterals;

namespace CrontabText {

namespace {
// Decimal text of an int, used by every builder below that puts a number into its text.
QString n(int value) { return QString::number(value); }
} // namespace

// For example, jobName(7, "backup") gives "cron 7: backup".
QString jobName(int line, const QString &firstWord) { return u"cron "_s + n(line) + u": "_s + firstWord; }
QString notALine() { return u"neither a job nor a variable"_s; }
// The field name and its text are put in as given, with the text in double quotes.
QString badField(const QString &field, const QString &text) { return u"the "_s + field + u" field \""_s + text + u"\" is not valid"_s; }
QString unknownShortcut(const QString &text) { return u"unknown shortcut "_s + text; }
QString noCommand() { return u"no command"_s; }
QString monthList() { return u"a month list: a schedule has no months"_s; }
QString yearly() { return u"once a year: a schedule has no months"_s; }
QString dayAndWeekday() { return u"days of the month and weekdays together: a schedule has one or the other"_s; }
QString stepNotDividing(int step, const QString &whole)
{
    // The step and the given whole go into the text unchanged: stepNotDividing(7, "60") reads "the
    // step 7 does not divide 60, so …".
    return u"the step "_s + n(step) + u" does not divide "_s + whole + u", so cron's times are not evenly spaced"_s;
}
// The count comes first, and the limit of 25 is only text here: tooManyMinutes(30) gives "30
// minutes in each hour: at most 25 can be listed".
QString tooManyMinutes(int count) { return n(count) + u" minutes in each hour: at most 25 can be listed"_s; }
QString tooManyTimes(int count) { return n(count) + u" times of day: at most 25 can be listed"_s; }
QString rebootApproximate() { return u"approximate: starts one minute after the scheduler starts, not at boot"_s; }
QString mailNotSetUp(const QString &mailto)
{
    return u"MAILTO="_s + mailto + u" left out: SMTP mail is not set up"_s;
}
QString refusedLine(int line, const QString &text, const QString &reason)
{
    return u"line "_s + n(line) + u" not imported ("_s + reason + u"): "_s + text;
}
// Only a count of exactly 1 takes the singular, so 0 gives "would make 0 jobs".
QString wouldMake(int count) { return u"would make "_s + n(count) + (count == 1 ? u" job"_s : u" jobs"_s); }
QString made(int count) { return u"made "_s + n(count) + (count == 1 ? u" job"_s : u" jobs"_s); }
QString nothingWritten() { return u"nothing written: the job store could not be written"_s; }
QString nothingToImport() { return u"no crontab line to import"_s; }
QString cannotRead(const QString &what, const QString &why) { return u"cannot read "_s + what + u": "_s + why; }
QString usage() { return u"Usage: voltranectl import-crontab [--dry-run] [FILE | -]"_s; }

} // namespace CrontabText
