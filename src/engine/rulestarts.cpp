// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/rulestarts.h"

#include "engine/queueentry.h"
#include "engine/schedule.h"
#include "engine/ticktime.h"
#include "platform/datetimetext.h"

#include <QLocale>
#include <QTime>

namespace {

// The custom kinds: fixed time (0), listed minutes (1), listed times (2), every N minutes
// (3), after start-up (4).
bool namesHour(int kind) { return kind == 0 || kind == 2; }
bool namesNoHour(int kind) { return kind == 1 || kind == 3; }
constexpr int afterStartupKind = 4;

bool holdsAt(const QueueEntry &e, int hour, int minute, int second)
{
    return timeRuleHolds(e.schedule, e.customKind, e.hour, e.minute, e.second, hour, minute, second,
        e.waitCounter, 0);
}

} // namespace

bool timeOfDayHolds(const QueueEntry &e, const TickTime &t)
{
    if (e.customKind < 0 || e.customKind > 2)
        return false;
    return holdsAt(e, t.hour, t.minute, t.second)
        || (namesHour(e.customKind) && t.skippedHour >= 0
            && holdsAt(e, t.skippedHour, t.skippedMinute, t.skippedSecond));
}

std::optional<QTime> skippedTimeHeld(const QueueEntry &e, const TickTime &t)
{
    if (!namesHour(e.customKind) || t.skippedHour < 0 || holdsAt(e, t.hour, t.minute, t.second)
        || !holdsAt(e, t.skippedHour, t.skippedMinute, t.skippedSecond))
        return std::nullopt;
    if (e.customKind == 0)
        return QTime(e.hour, e.minute, e.second);
    for (const Schedule::CustomTime &c : e.schedule.parsedCustomTimes()) {
        if (c.hour == t.skippedHour && c.minute == t.skippedMinute && c.second >= t.skippedSecond)
            return QTime(c.hour, c.minute, std::min(c.second, 59));
    }
    return std::nullopt;
}

qint64 RuleStarts::minuteStamp(const QDate &date, int hour, int minute)
{
    return date.toJulianDay() * 1440 + hour * 60 + minute;
}

qint64 RuleStarts::minuteStamp(const TickTime &t) { return minuteStamp(t.now.date(), t.hour, t.minute); }

std::optional<qint64> RuleStarts::recordedMinute(const QString &date, const QString &time)
{
    const QDate day = QDate::fromString(date, Qt::ISODate);
    // Written in the long time format of the system's locale.
    QTime at = QLocale::system().toTime(time, DateTimeText::longTimeFormat());
    if (!at.isValid())
        at = QTime::fromString(time, Qt::ISODate);
    if (!day.isValid() || !at.isValid())
        return std::nullopt;
    return minuteStamp(day, at.hour(), at.minute());
}

bool RuleStarts::startedIn(const QueueEntry &e, const TickTime &t, qint64 loopMinute) const
{
    if (e.customKind == afterStartupKind)
        return m_afterStartup.contains(e.jobName);
    if (!namesHour(e.customKind) && !namesNoHour(e.customKind))
        return false;
    // A program run killed in this minute after it started the job (and restarted at once)
    // knows of that start only from the store.
    if (loopMinute <= 1 && e.recordedStart == minuteStamp(t))
        return true;
    if (namesNoHour(e.customKind))
        return m_loopMinutes.value(e.jobName, -1) == loopMinute;
    const auto found = m_minutes.constFind(e.jobName);
    return found != m_minutes.constEnd() && found->contains(minuteStamp(t));
}

void RuleStarts::note(const QueueEntry &e, const TickTime &t, qint64 loopMinute)
{
    if (e.customKind == afterStartupKind) {
        m_afterStartup.insert(e.jobName);
    } else if (namesNoHour(e.customKind)) {
        m_loopMinutes.insert(e.jobName, loopMinute);
    } else if (namesHour(e.customKind)) {
        QSet<qint64> &minutes = m_minutes[e.jobName];
        // Only the last two days can come round again after a step of the clock.
        const qint64 oldest = minuteStamp(t) - 2 * 1440;
        minutes.removeIf([oldest](qint64 stamp) { return stamp < oldest; });
        minutes.insert(minuteStamp(t));
    }
}
