// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/ticktimer.h"

#include <QDateTime>

namespace {

// A tick lands this much after its mark, so that the clock it reads is past the mark even
// when the timer fires a little early.
constexpr int slackMs = 1;

} // namespace

TickTimer::TickTimer(std::function<int()> interval, std::function<void()> tick, Wake wake)
    : m_interval(std::move(interval)), m_tick(std::move(tick)), m_wake(std::move(wake))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_ticking = true;
        m_tick();
        m_ticking = false;
        arm();
    });
}

void TickTimer::start()
{
    // The first tick comes at the first mark whatever the plan: it counts the first minute
    // and shows the mini window of a program started as one.
    m_timer.start(delayToNextTick(QDateTime::currentMSecsSinceEpoch(), m_interval()));
}

void TickTimer::wakeNow() { m_timer.start(0); }

void TickTimer::replan()
{
    // The tick under way plans when it ends; a timer not started yet has nothing to plan.
    if (m_ticking || !m_timer.isActive())
        return;
    const qint64 next = delay();
    if (m_timer.remainingTime() > next)
        m_timer.start(std::chrono::milliseconds(next));
}

void TickTimer::arm() { m_timer.start(std::chrono::milliseconds(delay())); }

qint64 TickTimer::delay() const
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int interval = m_interval();
    qint64 delay = delayToNextTick(now, interval);
    if (m_wake) {
        if (const std::optional<qint64> at = m_wake())
            delay = std::max(delay, delayToWake(now, *at, interval));
    }
    return delay;
}

qint64 TickTimer::delayToWake(qint64 msSinceEpoch, qint64 at, int interval)
{
    return at - 1 - msSinceEpoch + delayToNextTick(at - 1, interval);
}

int TickTimer::delayToNextTick(qint64 msSinceEpoch, int interval)
{
    interval = std::max(interval, 1);
    if (interval >= 1000)
        return int(interval - msSinceEpoch % interval) + slackMs;
    const int inSecond = int(msSinceEpoch % 1000);
    int next = (inSecond / interval + 1) * interval;
    if (next > 1000)
        next = 1000;
    return next - inSecond + slackMs;
}
