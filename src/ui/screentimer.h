// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QTimer>

#include <functional>
#include <optional>

class Engine;

// What the desktop's user sees move, kept on a timer of its own now that the engine looks
// only when something can happen: the clock panel and the mini window's caption change on
// each second's edge while either is on the screen, and the tray icon turns at every
// interval while the jobs are not suspended. With nothing to show it stops; replan() after
// anything that may show something again.
class ScreenTimer
{
public:
    struct Hooks
    {
        // The clock panel or the mini window is on the screen.
        std::function<bool()> clocksShown;
        // The tray icon is there to turn.
        std::function<bool()> hasTrayIcon;
    };

    ScreenTimer(Engine &engine, Hooks hooks);
    ScreenTimer(const ScreenTimer &) = delete;
    ScreenTimer &operator=(const ScreenTimer &) = delete;

    void replan();
    bool isActive() const { return m_timer.isActive(); }

private:
    Engine &m_engine;
    Hooks m_hooks;
    QTimer m_timer;
    // The coming firing is one of the animation's (not only a second's edge).
    bool m_turn = false;
};
