// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/localtimeline.h"
#include "engine/queueentry.h"
#include "engine/schedule.h"

#include <QDateTime>
#include <QList>

#include <optional>

// What the timer loop holds about a job at the moment asked about. The defaults describe a
// job just loaded into today's queue by a rebuild, as an editor's save makes it.
struct NextStartState
{
    // In today's timer queue; unset: as a rebuild now would have it, by the day rule.
    std::optional<bool> queued;
    // The entry's run state; a running job is taken to end before its next start.
    int runState = QueueEntry::Waiting;
    qint64 waitCounter = 0;
    bool hold = false;
    // Create-file jobs of the every-N-minutes kind keep their count across Start of Day.
    int jobType = 0;

    bool suspended = false;
    // Minute changes since the start of the program, this moment's included.
    qint64 startupMinutes = 1;
    // The after-start-up rule has started the job in this program run.
    bool startedAfterStartup = false;
    // Minutes of a date (Julian day × 1440 + hour × 60 + minute) in which the time rule of
    // a fixed or listed time has started the job already.
    QList<qint64> ruleMinutes;
};

// A start: the second of real time and what the local clock reads then.
struct NextStart
{
    qint64 utc = 0; // seconds since the epoch
    qint64 wall = 0; // the local clock's seconds since 1970-01-01 00:00:00

    QDate date() const;
    QTime time() const;
    QDateTime toDateTime() const { return QDateTime::fromSecsSinceEpoch(utc); }
    // The minute of its date, as ruleMinutes counts it.
    qint64 wallMinute() const;
    bool operator==(const NextStart &) const = default;
};

// The first second, from `fromUtc` (this second included, as the loop may still look at
// it) up to the timeline's end, at which the day rule and the time rule would start the
// job; nullopt when they never do (on demand, held, suspended, no matching day or time).
// `fromUtc` lies within the timeline; nothing here reads a clock or the job store.
std::optional<NextStart> nextStart(const Schedule &schedule, const NextStartState &state,
    const LocalTimeline &timeline, std::optional<qint64> fromUtc = std::nullopt);

// Up to `count` starts in a row, each run taken to end within its minute.
QList<NextStart> nextStarts(const Schedule &schedule, NextStartState state,
    const LocalTimeline &timeline, int count);
