// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/engine.h"

#include "engine/enginehost.h"
#include "engine/enginetext.h"
#include "engine/historystartrecords.h"
#include "engine/runlistener.h"
#include "history/historytext.h"
#include "history/outputcapture.h"
#include "history/runhistory.h"
#include "log/activitylog.h"
#include "platform/clock.h"
#include "store/jobstore.h"
#include "store/settings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

Engine::Engine(const Services &services)
    : m_context{services, m_queue, m_options},
      m_prestart(services.store, services.settings, services.log, m_options.categories,
          services.freeBytes),
      m_builder(m_context, m_rows),
      m_runs(m_context, m_rows, m_builder, m_prestart),
      m_loop(m_context, m_builder, m_runs, m_prestart)
{
    m_nextRuns.setLoop(&m_loop);
    m_rows.setNextRuns(&m_nextRuns);
    m_builder.setNextRuns(&m_nextRuns);
    m_catchUp.setNotices(&m_runs.notices());
    // A catch-up to be made shows as the job's next start, and the timer wakes for it.
    m_nextRuns.setCatchUps([this](const QString &key) { return m_catchUp.plannedFor(key); });
    m_catchUp.setPlanObserver([this](const QStringList &keys) {
        if (m_context.host.showsJobRows()) {
            for (const QString &key : keys) {
                RowUpdate update;
                update.nextRun = m_rows.nextRunOf(key);
                m_context.host.updateJobRow(key, update);
            }
        }
        planChanged();
    });
}

Engine::~Engine()
{
    m_catchUp.stopping();
    // The watcher may outlive the engine; what it tells later has nobody to go to.
    if (m_sleepWatcher)
        QObject::disconnect(m_sleepWatcher, nullptr, m_sleepWatcher, nullptr);
    m_catchUp.setRecords(nullptr);
    // The runs' last records (mail canceled at quitting) go before the history closes.
    m_runs.quit();
    m_runs.setHistory(nullptr, nullptr);
    m_builder.setHistory(nullptr);
    // Programs still running outlive the scheduler, and so does the keeping of their output.
    if (m_capture && m_collector && m_capture->openPipes() > 0) {
        const int pipes = m_capture->openPipes();
        const OutputCapture::HandOver handed = m_capture->handOver(*m_collector);
        if (handed.error.isEmpty())
            m_context.log.logMessage(HistoryText::outputHandedOver(handed.pipes, *m_collector));
        else
            m_context.log.logMessage(HistoryText::outputNotHandedOver(pipes, handed.error), LogLevel::Failure);
    }
    m_capture.reset();
    if (m_history)
        m_history->waitForIdle();
    for (const auto &retired : m_retiredHistories)
        retired.second->waitForIdle();
}

void Engine::openHistory()
{
    const QString setting = m_context.settings.text(settings::HistoryFile);
    // Never reopened for a reload: a second writer of the same file would hand out the
    // ids the first still holds, and the runs going on keep their rows and pipes.
    if (m_history && setting == m_historySetting)
        return;
    m_catchUp.setRecords(nullptr);
    std::shared_ptr<RunHistory> history;
    // A history still open for runs of an earlier setting is taken up again, not opened twice.
    const auto retired = std::find_if(m_retiredHistories.begin(), m_retiredHistories.end(),
        [&setting](const auto &r) { return r.first == setting; });
    if (retired != m_retiredHistories.end()) {
        history = std::move(retired->second);
        m_retiredHistories.erase(retired);
    } else {
        history = std::make_shared<RunHistory>(setting, m_context.store.registryPath(),
            [&log = m_context.log](const QString &line) { log.logMessage(line); });
    }
    if (m_history)
        m_retiredHistories.emplace_back(m_historySetting, std::move(m_history));
    m_history = std::move(history);
    m_historySetting = setting;
    // One reader for every history: the pipes of runs going on are never touched here.
    if (!m_capture)
        m_capture = std::make_unique<OutputCapture>();
    m_runs.setHistory(m_history, m_capture.get());
    m_builder.setHistory(m_history.get());
    m_startRecords = std::make_unique<HistoryStartRecords>(*m_history);
    m_catchUp.setRecords(m_startRecords.get());
    closeRetiredHistories();
}

void Engine::closeRetiredHistories()
{
    // Only the engine holds it once its runs ended and their output was noted; it is
    // destroyed here, on the loop's thread, which it belongs to.
    std::erase_if(m_retiredHistories, [](const auto &r) { return r.second.use_count() == 1; });
}

void Engine::readSettings()
{
    Settings &settings = m_context.settings;
    // A timer that fires without pause would take a whole core; one of 2^31 ms never fires.
    m_options.timerInterval = std::clamp(settings.integer(settings::TimerInterval),
        minTimerInterval, maxTimerInterval);
    m_options.startAsWindow = settings.integer(settings::StartAsWindow);
    m_options.categories = LogCategories::load(settings);
    m_options.useRecycleBin = settings.boolean(settings::UseRecycleBin);
    m_rows.readColumns(settings);
    planChanged();
}

void Engine::reloadSettingsAndRefresh()
{
    readSettings();
    // A changed history file applies to later runs.
    if (m_history)
        openHistory();
    refreshJobList();
}

void Engine::startOfDay(StartOfDayKind kind)
{
    m_builder.startOfDay(kind, m_context.clock.now());
    planChanged();
}

void Engine::refreshJobList()
{
    m_builder.refreshJobList(m_context.clock.now().date());
    planChanged();
}

void Engine::buildQueue()
{
    m_builder.buildQueue(m_context.clock.now().date());
    planChanged();
}

bool Engine::runNowByUser(const QString &key)
{
    JobStore &store = m_context.store;
    // The log names the job as it calls itself; the key may differ in letter case.
    QString name = store.readString(key, u"sJobName"_s);
    if (name.isEmpty())
        name = key;
    if (!startKeyOnRequest(key)) {
        m_context.log.logMessage(EngineText::userFailedToInvoke(name));
        return false;
    }
    if (m_options.categories.jobStarts)
        m_context.log.logMessage(EngineText::userInvoked(name));
    return true;
}

void Engine::registryFileChanged()
{
    if (m_registryGoneTold || m_context.store.isAtItsPath())
        return;
    m_registryGoneTold = true;
    m_context.log.logMessage(EngineText::registryFileGone(m_context.store.registryPath()), LogLevel::Failure);
}

void Engine::holdByUser(const QString &key, bool hold)
{
    JobStore &store = m_context.store;
    store.writeBoolean(key, u"bHold"_s, hold);
    setHeld(key, hold);
    const int customKind = store.readInteger(key, u"iCustomTimeType"_s, 0);
    RowUpdate update = m_rows.holdChanged(hold, customKind == -1);
    update.nextRun = m_rows.nextRunOf(key);
    m_context.host.updateJobRow(key, update);
    if (m_context.listener)
        m_context.listener->jobsChanged();
}

JobRow Engine::rowOf(const QString &name) { return m_rows.rowOf(m_context.store.values(name)); }

void Engine::followSleep(SleepWatcher *watcher, std::function<void()> wakeNow)
{
    m_sleepWatcher = watcher;
    QObject::connect(watcher, &SleepWatcher::sleeping, watcher, [this] { sleeping(); });
    QObject::connect(watcher, &SleepWatcher::resumed, watcher, [this, wakeNow](std::optional<QDateTime> sleptAt) {
        resumed(sleptAt);
        if (wakeNow)
            wakeNow();
    });
    QObject::connect(watcher, &SleepWatcher::clockSet, watcher, [this](qint64 stepMs) { clockSet(stepMs); });
}

std::optional<qint64> Engine::nextWake()
{
    std::optional<qint64> wake = m_wakePlanner.nextWake();
    if (const std::optional<qint64> catchUp = m_catchUp.nextWake(); wake && catchUp)
        wake = std::min(*wake, *catchUp);
    if (wake)
        m_loop.allowGap(*wake - m_context.clock.now().toMSecsSinceEpoch() + m_options.timerInterval);
    return wake;
}
