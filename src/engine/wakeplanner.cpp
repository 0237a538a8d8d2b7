// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/wakeplanner.h"

#include "engine/enginecontext.h"
#include "engine/jobruns.h"
#include "engine/nextruns.h"
#include "engine/nextstart.h"
#include "engine/timerloop.h"
#include "engine/timerqueue.h"
#include "platform/clock.h"

#include <QDateTime>

const LocalTimeline &WakePlanner::timeline(qint64 nowUtc)
{
    // Two days are enough to find anything before the next minute change; rebuilt within
    // the hour, so a change of the local zone counts soon.
    if (!m_timeline || nowUtc < m_timeline->fromUtc() || nowUtc - m_timeline->fromUtc() > 3600)
        m_timeline.emplace(QDateTime::fromSecsSinceEpoch(nowUtc), 2);
    return *m_timeline;
}

std::optional<qint64> WakePlanner::nextWake()
{
    if (m_context.categories().debugInfo || m_runs.needsLooking() || m_runs.isQuitting())
        return std::nullopt;
    const QDateTime now = m_context.clock.now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 nowUtc = now.toSecsSinceEpoch();
    const QTime local = now.time();
    qint64 wake = nowMs + (60 - local.second()) * 1000 - local.msec();

    const TimerQueue &queue = m_context.queue;
    for (int i = 0; i < queue.count(); ++i) {
        const QueueEntry &e = queue[i];
        if (!e.inUse)
            continue;
        if (e.runNow || e.runState == QueueEntry::Active)
            return std::nullopt;
        // A complete entry waits for the minute change; a suspended loop starts nothing.
        if (e.hold || e.runState != QueueEntry::Waiting || m_loop.isSuspended())
            continue;
        const std::optional<NextStart> start = nextStart(e.schedule, m_nextRuns.stateOf(e), timeline(nowUtc), nowUtc);
        if (!start)
            continue;
        // Its rule holds in this second and it has not started: the prestart refused it, and
        // the loop tries again at every tick while the rule holds.
        if (start->utc <= nowUtc)
            return std::nullopt;
        wake = std::min(wake, start->utc * 1000);
    }
    return wake;
}
