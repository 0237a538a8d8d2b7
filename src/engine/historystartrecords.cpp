// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/historystartrecords.h"

#include "history/historyfile.h"
#include "history/runhistory.h"

QHash<QString, qint64> HistoryStartRecords::lastScheduledStarts()
{
    QHash<QString, qint64> starts;
    if (!m_history.isRecording())
        return starts;
    // The rows asked for so far are in the file before it is read.
    m_history.waitForIdle();
    HistoryFile file(m_history.path(), HistoryFile::Access::Read);
    const QHash<QString, QDateTime> due = file.lastScheduledStarts();
    for (auto it = due.begin(); it != due.end(); ++it)
        starts.insert(it.key(), it->toSecsSinceEpoch());
    return starts;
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
