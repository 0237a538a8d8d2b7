// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/latestarts.h"

#include "engine/queueentry.h"
#include "engine/rulestarts.h"
#include "engine/schedule.h"

#include <utility>

void LateStarts::beginWalk(const TickTime &t, qint64 coveredMs, const std::function<void(TickTime &)> &mark)
{
    m_unseen.clear();
    const QDateTime last = m_lastWalk;
    const QDateTime looked = std::exchange(m_lookedUntil, QDateTime());
    m_previousWalk = last;
    m_lastWalk = t.now;
    const auto secondOf = [](const QDateTime &at) { return at.addMSecs(-at.time().msec()); };
    QDateTime at;
    if (last.isValid()) {
        // By the time gone by, not by the interval: a walk at 04.900 and the next at
        // 06.100 did not see second 05, however short the interval.
        at = secondOf(last).addSecs(1);
        if (coveredMs > 0)
            at = std::max(at, secondOf(last.addMSecs(coveredMs)));
    } else if (looked.isValid()) {
        at = secondOf(looked);
    }
    // A clock set back has no unseen seconds.
    if (!at.isValid() || t.now <= (last.isValid() ? last : looked))
        return;
    const QDateTime thisSecond = secondOf(t.now);
    qint64 seconds = at.secsTo(thisSecond);
    if (seconds <= 0)
        return;
    if (seconds > maxLateSeconds) {
        at = thisSecond.addSecs(-maxLateSeconds);
        seconds = maxLateSeconds;
    }
    m_unseen.reserve(size_t(seconds));
    for (qint64 i = 0; i < seconds; ++i, at = at.addSecs(1)) {
        TickTime u;
        u.now = at;
        const QTime time = at.time();
        u.hour = time.hour();
        u.minute = time.minute();
        u.second = time.second();
        if (mark)
            mark(u);
        m_unseen.push_back(u);
    }
}

qint64 LateStarts::loopMinuteOf(const TickTime &u, qint64 loopMinute) const
{
    const auto minuteOf = [](const QDateTime &at) {
        return RuleStarts::minuteStamp(at.date(), at.time().hour(), at.time().minute());
    };
    const qint64 minute = RuleStarts::minuteStamp(u.now.date(), u.hour, u.minute);
    if (minute == minuteOf(m_lastWalk))
        return loopMinute;
    if (m_previousWalk.isValid() && minute == minuteOf(m_previousWalk))
        return loopMinute - 1;
    // A minute the loop never counted: no rule can have started the job in it.
    return -2 - (minuteOf(m_lastWalk) - minute);
}

std::optional<TickTime> LateStarts::missed(const QueueEntry &e, const RuleStarts &starts,
    qint64 loopMinute) const
{
    // Only rules of the time of day can be missed; the minute counters wait for the loop.
    if (m_unseen.empty() || e.customKind < 0 || e.customKind > 2)
        return std::nullopt;
    for (const TickTime &u : m_unseen) {
        if (timeOfDayHolds(e, u) && !starts.startedIn(e, u, loopMinuteOf(u, loopMinute)))
            return u;
    }
    return std::nullopt;
}
