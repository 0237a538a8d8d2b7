// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/latestarts.h"

#include "engine/queueentry.h"
#include "engine/rulestarts.h"
#include "engine/schedule.h"

void LateStarts::beginWalk(const TickTime &t, int intervalMs)
{
    m_unseen.clear();
    const QDateTime last = m_lastWalk;
    m_previousWalk = last;
    m_lastWalk = t.now;
    if (!last.isValid())
        return;
    const qint64 gapMs = last.msecsTo(t.now);
    // An ordinary interval between two walks sees every second a rule may hold in; a clock
    // set back has no unseen seconds.
    if (gapMs <= qint64(intervalMs) + 1000)
        return;
    const QDateTime lastSecond = last.addMSecs(-last.time().msec());
    const QDateTime thisSecond = t.now.addMSecs(-t.now.time().msec());
    qint64 seconds = lastSecond.secsTo(thisSecond) - 1;
    QDateTime at = lastSecond.addSecs(1);
    if (seconds > maxLateSeconds) {
        at = thisSecond.addSecs(-maxLateSeconds);
        seconds = maxLateSeconds;
    }
    m_unseen.reserve(size_t(std::max<qint64>(seconds, 0)));
    for (qint64 i = 0; i < seconds; ++i, at = at.addSecs(1)) {
        TickTime u;
        u.now = at;
        const QTime time = at.time();
        u.hour = time.hour();
        u.minute = time.minute();
        u.second = time.second();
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
        if (timeRuleHolds(e.schedule, e.customKind, e.hour, e.minute, e.second, u.hour, u.minute,
                u.second, e.waitCounter, 0)
            && !starts.startedIn(e, u, loopMinuteOf(u, loopMinute)))
            return u;
    }
    return std::nullopt;
}
