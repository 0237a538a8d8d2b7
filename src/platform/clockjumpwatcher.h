// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QObject>

class QSocketNotifier;

// Tells the event loop when the wall clock is set: a step by NTP or by hand, and a resume
// from suspend, which the timers of the event loop (on the monotonic clock) do not see. A
// timer on the real-time clock, far in the future, that the kernel cancels when the clock
// is set.
class ClockJumpWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ClockJumpWatcher(QObject *parent = nullptr);
    ~ClockJumpWatcher() override;

Q_SIGNALS:
    void clockSet();

private:
    bool arm();
    void readTimer();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
