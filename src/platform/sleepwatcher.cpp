// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/sleepwatcher.h"

#include <QDateTime>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

qint64 clockMs(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

SleepWatcher::Clocks SleepWatcher::Clocks::system()
{
    return {[] { return clockMs(CLOCK_REALTIME); }, [] { return clockMs(CLOCK_MONOTONIC); },
        [] { return clockMs(CLOCK_BOOTTIME); }};
}

SleepWatcher::SleepWatcher(const QDBusConnection &bus, Clocks clocks, QObject *parent)
    : QObject(parent), m_clocks(std::move(clocks))
{
    if (bus.isConnected()) {
        QDBusConnection connection(bus);
        m_logind = connection.connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
            u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, this, SLOT(prepareForSleep(bool)));
    }
    m_last = read();
}

SleepWatcher::Reading SleepWatcher::read() const
{
    return {m_clocks.wallMs(), m_clocks.monotonicMs(), m_clocks.boottimeMs()};
}

void SleepWatcher::check()
{
    const Reading now = read();
    const Reading last = m_last.value_or(now);
    m_last = now;
    const qint64 slept = (now.boottime - last.boottime) - (now.monotonic - last.monotonic);
    const qint64 step = (now.wall - now.boottime) - (last.wall - last.boottime);
    if (slept >= thresholdMs) {
        if (m_asleep) {
            // logind said so before; the signal after the wake-up may come late or never.
            m_asleep = false;
            m_resumeTold = true;
            Q_EMIT resumed(std::nullopt);
        } else {
            m_resumeTold = m_logind;
            // The last look before the sleep is as close as the clocks tell.
            Q_EMIT resumed(QDateTime::fromMSecsSinceEpoch(last.wall));
        }
    }
    if (step >= thresholdMs || step <= -thresholdMs)
        Q_EMIT clockSet(step);
}

void SleepWatcher::prepareForSleep(bool start)
{
    if (start) {
        m_asleep = true;
        m_resumeTold = false;
        Q_EMIT sleeping();
        return;
    }
    m_asleep = false;
    // From here on the clocks count anew, so the sleep is told once.
    m_last = read();
    if (std::exchange(m_resumeTold, false))
        return;
    Q_EMIT resumed(std::nullopt);
}
