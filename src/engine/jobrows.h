// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/jobrow.h"
#include "engine/rowupdate.h"

#include <QString>

#include <optional>

class JobValues;
class NextRuns;
class Schedule;
class Settings;

// The job list as the engine hands it to its host: the cells of the columns the settings
// show, for a whole row and for the changes of a run.
class JobRows
{
public:
    // The column switches, read with the engine's other settings.
    void readColumns(Settings &settings);

    // The row of one job; no caption for a job without a name, which the list leaves out.
    // `key` finds the job's queue entry for its Next Run cell.
    JobRow rowOf(const JobValues &job, const QString &key = QString()) const;

    // Where the Next Run cells come from; not owned.
    void setNextRuns(NextRuns *nextRuns) { m_nextRuns = nextRuns; }
    // A job's Next Run cell after a change of its run or hold. Asked whether the column
    // shows or not: the tray names the next start too.
    std::optional<QString> nextRunOf(const QString &key) const;

    // A job was held or released: its Status cell.
    RowUpdate holdChanged(bool hold, bool onDemand) const;
    // A program has started: active, and when.
    RowUpdate runStarted(const QString &when, const QString &key = QString()) const;
    // A run has ended with the given status cell; `startedToo` for a run that started
    // and ended within the tick.
    // With the job's `key`, its Next Run cell too.
    RowUpdate runEnded(const QString &when, const QString &lastStatus, bool startedToo,
        const QString &key = QString()) const;

private:
    enum Column { Status, Schedule, Program, LastStart, LastEnd, LastStatus, NextRun, ColumnCount };

    bool m_shown[ColumnCount] = {true, true, true, true, true, true, true};
    NextRuns *m_nextRuns = nullptr;
};
