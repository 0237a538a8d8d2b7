// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "control/jobinfo.h"
#include "control/lastruns.h"
#include "control/storedjobs.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class Engine;
class JobStore;
struct NextStartState;

// The jobs and their coming starts as the engine holds them: the running scheduler's own
// engine, or one that only read the files (the client without a scheduler). What comes
// from the store and the history is kept until they change; what the engine holds (the
// queue, the next starts) is asked at each call.
class SchedulerView
{
public:
    // `historyPath` names the run history the last runs come from at the moment of the
    // call; none, or an empty path, for none (the job store's run status then).
    // `historyProblem` says why the history cannot be used now (the job store's run
    // status then); empty while it can.
    SchedulerView(Engine &engine, JobStore &store, const Clock &clock,
        std::function<QString()> historyPath = {}, std::function<QString()> historyProblem = {});

    // In the store's order; a key without sJobName is not a job.
    QList<JobInfo> jobs();
    // The next `count` starts across all jobs, in time order.
    QList<StartInfo> nextStarts(int count);
    std::optional<StartInfo> firstStart();
    // The key of the job named `name` without regard to case (its sJobName, else its key).
    std::optional<QString> keyOf(const QString &name) { return m_stored.keyOf(name); }
    // Why the last runs of jobs() come from the job store rather than the run history;
    // empty when they do not.
    QString historyProblem() const { return m_historyProblemSeen; }

private:
    // The job's catch-up still to be made, when it will be.
    std::optional<QDateTime> catchUpOf(const QString &key, const NextStartState &state) const;

    Engine &m_engine;
    const Clock &m_clock;
    std::function<QString()> m_historyPath;
    std::function<QString()> m_historyProblem;
    QString m_registry;
    QString m_historyProblemSeen;
    StoredJobs m_stored;
    LastRuns m_lastRuns;
};
