// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/jobinfo.h"

#include "history/historytext.h"
#include "history/runrecord.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace WireTime {

QString format(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // Composed by hand: a list of a thousand jobs formats thousands of these.
    const int offset = time.offsetFromUtc();
    const QDateTime wall = time.toUTC().addSecs(offset);
    const QDate d = wall.date();
    const QTime t = wall.time();
    const int minutes = std::abs(offset) / 60;
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", d.year(), d.month(), d.day(),
        t.hour(), t.minute(), t.second(), offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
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
    return {{u"key"_s, key}, {u"name"_s, name}, {u"type"_s, type}, {u"status"_s, status},
        {u"schedule"_s, schedule}, {u"next_start"_s, WireTime::format(nextStart)},
        {u"last_start"_s, WireTime::format(lastStart)}, {u"last_end"_s, WireTime::format(lastEnd)},
        {u"last_result"_s, lastResult}, {u"last_run"_s, lastRun}, {u"last_exit_code"_s, lastExitCode},
        {u"held"_s, held}, {u"secure"_s, secure},
        {u"on_demand"_s, onDemand}};
}

JobInfo JobInfo::fromMap(const QVariantMap &map)
{
    JobInfo job;
    job.key = map.value(u"key"_s).toString();
    job.name = map.value(u"name"_s).toString();
    job.type = map.value(u"type"_s).toInt();
    job.status = map.value(u"status"_s).toString();
    job.schedule = map.value(u"schedule"_s).toString();
    job.nextStart = WireTime::parse(map.value(u"next_start"_s).toString());
    job.lastStart = WireTime::parse(map.value(u"last_start"_s).toString());
    job.lastEnd = WireTime::parse(map.value(u"last_end"_s).toString());
    job.lastResult = map.value(u"last_result"_s).toString();
    job.lastRun = map.value(u"last_run"_s).toLongLong();
    job.lastExitCode = map.value(u"last_exit_code"_s, -1).toInt();
    job.held = map.value(u"held"_s).toBool();
    job.secure = map.value(u"secure"_s).toBool();
    job.onDemand = map.value(u"on_demand"_s).toBool();
    return job;
}

QVariantMap StartInfo::toMap() const
{
    return {{u"name"_s, name}, {u"key"_s, key}, {u"at"_s, WireTime::format(at)}};
}

StartInfo StartInfo::fromMap(const QVariantMap &map)
{
    return {map.value(u"name"_s).toString(), map.value(u"key"_s).toString(),
        WireTime::parse(map.value(u"at"_s).toString())};
}

QVariantMap runToMap(const RunRecord &run)
{
    const auto local = [](const QDateTime &time) { return WireTime::format(time.isValid() ? time.toLocalTime() : time); };
    return {{u"id"_s, run.id}, {u"key"_s, run.jobKey}, {u"job"_s, run.jobName}, {u"type"_s, run.jobType},
        {u"cause"_s, HistoryText::cause(run.cause)}, {u"cause_job"_s, run.causeJob},
        {u"due"_s, local(run.due)}, {u"start"_s, local(run.start)}, {u"end"_s, local(run.end)},
        {u"duration_ms"_s, run.duration().value_or(-1)}, {u"result"_s, HistoryText::result(run.result)},
        {u"detail"_s, run.detail}, {u"exit_code"_s, run.exitCode.value_or(-1)},
        {u"signal"_s, run.signal.value_or(0)}, {u"mail"_s, run.mail}, {u"output_bytes"_s, run.outputBytes}};
}
