// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/jobinfo.h"

#include "history/historytext.h"
#include "history/runrecord.h"

#include <QDBusMetaType>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace WireTime {

QString format(const QDateTime &time)
{
    // An invalid time gives an empty string, and parse turns an empty string back into an invalid
    // time.
    if (!time.isValid())
        return QString();
    // Composed by hand from the local seconds: a list of a thousand jobs formats thousands
    // of these, and each look at the time zone or printf costs more than all of this.
    const int offset = time.offsetFromUtc();
    const qint64 local = time.toSecsSinceEpoch() + offset;
    // Floor division keeps times before 1970 right: local = -1 gives days = -1 and seconds =
    // 86399, that is 23:59:59 on 1969-12-31.
    const qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const int seconds = int(local - days * 86400);
    const QDate d = QDate::fromJulianDay(days + 2440588); // the Julian day of 1970-01-01
    // The sign is written apart from the magnitude: an offset of -19800 seconds gives 330 minutes,
    // written "-05:30".
    const int minutes = std::abs(offset) / 60;
    // The template fixes every position: the year at 0, the month at 5, the day at 8, the time at
    // 11, 14 and 17, the sign at 19 and the offset at 20 and 23.
    char text[] = "0000-00-00T00:00:00+00:00";
    const auto put = [&text](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    // Years outside 0 to 9999 do not fit four digits, so they fall back to Qt's ISO text.
    if (d.year() < 0 || d.year() > 9999)
        return time.toString(Qt::ISODate);
    put(0, d.year(), 4);
    put(5, d.month(), 2);
    put(8, d.day(), 2);
    put(11, seconds / 3600, 2);
    put(14, seconds / 60 % 60, 2);
    put(17, seconds % 60, 2);
    text[19] = offset < 0 ? '-' : '+';
    put(20, minutes / 60, 2);
    put(23, minutes % 60, 2);
    // sizeof counts the terminating zero, which is left out of the 25 characters.
    return QString::fromLatin1(text, sizeof text - 1);
}

QDateTime parse(const QString &text)
{
    if (text.isEmpty())
        return QDateTime();
    // Kept at its offset: the local time of that moment, without a look at the zone.
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace WireTime

QVariantMap JobInfo::toMap() const
{
    // The times become text through WireTime::format, so an invalid time appears as an empty
    // string.
    return {{u"key"_s, key}, {u"name"_s, name}, {u"type"_s, type}, {u"status"_s, status},
        {u"schedule"_s, schedule}, {u"next_start"_s, WireTime::format(nextStart)},
        {u"last_start"_s, WireTime::format(lastStart)}, {u"last_end"_s, WireTime::format(lastEnd)},
        {u"last_result"_s, lastResult}, {u"last_run"_s, lastRun}, {u"last_exit_code"_s, lastExitCode},
        {u"held"_s, held}, {u"secure"_s, secure},
        {u"on_demand"_s, onDemand}};
}

QDBusArgument &operator<<(QDBusArgument &argument, const JobInfo &job)
{
    argument.beginStructure();
    // This field order is the wire layout; operator>> must read the same fields in the same order,
    // or every later field shifts.
    argument << job.key << job.name << job.type << job.status << job.schedule
             << WireTime::format(job.nextStart) << WireTime::format(job.lastStart)
             << WireTime::format(job.lastEnd) << job.lastResult << job.lastRun << job.lastExitCode
             << job.held << job.secure << job.onDemand;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, JobInfo &job)
{
    // The times travel as strings and are parsed only after the structure is closed.
    QString nextStart;
    QString lastStart;
    QString lastEnd;
    argument.beginStructure();
    argument >> job.key >> job.name >> job.type >> job.status >> job.schedule >> nextStart
        >> lastStart >> lastEnd >> job.lastResult >> job.lastRun >> job.lastExitCode >> job.held
        >> job.secure >> job.onDemand;
    argument.endStructure();
    job.nextStart = WireTime::parse(nextStart);
    job.lastStart = WireTime::parse(lastStart);
    job.lastEnd = WireTime::parse(lastEnd);
    return argument;
}

QVariantMap StartInfo::toMap() const
{
    return {{u"name"_s, name}, {u"key"_s, key}, {u"at"_s, WireTime::format(at)}, {u"cause"_s, cause}};
}

StartInfo StartInfo::fromMap(const QVariantMap &map)
{
    // A scheduler that names no cause knows only schedules.
    QString cause = map.value(u"cause"_s).toString();
    // An empty or missing cause is read as a schedule start.
    if (cause.isEmpty())
        cause = HistoryText::cause(RunCause::Schedule);
    return {map.value(u"name"_s).toString(), map.value(u"key"_s).toString(),
        WireTime::parse(map.value(u"at"_s).toString()), cause};
}

// The cause texts are compared, so this also works for a StartInfo built by fromMap.
bool StartInfo::isCatchUp() const { return cause == HistoryText::cause(RunCause::CatchUp); }

QVariantMap runToMap(const RunRecord &run)
{
    // Valid times are turned to local time before formatting; invalid ones pass through and become
    // empty strings.
    const auto local = [](const QDateTime &time) { return WireTime::format(time.isValid() ? time.toLocalTime() : time); };
    // A missing duration or exit code is sent as -1, and a missing signal as 0.
    return {{u"id"_s, run.id}, {u"key"_s, run.jobKey}, {u"job"_s, run.jobName}, {u"type"_s, run.jobType},
        {u"cause"_s, HistoryText::cause(run.cause)}, {u"cause_job"_s, run.causeJob},
        {u"due"_s, local(run.due)}, {u"start"_s, local(run.start)}, {u"end"_s, local(run.end)},
        {u"duration_ms"_s, run.duration().value_or(-1)}, {u"result"_s, HistoryText::result(run.result)},
        {u"detail"_s, run.detail}, {u"exit_code"_s, run.exitCode.value_or(-1)},
        {u"signal"_s, run.signal.value_or(0)}, {u"mail"_s, run.mail}, {u"output_bytes"_s, run.outputBytes}};
}

void registerWireTypes()
{
    // Qt D-Bus can marshal these types only once they are registered, so this must run before any
    // call sends or receives them.
    qDBusRegisterMetaType<VariantMapList>();
    qDBusRegisterMetaType<JobInfo>();
    qDBusRegisterMetaType<JobInfoList>();
}
