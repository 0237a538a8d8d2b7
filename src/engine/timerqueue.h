// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/queueentry.h"

#include <deque>

// Today's timer queue: every job due today, of which the first `count` entries are in use.
// It grows as needed and keeps its entries in place: a reference to an entry stays valid
// while later entries are appended (a run's end or a follow-up job appends while the loop
// holds one), and the entries past the count stay allocated, cleared, for the next build.
class TimerQueue
{
public:
    int count() const { return m_count; }
    QueueEntry &operator[](int index) { return m_entries[size_t(index)]; }
    const QueueEntry &operator[](int index) const { return m_entries[size_t(index)]; }

    // Index of the first entry among 0 … count − 1 whose job name equals `name` exactly, or −1.
    int find(const QString &name) const;
    // Index of the first entry loaded from the store key `key` (without regard to case,
    // as the store names keys), or −1.
    int findKey(const QString &key) const;

    // The first step of a rebuild: entries that must survive move to the front in their
    // order, every other entry is cleared; the count becomes the number kept.
    void keepSurvivors();

    // Appends a cleared entry.
    QueueEntry &append();

    void clear();

private:
    std::deque<QueueEntry> m_entries;
    int m_count = 0;
};
