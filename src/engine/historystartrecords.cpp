// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/historystartrecords.h"

#include "history/runhistory.h"

QHash<QString, qint64> HistoryStartRecords::lastScheduledStarts()
{
    // Kept in memory by the history: a resume neither waits for its thread nor reads the file.
    return m_history.lastScheduledStarts();
}

void HistoryStartRecords::recordMissed(const Missed &missed)
{
    RunRecord row;
    row.jobKey = missed.key;
    row.jobName = missed.name;
    row.jobType = missed.jobType;
    row.cause = RunCause::Missed;
    row.due = QDateTime::fromSecsSinceEpoch(missed.dueUtc);
    row.start = QDateTime::fromSecsSinceEpoch(missed.foundUtc);
    RunEnd end;
    end.end = row.start;
    end.result = RunResult::Missed;
    end.detail = missed.why;
    m_history.refused(row, end);
}
