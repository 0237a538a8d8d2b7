// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/screentimer.h"

#include "engine/engine.h"
#include "engine/ticktimer.h"

#include <QDateTime>

ScreenTimer::ScreenTimer(Engine &engine, Hooks hooks) : m_engine(engine), m_hooks(std::move(hooks))
{
    m_engine.setScreenPulsed(true);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    // Each firing hands m_turn to the engine's pulse, which tells it whether this firing is an
    // animation step, and then plans the next firing.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_engine.pulse(m_turn);
        replan();
    });
}

void ScreenTimer::replan()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::optional<int> next;
    // The icon turns only when the hook is set, reports an icon, and the engine is not suspended.
    if (m_hooks.hasTrayIcon && m_hooks.hasTrayIcon() && !m_engine.isSuspended())
        next = TickTimer::delayToNextTick(now, m_engine.timerInterval());
    m_turn = next.has_value();
    if (m_hooks.clocksShown && m_hooks.clocksShown()) {
        // Marks of an interval under a second fall on every second's edge as well.
        const int edge = TickTimer::delayToNextTick(now, 1000);
        // The earlier of the two firings wins; a second's edge that comes first clears m_turn, so
        // that firing does not turn the icon.
        if (!next || edge < *next) {
            next = edge;
            m_turn = false;
        }
    }
    if (next)
        m_timer.start(*next);
    else
        m_timer.stop();
}
