// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/enginetimer.h"

#include "engine/engine.h"
#include "platform/posixprocesslauncher.h"

// m_ticks asks the engine for its interval and its next wake time and calls its tick; the engine
// is captured by reference, so it must outlive this timer.
EngineTimer::EngineTimer(Engine &engine, PosixProcessLauncher &launcher, const QString &registryPath,
    std::function<bool()> mayTick)
    : m_engine(engine),
      m_launcher(launcher),
      m_ticks([&engine] { return engine.timerInterval(); },
          [&engine, mayTick = std::move(mayTick)] {
              if (!mayTick || mayTick())
                  engine.tick();
          },
          [&engine] { return engine.nextWake(); }),
      m_registry(registryPath)
{
    m_launcher.setStartObserver([this](int pid) { m_ends.watch(pid); });
    QObject::connect(&m_ends, &ProcessEndWatcher::processEnded, [this] { m_ticks.wakeNow(); });
    QObject::connect(&m_registry, &RegistryWatcher::changed, [this] {
        m_engine.registryFileChanged();
        m_ticks.wakeNow();
    });
    QObject::connect(&m_clockJumps, &ClockJumpWatcher::clockSet, [this] {
        // The sleep watcher checks before the wake, so the tick that follows runs after it has
        // looked at the new clock.
        m_sleep.check();
        m_ticks.wakeNow();
    });
    m_engine.followSleep(&m_sleep, [this] { m_ticks.wakeNow(); });
    m_engine.setPlanObserver([this] { m_ticks.replan(); });
}

EngineTimer::~EngineTimer()
{
    // Both observers capture this timer, so they are cleared before it goes; otherwise a later
    // plan change or process start would call into a destroyed object.
    m_engine.setPlanObserver({});
    m_launcher.setStartObserver({});
}
