// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/runrecords.h"

#include "store/jobstore.h"

void RunRecords::record(const QString &job, QList<Registry::Value> values)
{
    m_waiting.push_back({job, std::move(values)});
    flush();
}

RunRecords::~RunRecords() { write(true); }

void RunRecords::write(bool wait)
{
    while (!m_waiting.empty()) {
        const Record &next = m_waiting.front();
        // A store that cannot be written at all (read-only, damaged) would keep records
        // forever: only a busy one is waited for.
        if (m_store.updateJob(next.job, next.values, wait) == JobStore::Update::Busy && !wait)
            return;
        m_waiting.pop_front();
    }
}
