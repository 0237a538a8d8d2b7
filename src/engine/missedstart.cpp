// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/missedstart.h"

#include <algorithm>

namespace {

// Windows back from now, tried in turn until one holds a start: a job of listed minutes
// finds its last start within the hour, a daily job within the day, so the search costs
// a handful of steps per job whatever the time since.
constexpr qint64 lookBacks[] = {3600, 26 * 3600, 8 * 86400, 32 * 86400, 367 * 86400, 401 * 86400};

qint64 minuteFloor(qint64 utc) { return utc - (((utc % 60) + 60) % 60); }

} // namespace

std::optional<NextStart> lastMissedStart(const Schedule &schedule, qint64 sinceUtc, qint64 nowUtc,
    const LocalTimeline &timeline)
{
    const int kind = schedule.customTimeType;
    if (kind < 0 || kind > 2)
        return std::nullopt;
    // A start earlier in the minute of now is missed, unless the loop still starts the job
    // in this minute: the loop makes one start per minute.
    qint64 endUtc = nowUtc;
    if (const auto next = nextStart(schedule, NextStartState(), timeline, nowUtc);
        next && next->utc < minuteFloor(nowUtc) + 60)
        endUtc = minuteFloor(nowUtc);
    endUtc = std::min(endUtc, timeline.endUtc());
    qint64 searchedFrom = endUtc;
    for (const qint64 back : lookBacks) {
        const bool fromSince = nowUtc - back <= sinceUtc;
        // From the start of the minute of `sinceUtc`: the job's start in that minute is the
        // rule's first reading in it, and counts only when that lies after `sinceUtc`.
        qint64 from = minuteFloor(fromSince ? sinceUtc : nowUtc - back);
        from = std::max(from, timeline.fromUtc());
        if (from >= searchedFrom)
            continue;
        NextStartState state;
        std::optional<NextStart> last;
        std::optional<qint64> at = from;
        while (at) {
            const std::optional<NextStart> start = nextStart(schedule, state, timeline, *at);
            if (!start || start->utc >= searchedFrom)
                break;
            if (!fromSince || start->utc > sinceUtc)
                last = start;
            // As the loop leaves a job after its start: waiting again from the next minute.
            state.queued = true;
            state.runState = QueueEntry::Complete;
            state.ruleMinutes = {start->wallMinute()};
            at = start->utc;
        }
        if (last)
            return last;
        if (fromSince || from == timeline.fromUtc())
            return std::nullopt;
        searchedFrom = from;
    }
    return std::nullopt;
}
