// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "log/loglevel.h"
#include "engine/latestarts.h"
#include "engine/localtimeline.h"
#include "engine/rulestarts.h"

#include <optional>

struct EngineContext;
class JobRuns;
class Prestart;
class QueueBuilder;
struct TickTime;

// The timer loop: at every firing the clock and the mini window, the minute count, Start
// of Day when the date has changed, and a walk over the queue that starts what is due and
// supervises what runs. A tick that comes while another is busy only keeps the clock.
class TimerLoop
{
public:
    TimerLoop(EngineContext &context, QueueBuilder &builder, JobRuns &runs, Prestart &prestart);

    void tick();
    // The next tick is planned this many milliseconds after the last: the seconds slept
    // through were looked at in advance, so none of them counts as missed.
    void allowGap(qint64 ms) { m_allowedGapMs = ms; }
    // The missed-start finder looked at the readings before `at`: the loop's late starts
    // take over from its second, so a start at it is made even when the next walk comes in
    // a later second.
    void lookedUntil(const QDateTime &at) { m_lateStarts.lookedUntil(at); }

    void suspendAll();
    void restartAll();
    bool isSuspended() const { return m_suspended; }
    void setFirstShow(bool firstShow) { m_firstShow = firstShow; }
    // The screen keeps its clocks and tray animation on a timer of its own, which calls
    // pulse(): ticks then leave the tray frame alone, so it turns at one pace.
    void setScreenPulsed(bool pulsed) { m_screenPulsed = pulsed; }
    // The clock panel, the mini window's caption and, with `turnTray`, the tray's next
    // frame (not while suspended), without a look at the queue. The tick's own second and debug window
    // flag stay as they are, so its decisions and lines do not change.
    void pulse(bool turnTray);
    qint64 startupMinuteCount() const { return m_startupMinutes; }
    const RuleStarts &ruleStarts() const { return m_ruleStarts; }

private:
    TickTime readClock();
    // Fills in the reading the clock skipped that `t` stands for, if any.
    void markSkipped(TickTime &t);
    void showTime(const TickTime &t);
    void nextTrayFrame();
    // Counts a change of minute; false when the minute is the last tick's.
    bool countMinute(const TickTime &t);
    void walk(const TickTime &t, bool minuteChanged);
    void treat(int index, const TickTime &t, bool minuteChanged);
    bool decideStart(int index, const TickTime &t);
    void log(const QString &line, LogLevel level = LogLevel::Info);

    EngineContext &m_context;
    QueueBuilder &m_builder;
    JobRuns &m_runs;
    Prestart &m_prestart;
    RuleStarts m_ruleStarts;
    LateStarts m_lateStarts;
    // Where the clock stepped forward around now, for the readings it skipped.
    std::optional<LocalTimeline> m_timeline;
    qint64 m_timelineWall = 0; // the reading it was built at, wall seconds

    bool m_firstShow = true;
    bool m_suspended = false;
    bool m_busy = false;
    bool m_screenPulsed = false;
    bool m_debugWindow = false;
    qint64 m_startupMinutes = 0;
    qint64 m_allowedGapMs = 0;
    int m_lastSecond = 0;
    // No minute yet: the first tick counts a minute change, whatever the minute.
    int m_lastMinute = -1;
    int m_trayFrame = 0;
};
