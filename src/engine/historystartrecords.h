// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/startrecords.h"

class RunHistory;

// The run history as the missed starts use it: the last scheduled starts as the history
// keeps them, the missed ones recorded as rows of their own.
class HistoryStartRecords final : public StartRecords
{
public:
    explicit HistoryStartRecords(RunHistory &history) : m_history(history) {}

    QHash<QString, qint64> lastScheduledStarts() override;
    void recordMissed(const Missed &missed) override;

private:
    RunHistory &m_history;
};
