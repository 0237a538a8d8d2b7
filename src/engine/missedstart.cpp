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
    // Starts in the minute of now are the loop's to make.
    const qint64 endUtc = std::min(minuteFloor(nowUtc), timeline.endUtc());
    qint64 searchedFrom = endUtc;
    for (const qint64 back : lookBacks) {
        const bool fromSince = nowUtc - back <= sinceUtc;
        qint64 from = fromSince ? sinceUtc : minuteFloor(nowUtc - back);
        from = std::max(from, timeline.fromUtc());
        if (from >= searchedFrom)
            continue;
        NextStartState state;
        if (fromSince) {
            // As the loop leaves a job after its start: waiting again from the next minute.
            state.runState = QueueEntry::Complete;
        }
        std::optional<NextStart> last;
        std::optional<qint64> at = from;
        while (at) {
            const std::optional<NextStart> start = nextStart(schedule, state, timeline, *at);
            if (!start || start->utc >= searchedFrom)
                break;
            last = start;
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
