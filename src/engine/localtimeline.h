// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDateTime>

#include <optional>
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
    // The runs begin a day earlier, so that a step of the clock just before `from` is known.
    explicit LocalTimeline(const QDateTime &from, int days = 401);

    qint64 fromUtc() const { return m_fromUtc; }
    qint64 endUtc() const { return m_runs.back().utcEnd; }
    const std::vector<Run> &runs() const { return m_runs; }

    // When the clock moves forward, the readings it skips are read with the offset before
    // the step: 02:30 CET on the day Europe/Berlin goes to CEST is 03:30 CEST. The readings
    // that so stand for skipped ones are the first `length` seconds of the run after the
    // step, from `wallFrom` (wall seconds since 1970-01-01) up to `wallTo`; a reading W there
    // stands for W − length. None for a run that did not begin with a step forward.
    struct Skip
    {
        qint64 wallFrom = 0;
        qint64 wallTo = 0; // exclusive
        int length = 0;
    };
    std::optional<Skip> skipAt(size_t run) const;
    // The step's length when the wall reading `wall` (seconds since 1970-01-01 00:00:00 of
    // the local clock) stands for a skipped reading of its own date (a time skipped at the
    // end of the date before, or a whole date skipped, is not moved into another date); none
    // otherwise. By the reading alone: no look at the zone.
    std::optional<int> skippedShift(qint64 wall) const;

private:
    qint64 m_fromUtc = 0;
    std::vector<Run> m_runs;
};
