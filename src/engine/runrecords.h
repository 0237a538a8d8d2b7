// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "platform/registry.h"

#include <QList>
#include <QString>

#include <deque>

class JobStore;

// The values a run records in its job (its start, its end, its status), written without
// ever making the timer loop wait for another program's write lock: what cannot be written
// at once waits here and is written, in order, once the lock is gone. A record is written
// only while its job exists, so a job removed during its run stays removed.
class RunRecords
{
public:
    explicit RunRecords(JobStore &store) : m_store(store) {}
    // What still waits is written now, waiting for the lock as any other write does.
    ~RunRecords();
    RunRecords(const RunRecords &) = delete;
    RunRecords &operator=(const RunRecords &) = delete;

    // Written now when the store is free, else after what already waits.
    void record(const QString &job, QList<Registry::Value> values);
    // Writes what waits, oldest first, until the store is busy again.
    void flush() { write(false); }
    bool hasWaiting() const { return !m_waiting.empty(); }

private:
    void write(bool wait);

    struct Record
    {
        QString job;
        QList<Registry::Value> values;
    };

    JobStore &m_store;
    std::deque<Record> m_waiting;
};
