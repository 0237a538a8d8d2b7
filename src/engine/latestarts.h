// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/ticktime.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

struct QueueEntry;
class RuleStarts;

// Starts that came due while the loop could not look: something held the thread (a slow
// disk, a long store write), or ticks found the loop busy. The seconds the walks did not see
// are kept, so that a job of a fixed time or of listed minutes or times that fell into them
// starts when the loop is free, late, rather than not at all.
class LateStarts
{
public:
    // How far back a start is still made: beyond it the machine slept or the clock was set.
    static constexpr int maxLateSeconds = 60 * 60;

    // At every walk, also while jobs are suspended (what came due then is not made up for).
    // Every second between the last walk's and this one's went by unseen, but for those a
    // planned sleep looked at in advance: up to `coveredMs` after the last walk. `mark`
    // completes each unseen reading (what skipped reading it stands for).
    void beginWalk(const TickTime &t, qint64 coveredMs, const std::function<void(TickTime &)> &mark = {});
    // The readings before the second of `at` were looked at elsewhere (the missed-start
    // finder): the next walk takes the seconds from that one on as unseen.
    void lookedUntil(const QDateTime &at)
    {
        m_lastWalk = QDateTime();
        m_lookedUntil = at;
    }
    // The unseen second at which the waiting entry's time rule first held and its rule has
    // not started it yet for that minute; none when there is none. `loopMinute` is the
    // loop's count of minute changes at this walk.
    std::optional<TickTime> missed(const QueueEntry &entry, const RuleStarts &starts,
        qint64 loopMinute) const;

private:
    // The loop's minute count for an unseen second: the walk before the gap counted its
    // minute one less than this one; the minutes in between were never counted.
    qint64 loopMinuteOf(const TickTime &u, qint64 loopMinute) const;

    QDateTime m_previousWalk;
    QDateTime m_lastWalk;
    QDateTime m_lookedUntil;
    std::vector<TickTime> m_unseen;
};
