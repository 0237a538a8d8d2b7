// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "history/runhistory.h"
#include "store/jobstore.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct EngineContext;
class JobRows;
class NextRuns;
class RunHistory;

enum class StartOfDayKind { Automatic = 0, Forced = 1, StartUp = 2 };

// Today's timer queue and the job list behind it: Start of Day, the refresh after a change
// of the jobs (by the user, a job list file or another process), and the loading of one
// job into the queue. Every rebuild keeps the running entries; one within the day also keeps
// the counters and run state of entries whose schedule did not change, and requests to start.
class QueueBuilder
{
public:
    QueueBuilder(EngineContext &context, const JobRows &rows);

    // Once a day (at the first tick of a day, or forced): the log purge, then the job list
    // and the queue. A store that cannot be read is tried again at the next tick.
    void startOfDay(StartOfDayKind kind, const QDateTime &now);
    // Re-reads the job names, hands the rows to the host and rebuilds the queue; false,
    // with nothing changed, when the store could not be read.
    bool refreshJobList(const QDate &today);
    // Another process wrote the store since the last build: the job list is refreshed.
    void refreshIfChangedElsewhere(const QDate &today);
    // Rebuilds the queue from the job names of the last refresh.
    void buildQueue(const QDate &today);
    // The job stored under `key` into entry `index`.
    void load(int index, const QString &key);
    // Makes a job start at the timer loop's next look at it; false when the job is
    // neither queued nor listed.
    bool startOnRequest(const QString &name);
    // The same for the job stored under `key` (the run-now button): its entry is found by
    // the key without regard to case, as the store names keys, whatever its sJobName.
    bool startKeyOnRequest(const QString &key);

    const QStringList &jobNames() const { return m_jobNames; }
    // Forgotten at each refresh of the rows, which asks about every job again. Not owned.
    void setNextRuns(NextRuns *nextRuns) { m_nextRuns = nextRuns; }
    // Tells the host today's count and, without rows, the queue's earliest next start:
    // after the queue changed, and when a run starts or ends.
    void tellJobsToday();
    // Told after every refresh that read the jobs, with what it read (every schedule value
    // among it): the missed-start book follows edits.
    using RefreshObserver = std::function<void(const JobStore::Snapshot &)>;
    void setRefreshObserver(RefreshObserver observer) { m_refreshObserver = std::move(observer); }
    // Where the runs are recorded, for its retention at Start of Day; not owned, may be null.
    // The history also holds its output within the retention's limit after each run.
    void setHistory(RunHistory *history);

private:
    // From the job's values as read (at least the queue's names).
    void load(int index, const QString &key, const JobValues &job);
    // Queues the listed job `key` with its run-now request.
    void appendOnRequest(const QString &key);

    void buildQueue(const JobStore::Snapshot &jobs, const QDate &today);
    void purgeLog(const QDateTime &now);
    void purgeHistory(const QDateTime &now);
    RunHistory::Retention historyRetention();

    EngineContext &m_context;
    const JobRows &m_rows;
    NextRuns *m_nextRuns = nullptr;
    QStringList m_jobNames;
    // Whole dates: the same day of another month is another day.
    QDate m_lastStartOfDay;
    QDate m_lastPurgeDay;
    QDate m_lastHistoryPurgeDay;
    // Start of Day loads every entry afresh.
    bool m_startingDay = false;
    RunHistory *m_history = nullptr;
    RefreshObserver m_refreshObserver;
    // The kind of a Start of Day that could not read the store, until a retry succeeds.
    std::optional<StartOfDayKind> m_unreadKind;
    qint64 m_dataVersion = -1;
};
