// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/ticktimer.h"

#include <QDateTime>

#include <cstdint>

#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// A tick lands this much after its mark, so that the clock it reads is past the mark even
// when the timer fires a little early.
constexpr int slackMs = 1;

} // namespace

TickTimer::TickTimer(std::function<int()> interval, std::function<void()> tick, Wake wake)
    : m_interval(std::move(interval)), m_tick(std::move(tick)), m_wake(std::move(wake))
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readTimerFd(); });
    }
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { fired(); });
}

TickTimer::~TickTimer()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void TickTimer::start()
{
    // The first tick comes at the first mark whatever the plan: it counts the first minute
    // and shows the mini window of a program started as one.
    startIn(delayToNextTick(QDateTime::currentMSecsSinceEpoch(), m_interval()));
}

void TickTimer::wakeNow() { startIn(0); }

void TickTimer::replan()
{
    // The tick under way plans when it ends; a timer not started yet has nothing to plan.
    if (m_ticking || !isActive())
        return;
    const qint64 next = delay();
    if (*m_deadline - QDateTime::currentMSecsSinceEpoch() > next)
        startIn(next);
}

void TickTimer::arm() { startIn(delay()); }

void TickTimer::startIn(qint64 delayMs)
{
    delayMs = std::max<qint64>(delayMs, 0);
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + delayMs;
    m_deadline = deadline;
    if (m_fd >= 0) {
        // A moment already past (a wake at once) expires at once; zero would disarm.
        itimerspec spec{};
        spec.it_value.tv_sec = time_t(deadline / 1000);
        spec.it_value.tv_nsec = long(deadline % 1000) * 1'000'000 + 1;
        if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr) == 0)
            return;
        // Refused (it never is for a valid time): the event loop's timer instead.
        m_notifier.reset();
        ::close(m_fd);
        m_fd = -1;
    }
    m_timer.start(std::chrono::milliseconds(delayMs));
}

void TickTimer::readTimerFd()
{
    std::uint64_t expirations = 0;
    // Nothing to read: re-armed since it became readable.
    if (::read(m_fd, &expirations, sizeof expirations) != qint64(sizeof expirations))
        return;
    fired();
}

void TickTimer::fired()
{
    m_deadline.reset();
    m_ticking = true;
    m_tick();
    m_ticking = false;
    arm();
}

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
