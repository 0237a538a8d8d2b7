// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "control/jobinfo.h"

#include <QList>
#include <QString>

#include <optional>

class Clock;
class Engine;
class JobStore;

// The jobs and their coming starts as the engine holds them: the running scheduler's own
// engine, or one that only read the files (the client without a scheduler). One read of
// the store for the whole list.
class SchedulerView
{
public:
    // `historyPath`: the run history the last runs come from; empty for none (the job
    // store's run status then).
    SchedulerView(Engine &engine, JobStore &store, const Clock &clock, const QString &historyPath = QString());

    // In the store's order; a key without sJobName is not a job.
    QList<JobInfo> jobs();
    // The next `count` starts across all jobs, in time order.
    QList<StartInfo> nextStarts(int count);
    std::optional<StartInfo> firstStart();
    // The key of the job named `name` without regard to case (its sJobName, else its key).
    std::optional<QString> keyOf(const QString &name);

private:
    Engine &m_engine;
    JobStore &m_store;
    const Clock &m_clock;
    QString m_historyPath;
};
