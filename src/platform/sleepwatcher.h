// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

// Tells when the computer goes to sleep and wakes up, and when the wall clock was set.
// logind says so on the system bus (PrepareForSleep); without it, and as a check beside
// it, the kernel's clocks tell: boot time runs on in a suspend while monotonic time
// stands still, and the wall clock leaves boot time behind only when it is set. check()
// compares them with their last reading; the program calls it before every tick and when
// the clock was set.
class SleepWatcher : public QObject
{
    Q_OBJECT
public:
    // The clocks in milliseconds; tests hand in their own.
    struct Clocks
    {
        std::function<qint64()> wallMs;
        std::function<qint64()> monotonicMs;
        std::function<qint64()> boottimeMs;
        static Clocks system();
    };

    // Listens on `bus` (the system bus) for logind when it is connected.
    explicit SleepWatcher(const QDBusConnection &bus = QDBusConnection::systemBus(),
        Clocks clocks = Clocks::system(), QObject *parent = nullptr);

    bool listensToLogind() const { return m_logind; }
    void check();

    // Slept or set by less is not told: scheduling tolerance, and the clocks' own jitter.
    static constexpr qint64 thresholdMs = 2000;

public Q_SLOTS:
    // logind's signal: true before the sleep, false after the wake-up.
    void prepareForSleep(bool start);

Q_SIGNALS:
    void sleeping();
    // `sleptAt`: when the sleep began, when known.
    void resumed(std::optional<QDateTime> sleptAt);
    // Positive: set forward.
    void clockSet(qint64 stepMs);

private:
    struct Reading
    {
        qint64 wall = 0;
        qint64 monotonic = 0;
        qint64 boottime = 0;
    };
    Reading read() const;

    Clocks m_clocks;
    bool m_logind = false;
    std::optional<Reading> m_last;
    // A wake-up the clocks told before logind did: its signal is not told again.
    bool m_resumeTold = false;
    bool m_asleep = false;
};
