// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDateTime>

#include <vector>

// What the local clock will read from a moment on, as runs of one offset from UTC: within a
// run the wall clock moves with real time; between two runs it jumps (a gap when clocks go
// forward, a repeat when they go back). Built once and shared by every job that asks.
class LocalTimeline
{
public:
    struct Run
    {
        qint64 utcStart = 0; // seconds since the epoch, inclusive
        qint64 utcEnd = 0; // exclusive
        int offset = 0; // wall seconds = UTC seconds + offset
    };

    // From `from` (its second) for `days` days, in the zone of `from`: the system's zone
    // for local time (TZ included), the zone of a time-zone date-time, or its fixed offset.
    explicit LocalTimeline(const QDateTime &from, int days = 401);

    qint64 fromUtc() const { return m_runs.front().utcStart; }
    qint64 endUtc() const { return m_runs.back().utcEnd; }
    const std::vector<Run> &runs() const { return m_runs; }

private:
    std::vector<Run> m_runs;
};
