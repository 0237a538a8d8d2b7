// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Why a run started. Stored as its text, so later causes add rows without a schema change.
// CatchUp: the start made up for a missed one (due: the missed start); Missed: a row that
// says a start was missed (result Missed).
enum class RunCause { Schedule, RunNow, FollowUp, AfterStartUp, CatchUp, Missed };

// How a run ended; `Running` while the row has no end yet.
enum class RunResult {
    Running,
    Succeeded,
    Failed,          // detail: the success evaluation's reason
    Terminated,      // detail: the rule that ended it
    CouldNotStart,   // detail: why
    PrestartRefused, // detail: the prestart condition
    Interrupted,     // the scheduler ended during the run
    Missed,          // detail: why nothing looked (start and end: when it was found)
};

// One row of the history: a run, or a start that was refused (start and end the same moment).
// Times read from the file are in UTC.
struct RunRecord
{
    qint64 id = 0;
    QString jobKey;
    QString jobName; // at the time of the run
    int jobType = 0; // the job's iJobType
    RunCause cause = RunCause::Schedule;
    QString causeJob; // the job whose end started this one (FollowUp)
    QDateTime due;    // invalid when the run was not due at a moment (run now)
    QDateTime start;
    QDateTime end; // invalid while running, and for an interrupted run
    RunResult result = RunResult::Running;
    QString detail;
    std::optional<int> exitCode; // the program's exit status
    std::optional<int> signal;   // the signal that ended it
    QString mail;                // e-mail jobs and notifications: the mail's outcome
    qint64 outputBytes = -1;     // -1: nothing captured

    // Milliseconds; empty without an end.
    std::optional<qint64> duration() const
    {
        if (!start.isValid() || !end.isValid())
            return std::nullopt;
        return start.msecsTo(end);
    }
};

// The end of a run as the engine learns it.
struct RunEnd
{
    QDateTime end;
    RunResult result = RunResult::Succeeded;
    QString detail;
    std::optional<int> exitCode;
    std::optional<int> signal;
    QString mail;
};
