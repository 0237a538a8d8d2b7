// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/timerloop.h"

#include "engine/enginecontext.h"
#include "engine/enginehost.h"
#include "engine/enginetext.h"
#include "engine/jobruns.h"
#include "engine/prestart.h"
#include "engine/queuebuilder.h"
#include "engine/schedule.h"
#include "engine/ticktime.h"
#include "engine/timerqueue.h"
#include "log/activitylog.h"
#include "platform/clock.h"
#include "platform/datetimetext.h"
#include "platform/processlauncher.h"

#include <QTimeZone>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Clears the busy flag however the tick ends.
class BusyGuard
{
public:
    explicit BusyGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

TimerLoop::TimerLoop(EngineContext &context, QueueBuilder &builder, JobRuns &runs, Prestart &prestart)
    : m_context(context), m_builder(builder), m_runs(runs), m_prestart(prestart)
{
}

void TimerLoop::log(const QString &line, LogLevel level) { m_context.log.logMessage(line, level); }

void TimerLoop::tick()
{
    TickTime t = readClock();
    showTime(t);
    const bool minuteChanged = countMinute(t);
    t.debugWindow = m_debugWindow;

    // Once the program is quitting nothing new starts.
    if (m_busy || m_runs.hasEndedProgram() || m_runs.isQuitting())
        return;
    BusyGuard busy(m_busy);
    const LogCategories &categories = m_context.categories();
    try {
        m_context.launcher.service();
        m_runs.flushRecords();
        // The tick's own time: every look at the local clock costs a check of the zone file.
        m_builder.startOfDay(StartOfDayKind::Automatic, t.now);
        const qint64 allowedGap = std::exchange(m_allowedGapMs, 0);
        m_lateStarts.beginWalk(t, std::max<qint64>(0, allowedGap - m_context.options.timerInterval),
            [this](TickTime &u) { markSkipped(u); });
        if (!m_suspended) {
            m_runs.takeMailResults();
            if (!m_screenPulsed)
                nextTrayFrame();
            m_builder.refreshIfChangedElsewhere(t.now.date());
            walk(t, minuteChanged);
        }
    } catch (const std::exception &error) {
        if (categories.debugInfo)
            log(EngineText::actionError(QString(), QString::fromLocal8Bit(error.what())), LogLevel::Failure);
    } catch (...) {
        if (categories.debugInfo)
            log(EngineText::actionError(QString(), u"unknown error"_s), LogLevel::Failure);
    }
}

void TimerLoop::nextTrayFrame()
{
    m_trayFrame = (m_trayFrame + 1) % 8;
    m_context.host.setTrayFrame(m_trayFrame);
}

void TimerLoop::pulse(bool turnTray)
{
    EngineHost &host = m_context.host;
    const QTime now = m_context.clock.now().time();
    const QString time = DateTimeText::longTime(now);
    host.showClock(time);
    if (host.isMiniWindowVisible())
        host.setMiniCaption(time);
    if (turnTray && !m_suspended)
        nextTrayFrame();
}

TickTime TimerLoop::readClock()
{
    TickTime t;
    t.now = m_context.clock.now();
    const QTime time = t.now.time();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    t.ms = time.msec();
    markSkipped(t);
    return t;
}

void TimerLoop::markSkipped(TickTime &t)
{
    // By the reading's date and time: every look at UTC of a local time asks the zone.
    constexpr qint64 epochJulianDay = 2440588; // 1970-01-01
    const qint64 wall = (t.now.date().toJulianDay() - epochJulianDay) * 86400
        + t.now.time().msecsSinceStartOfDay() / 1000;
    // Rebuilt within the hour, so a change of the local zone shows soon.
    if (!m_timeline || wall < m_timelineWall || wall - m_timelineWall > 3600) {
        m_timeline.emplace(t.now, 1);
        m_timelineWall = wall;
    }
    const std::optional<int> shift = m_timeline->skippedShift(wall);
    if (!shift)
        return;
    const QTime skipped = t.now.time().addSecs(-*shift);
    t.skippedHour = skipped.hour();
    t.skippedMinute = skipped.minute();
    t.skippedSecond = skipped.second();
    t.skippedShift = *shift;
}

void TimerLoop::showTime(const TickTime &t)
{
    EngineHost &host = m_context.host;
    if (t.second != m_lastSecond) {
        host.showClock(DateTimeText::longTime(t.now.time()));
        m_lastSecond = t.second;
        m_debugWindow = false;
    }
    int &startAsWindow = m_context.options.startAsWindow;
    if (startAsWindow == 2 && m_firstShow) {
        startAsWindow = -1;
        host.showMiniWindow();
    }
    if (host.isMiniWindowVisible())
        host.setMiniCaption(DateTimeText::longTime(t.now.time()));
}

bool TimerLoop::countMinute(const TickTime &t)
{
    if (t.minute == m_lastMinute)
        return false;
    ++m_startupMinutes;
    const bool debugInfo = m_context.categories().debugInfo;
    TimerQueue &queue = m_context.queue;
    for (int i = 0; i < queue.count(); ++i) {
        QueueEntry &e = queue[i];
        if (e.customKind == 3) {
            ++e.waitCounter;
            if (debugInfo)
                log(EngineText::incrementWait(e.jobName, i, e.waitCounter));
        }
        if (e.runState == QueueEntry::Complete) {
            e.runState = QueueEntry::Waiting;
            e.runMinutes = 0;
            e.terminationPassed = false;
            if (debugInfo)
                log(EngineText::resettingComplete(e.jobName, i));
        }
    }
    m_debugWindow = true;
    m_lastMinute = t.minute;
    return true;
}

void TimerLoop::walk(const TickTime &t, bool minuteChanged)
{
    const int count = m_context.queue.count();
    for (int i = 0; i < count && !m_runs.hasEndedProgram(); ++i) {
        const QString job = m_context.queue[i].jobName;
        try {
            treat(i, t, minuteChanged);
        } catch (const std::exception &error) {
            if (m_context.categories().debugInfo)
                log(EngineText::actionError(job, QString::fromLocal8Bit(error.what())), LogLevel::Failure);
            return;
        } catch (...) {
            if (m_context.categories().debugInfo)
                log(EngineText::actionError(job, u"unknown error"_s), LogLevel::Failure);
            return;
        }
    }
}

void TimerLoop::treat(int index, const TickTime &t, bool minuteChanged)
{
    QueueEntry &e = m_context.queue[index];
    if (!e.inUse || e.hold)
        return;
    // Nothing before the run's start lets events move the queue: the entry stays put.
    const QString &job = e.jobName;
    const LogCategories &categories = m_context.categories();
    if (t.logsWindowLines(categories))
        log(EngineText::checkJobIndex(job, index));
    if (e.runState == QueueEntry::Active) {
        m_runs.supervise(index, t, minuteChanged);
        return;
    }
    if (t.logsWindowLines(categories))
        log(EngineText::jobInactive(job));
    const bool byRequest = e.runNow;
    std::optional<TickTime> late;
    if (!decideStart(index, t)) {
        if (e.runState != QueueEntry::Waiting || !(late = m_lateStarts.missed(e, m_ruleStarts, m_startupMinutes)))
            return;
    }
    if (t.logsWindowLines(categories))
        log(EngineText::passedStartTest(job));

    const TickTime &held = late.value_or(t);
    // Started by the time the clock skipped that this reading stands for.
    const std::optional<QTime> skipped = byRequest ? std::nullopt : skippedTimeHeld(e, held);
    JobRuns::Reason reason;
    if (byRequest && e.catchUpDue.isValid()) {
        reason.cause = RunCause::CatchUp;
        reason.due = std::exchange(e.catchUpDue, QDateTime());
    } else if (byRequest) {
        reason.cause = e.causeJob.isEmpty() ? RunCause::RunNow : RunCause::FollowUp;
    } else {
        reason.cause = e.customKind == 4 ? RunCause::AfterStartUp : RunCause::Schedule;
        // A fixed time is due at that time (a skipped one the step later); the other rules
        // at the second they held.
        const QDateTime &at = held.now;
        const QDateTime second = at.addMSecs(-at.time().msec());
        if (e.customKind == 0 && skipped)
            reason.due = second.addSecs(QTime(held.hour, held.minute, held.second).secsTo(*skipped) + held.skippedShift);
        else if (e.customKind == 0)
            reason.due = QDateTime(at.date(), QTime(e.hour, e.minute, e.second), at.timeZone());
        else
            reason.due = second;
    }
    const Prestart::Result prestart = m_prestart.CheckPrestart(Job { e.key, e.jobName });
    if (!prestart.passed) {
        if (categories.jobPrestarts)
            log(EngineText::prestartFailed(job), LogLevel::Failure);
        m_runs.refused(index, reason);
        return;
    }
    if (categories.jobPrestarts)
        log(EngineText::prestartPassed(job));

    if (skipped && categories.jobStarts)
        log(EngineText::startsForSkippedTime(job, DateTimeText::longTime(held.now.time()),
            DateTimeText::longTime(*skipped), DateTimeText::date(held.now.date())));
    if (late && categories.jobStarts)
        log(EngineText::startsLate(job, late->now.secsTo(t.now)), LogLevel::Warning);
    if (!byRequest)
        m_ruleStarts.note(e, held, m_startupMinutes);
    e.runState = QueueEntry::Active;
    m_runs.start(index, reason);
}

bool TimerLoop::decideStart(int index, const TickTime &t)
{
    QueueEntry &e = m_context.queue[index];
    if (e.runNow) {
        e.runNow = false;
        return true;
    }
    if (e.runState == QueueEntry::Complete)
        return false;
    const bool windowLines = t.logsWindowLines(m_context.categories());
    bool holds = false;
    if (e.customKind != 0) {
        if (e.customKind == -1)
            return false;
        if (windowLines)
            log(EngineText::checkingCustom(e.jobName, index, e.customKind, t.ms));
        ScheduleDebug debugLine;
        if (windowLines)
            debugLine = [this](const QString &line) { log(line); };
        holds = timeRuleHolds(e.schedule, e.customKind, e.hour, e.minute, e.second, t.hour,
            t.minute, t.second, e.waitCounter, m_startupMinutes, e.jobName, debugLine);
        if (holds && e.customKind == 3)
            e.waitCounter = 0;
        if (!holds && t.skippedHour >= 0)
            holds = timeOfDayHolds(e, t);
    } else {
        if (windowLines)
            log(EngineText::checkingScheduled(e.jobName, index, e.hour, e.minute, e.second,
                t.hour, t.minute, t.second, t.ms));
        holds = timeRuleHolds(e.schedule, 0, e.hour, e.minute, e.second, t.hour, t.minute,
            t.second, e.waitCounter, m_startupMinutes, e.jobName)
            || (t.skippedHour >= 0 && timeOfDayHolds(e, t));
    }
    return holds && !m_ruleStarts.startedIn(e, t, m_startupMinutes);
}

void TimerLoop::suspendAll()
{
    m_suspended = true;
    EngineHost &host = m_context.host;
    if (host.isMiniWindowVisible())
        host.setMiniJobCount(EngineText::allJobsSuspendedMini());
    host.showStatus(EngineText::allSuspendedStatus());
}

void TimerLoop::restartAll()
{
    m_suspended = false;
    m_context.host.showStatus(EngineText::allRestartedStatus());
}
