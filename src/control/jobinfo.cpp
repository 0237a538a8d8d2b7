// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/jobinfo.h"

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
        {u"last_result"_s, lastResult}, {u"held"_s, held}, {u"secure"_s, secure},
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
