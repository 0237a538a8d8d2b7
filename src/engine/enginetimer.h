// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/ticktimer.h"
#include "platform/clockjumpwatcher.h"
#include "platform/processendwatcher.h"
#include "platform/registrywatcher.h"
#include "platform/sleepwatcher.h"

#include <functional>

class Engine;
class PosixProcessLauncher;

// The engine's timer in both programs: it ticks only when the engine can do anything
// (Engine::nextWake) and sleeps in between. A started program's end, a write to the
// registry file and a step of the wall clock wake it at once; a change the engine reports
// outside a tick (a user's action, a refresh, the settings) makes it plan again.
class EngineTimer
{
public:
    // `mayTick`, asked before each tick: false once the program is closing (unset: always).
    EngineTimer(Engine &engine, PosixProcessLauncher &launcher, const QString &registryPath,
        std::function<bool()> mayTick = {});
    ~EngineTimer();
    EngineTimer(const EngineTimer &) = delete;
    EngineTimer &operator=(const EngineTimer &) = delete;

    void start() { m_ticks.start(); }
    // Something the engine cannot see by itself happened (SIGHUP): a tick at once.
    void wakeNow() { m_ticks.wakeNow(); }

private:
    Engine &m_engine;
    PosixProcessLauncher &m_launcher;
    TickTimer m_ticks;
    ProcessEndWatcher m_ends;
    RegistryWatcher m_registry;
    ClockJumpWatcher m_clockJumps;
    // Sleeps, wake-ups and steps of the clock, for the missed starts.
    SleepWatcher m_sleep;
};
