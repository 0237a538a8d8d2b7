// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/schedule.h"
#include "store/jobstore.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What a client's list takes from the job store for one job.
struct StoredJob
{
    QString key;
    QString upperKey; // how the queue and the history look the key up
    QString name;
    int type = 0;
    bool held = false;
    bool secure = false;
    bool onDemand = false;
    Schedule schedule;
    QString scheduleText;
    // The run status the engine keeps in the store, for a job the history has no run of.
    QDateTime lastStart;
    QDateTime lastEnd;
    std::optional<bool> lastSucceeded; // none before the first end
};

// The jobs as the store holds them, read again only once someone (this process included)
// has written the store: a panel that asks every few seconds costs no read of a thousand
// jobs, and nothing it is told is older than the last write.
class StoredJobs
{
public:
    explicit StoredJobs(JobStore &store);

    // In the store's order, keys without sJobName left out; null when the store could not
    // be read.
    const QList<StoredJob> *jobs();
    // The key of the job named `name` without regard to case (its sJobName, else its key).
    std::optional<QString> keyOf(const QString &name);

private:
    JobStore &m_store;
    std::optional<JobStore::ChangeStamp> m_stamp; // of the store m_jobs was read from
    QList<StoredJob> m_jobs;
};
