// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/catchup.h"
#include "engine/enginecontext.h"
#include "engine/jobrow.h"
#include "engine/jobruns.h"
#include "engine/jobrows.h"
#include "engine/nextruns.h"
#include "engine/nextstart.h"
#include "engine/prestart.h"
#include "engine/queuebuilder.h"
#include "engine/timerloop.h"
#include "engine/timerqueue.h"
#include "engine/wakeplanner.h"
#include "log/logcategories.h"
#include "platform/sleepwatcher.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class JobActivity;
class JobValues;
class MailActions;
class RunListener;
class OutputCapture;
class RunHistory;
class RunNotices;

// The scheduling engine: Start of Day and today's timer queue, the timer loop, program
// launch and supervision. Owned by the main window or the headless program, which call
// tick() from a timer every timerInterval() milliseconds. Not a widget: everything it does
// to windows goes through its host. One thread. Each concern is a part of its own; the
// engine holds them and the settings they share.
class Engine
{
public:
    using StartOfDayKind = ::StartOfDayKind;

    using Services = EngineServices;

    explicit Engine(const Services &services);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The settings read at start-up and after the configuration is saved.
    void readSettings();
    // After another process changed the settings or jobs (SIGHUP, a reload): the settings
    // read again and the job list refreshed, running entries kept.
    void reloadSettingsAndRefresh();
    // The bounds of the timer interval; values outside take the nearest.
    static constexpr int minTimerInterval = 10;
    static constexpr int maxTimerInterval = 60000;
    int timerInterval() const { return m_options.timerInterval; }
    int startAsWindow() const { return m_options.startAsWindow; }
    const LogCategories &categories() const { return m_options.categories; }
    bool useRecycleBin() const { return m_options.useRecycleBin; }

    // The work of a job type other than a program (1 system, 2–5 file, 6 e-mail). Not owned.
    void setActivity(int jobType, JobActivity *activity) { m_runs.setActivity(jobType, activity); }
    // E-mail jobs and notifications; type 6 runs here unless another activity is set.
    MailActions &mail() { return m_runs.mail(); }
    // Notices on the desktop at runs' ends and for missed starts.
    RunNotices &notices() { return m_runs.notices(); }

    // Judges a program run that has success criteria: success, and the reason of a failure.
    // The job's own criteria unless a test puts another judge in place.
    using SuccessEvaluation = JobRuns::SuccessEvaluation;
    void setSuccessEvaluation(SuccessEvaluation evaluate) { m_runs.setSuccessEvaluation(std::move(evaluate)); }

    void startOfDay(StartOfDayKind kind);
    // Re-reads the job names, hands the rows to the host and rebuilds the queue.
    void refreshJobList();
    void buildQueue();
    int find(const QString &name) const { return m_queue.find(name); }
    // The job stored under the key `name` into entry `index`.
    void load(int index, const QString &name)
    {
        m_builder.load(index, name);
        planChanged();
    }

    void suspendAll()
    {
        m_loop.suspendAll();
        planChanged();
    }
    void restartAll()
    {
        m_loop.restartAll();
        planChanged();
    }
    bool isSuspended() const { return m_loop.isSuspended(); }

    // Makes a job start at the timer loop's next look at it; false when the job is
    // neither queued nor listed.
    bool startOnRequest(const QString &name) { return planChanged(m_builder.startOnRequest(name)); }
    // The same for the job stored under `key` (the run-now button), found by its key.
    bool startKeyOnRequest(const QString &key) { return planChanged(m_builder.startKeyOnRequest(key)); }
    // Puts every queued entry of the job stored under `key` on hold or takes it off,
    // without waiting for a Start of Day.
    void setHeld(const QString &key, bool hold)
    {
        for (int i = 0; i < m_queue.count(); ++i) {
            if (m_queue[i].inUse && m_queue[i].key.compare(key, Qt::CaseInsensitive) == 0)
                m_queue[i].hold = hold;
        }
        planChanged();
    }

    // The run-now button's request for the job stored under `key`, logged as the button
    // logs it; false when refused.
    bool runNowByUser(const QString &key);
    // The hold and restart buttons: `bHold` written, the queued entries changed at once,
    // and the row's Status and Next Run cells handed to the host.
    void holdByUser(const QString &key, bool hold);

    // The registry file's folder or file changed on disk: a file removed or replaced under
    // the running scheduler is said once, as a failure.
    void registryFileChanged();

    // Told of every run and job list change; not owned, may be null.
    void setRunListener(RunListener *listener) { m_context.listener = listener; }

    // One follow-up action after a run: 1 starts the job `target` on request, 2 starts
    // the program `target` unsupervised (it is still reaped). True when it was performed.
    bool RunPostJobAction(const QString &job, int code, const QString &target)
    {
        return m_runs.RunPostJobAction(job, code, target);
    }

    // Opens the run history the settings name (after they are read), for the scheduler of
    // the job store's registry file: rows the last scheduler left open are completed as
    // interrupted. A history that cannot be used is said once on standard error and in the
    // log; runs then go unrecorded. Called again (a reload), it does nothing unless the
    // setting changed; then later runs go to the new history, while runs going on end, with
    // their output, in the one they began in, which closes after the last of them.
    void openHistory();
    RunHistory *history() const { return m_history.get(); }
    // The collector the pipes of programs still writing go to when the engine ends (see
    // OutputCollector; empty: none was found, which is logged then). Without a call they
    // are closed then.
    void setOutputCollector(const QString &program) { m_collector = program; }

    // One firing of the timer.
    void tick()
    {
        if (!m_retiredHistories.empty())
            closeRetiredHistories();
        if (m_sleepWatcher)
            m_sleepWatcher->check();
        m_catchUp.beforeTick();
        m_loop.tick();
    }

    // Missed starts: after the Start of Day of the scheduler's start, when the computer is
    // about to sleep and after it woke up (`sleptAt` when known), and after the wall clock
    // was set by `stepMs` milliseconds. Each says what was missed and plans the catch-ups.
    void schedulerStarted() { m_catchUp.schedulerStarted(); }
    void sleeping() { m_catchUp.sleeping(); }
    void resumed(std::optional<QDateTime> sleptAt = std::nullopt) { m_catchUp.resumed(sleptAt); }
    void clockSet(qint64 stepMs) { m_catchUp.clockSet(stepMs); }
    // Learns of those from `watcher`, which it asks before every tick; not owned, outlives
    // the engine's ticks. `wakeNow` makes the program's timer look at once after a wake-up.
    void followSleep(SleepWatcher *watcher, std::function<void()> wakeNow = {});
    // Where runs are looked up and missed starts recorded; not owned, may be null.
    void setStartRecords(StartRecords *records) { m_catchUp.setRecords(records); }
    const CatchUp &catchUp() const { return m_catchUp; }
    // When the next tick that can do anything is due (milliseconds since the epoch); none:
    // at the normal interval. Asked right after a tick, by a timer that then sleeps until
    // then; the decisions are those of ticking at every interval.
    std::optional<qint64> nextWake();
    // Called when something outside a tick changed what the next wake may be (a user's
    // action, a refresh, the settings), so a sleeping timer plans again.
    void setPlanObserver(std::function<void()> observer) { m_planObserver = std::move(observer); }
    // The clocks on screen and the tray animation, for a program that keeps them on a timer
    // of its own while the engine sleeps; its ticks then leave the tray frame alone.
    void setScreenPulsed(bool pulsed) { m_loop.setScreenPulsed(pulsed); }
    void pulse(bool turnTray) { m_loop.pulse(turnTray); }
    // The program is quitting (a signal, the window's close): mail still being sent is
    // canceled and recorded as failed, and nothing new starts.
    void quit() { m_runs.quit(); }

    // Cleared when the main window is first activated; the headless program clears it
    // after its start-up.
    void setFirstShow(bool firstShow) { m_loop.setFirstShow(firstShow); }

    const TimerQueue &queue() const { return m_queue; }
    TimerQueue &queue() { return m_queue; }
    qint64 startupMinuteCount() const { return m_loop.startupMinuteCount(); }
    const QStringList &jobNames() const { return m_builder.jobNames(); }

    // What the loop holds now about a job, for its next start: `entry` is its queue entry in
    // use, null when it is not queued (a list of every job looks each key up once); `hold`
    // and `jobType` are the job's own, used when it is not queued.
    NextStartState nextStartState(const QueueEntry *entry, const QString &jobName, bool hold,
        int jobType) const
    {
        return entry ? m_nextRuns.stateOf(*entry) : m_nextRuns.unqueuedState(jobName, hold, jobType);
    }
    // The job's Next Run cell as the list shows it (after a hold or a restart), when shown.
    std::optional<QString> nextRunCell(const QString &key) const { return m_rows.nextRunOf(key); }
    // The job's next start as the loop now holds it.
    std::optional<NextStart> nextStartOf(const QString &key) { return m_nextRuns.of(key); }
    // The earliest next start of all jobs at the last refresh or change, and its job.
    std::optional<NextRuns::First> firstNextStart() const { return m_nextRuns.first(); }

    // The row of one job as the list shows it.
    JobRow rowOf(const QString &name);
    JobRow rowOf(const JobValues &job) const { return m_rows.rowOf(job); }

private:
    void planChanged()
    {
        if (m_planObserver)
            m_planObserver();
    }
    bool planChanged(bool result)
    {
        planChanged();
        return result;
    }

    // Closes the histories replaced by another whose last run has ended.
    void closeRetiredHistories();

    std::function<void()> m_planObserver;
    EngineSettings m_options;
    TimerQueue m_queue;
    EngineContext m_context;
    // Before the runs, which record into them to their end.
    // Shared with the runs that began in it; by the setting that named it.
    std::shared_ptr<RunHistory> m_history;
    QString m_historySetting;
    std::vector<std::pair<QString, std::shared_ptr<RunHistory>>> m_retiredHistories;
    std::unique_ptr<OutputCapture> m_capture;
    std::optional<QString> m_collector;
    std::unique_ptr<StartRecords> m_startRecords;
    JobRows m_rows;
    NextRuns m_nextRuns{m_context};
    Prestart m_prestart;
    QueueBuilder m_builder;
    JobRuns m_runs;
    TimerLoop m_loop;
    WakePlanner m_wakePlanner{m_context, m_loop, m_runs, m_nextRuns};
    CatchUp m_catchUp{m_context, m_builder, m_loop};
    // Either may go first.
    QPointer<SleepWatcher> m_sleepWatcher;
    bool m_registryGoneTold = false;
};
