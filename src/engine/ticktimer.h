// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// Fires the engine's tick on the wall clock: at multiples of the interval from each full
// second (from the epoch for intervals of a second or more), so a job due at a second
// starts within a few milliseconds of it. Re-placed at every tick, so a clock step or a
// late tick costs one tick at most. The interval is asked for at every tick.
//
// It sleeps on a timerfd armed with the tick's moment on CLOCK_REALTIME: the kernel lets a
// poll() timeout (what an event loop's own timers come down to) end late by a thousandth of
// its length, up to 100 ms, which after a sleep of a minute put a start 20-60 ms after its
// second; a timerfd's expiry has no such slack, however long the sleep. Without timerfds a
// precise QTimer does the same, with that slack.
class TickTimer
{
public:
    // With `wake`, asked after every tick, it sleeps until the tick mark at or after the
    // moment it names (milliseconds since the epoch), or the next mark when it names none.
    using Wake = std::function<std::optional<qint64>()>;
    TickTimer(std::function<int()> interval, std::function<void()> tick, Wake wake = {});
    ~TickTimer();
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
    // The next tick `delayMs` from now.
    void startIn(qint64 delayMs);
    bool isActive() const { return m_deadline.has_value(); }
    void fired();
    void readTimerFd();

    std::function<int()> m_interval;
    std::function<void()> m_tick;
    Wake m_wake;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_timer; // without a timerfd
    // The armed tick, milliseconds since the epoch on the wall clock.
    std::optional<qint64> m_deadline;
    bool m_ticking = false;
};
