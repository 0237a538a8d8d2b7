// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/localtimeline.h"

#include <QtGlobal>

#include <optional>

struct EngineContext;
class JobRuns;
class NextRuns;
class TimerLoop;

// When the timer loop next has anything to do, so a program without a clock on screen can
// sleep until then: the next start of a waiting entry or the next change of minute (which
// counts minutes, ends the complete state and brings Start of Day), whichever comes first.
// While something needs the loop's every look (a running program, a request to start, an
// ended program, mail, records still to write, a time rule that holds now but whose start
// was refused, the debug lines) it asks for the normal interval.
class WakePlanner
{
public:
    WakePlanner(EngineContext &context, const TimerLoop &loop, const JobRuns &runs, const NextRuns &nextRuns)
        : m_context(context), m_loop(loop), m_runs(runs), m_nextRuns(nextRuns)
    {
    }

    // Milliseconds since the epoch of the moment to look next; none: at the normal interval.
    std::optional<qint64> nextWake();

private:
    const LocalTimeline &timeline(qint64 nowUtc);

    EngineContext &m_context;
    const TimerLoop &m_loop;
    const JobRuns &m_runs;
    const NextRuns &m_nextRuns;
    std::optional<LocalTimeline> m_timeline;
};
