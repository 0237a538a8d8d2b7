// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QTimer>

#include <functional>
#include <optional>

// Fires the engine's tick on the wall clock: at multiples of the interval from each full
// second (from the epoch for intervals of a second or more), so a job due at a second
// starts within a few milliseconds of it. Re-placed at every tick, so a clock step or a
// late tick costs one tick at most. The interval is asked for at every tick.
class TickTimer
{
public:
    // With `wake`, asked after every tick, it sleeps until the tick mark at or after the
    // moment it names (milliseconds since the epoch), or the next mark when it names none.
    using Wake = std::function<std::optional<qint64>()>;
    TickTimer(std::function<int()> interval, std::function<void()> tick, Wake wake = {});
    TickTimer(const TickTimer &) = delete;
    TickTimer &operator=(const TickTimer &) = delete;

    void start();
    // Something happened that the loop should see now (a program's end, a signal, another
    // process's write, a step of the clock): the next tick comes at once.
    void wakeNow();
    // What the wake depends on changed outside a tick (a user's action, a refresh): the
    // wake is asked again, and comes earlier if it now should. Never later: a wake already
    // due stays due.
    void replan();

    // Milliseconds from `msSinceEpoch` to the first tick mark at or after `at`.
    static qint64 delayToWake(qint64 msSinceEpoch, qint64 at, int interval);

    // Milliseconds from `msSinceEpoch` to the tick after it.
    static int delayToNextTick(qint64 msSinceEpoch, int interval);

private:
    void arm();
    qint64 delay() const;

    std::function<int()> m_interval;
    std::function<void()> m_tick;
    Wake m_wake;
    QTimer m_timer;
    bool m_ticking = false;
};
