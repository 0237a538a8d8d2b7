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
        m_tick();
        arm();
    });
}

void TickTimer::start() { arm(); }

void TickTimer::wakeNow() { m_timer.start(0); }

void TickTimer::arm()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int interval = m_interval();
    qint64 delay = delayToNextTick(now, interval);
    if (m_wake) {
        if (const std::optional<qint64> at = m_wake())
            delay = std::max(delay, delayToWake(now, *at, interval));
    }
    m_timer.start(std::chrono::milliseconds(delay));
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
