// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/queuebuilder.h"

#include "engine/enginecontext.h"
#include "engine/enginehost.h"
#include "engine/enginetext.h"
#include "engine/jobrows.h"
#include "engine/nextruns.h"
#include "engine/rulestarts.h"
#include "engine/runlistener.h"
#include "engine/schedule.h"
#include "engine/timerqueue.h"
#include "history/runhistory.h"
#include "log/activitylog.h"
#include "log/logpurge.h"
#include "platform/clock.h"
#include "platform/datetimetext.h"
#include "store/settings.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What the day rule needs of a job and what its queue entry holds, read for every job in
// one look (a look per job costs more than the rest of a build of thousands); and what its
// row shows besides. Every schedule value is among them: the refresh observer makes the
// missed-start book's fingerprints of them.
const QStringList queueValueNames = {u"sJobName"_s, u"iFrequency"_s, u"sFrequency Data"_s,
    u"iCustomTimeType"_s, u"iHour"_s, u"iMin"_s, u"iSec"_s, u"iCustomTimeHourMin"_s, u"bHold"_s,
    u"iJobType"_s, u"bUseErrLevel"_s, u"bUseFileExist"_s, u"bUseIniKey"_s, u"bNotifyCode"_s,
    u"iTerminationType"_s, u"bForceClose"_s, u"iShutdownType"_s, u"iTerminationDur"_s,
    u"iTerminationHour"_s, u"iTerminationMin"_s, u"iTerminationSec"_s, u"sLastStartDate"_s,
    u"sLastStartTime"_s};
const QStringList queueValueStems = {u"sFreq"_s, u"sCustomTime"_s};
const QStringList rowValueNames = queueValueNames + QStringList{u"sProgram"_s,
    u"sLastEndDate"_s, u"sLastEndTime"_s, u"bLastStartStatus"_s};
const QStringList rowValueStems = queueValueStems;

// The tick's one reading of the clock, for the parts of its work that ask a clock.
class ReadingClock final : public Clock
{
public:
    explicit ReadingClock(const QDateTime &now) : m_now(now) {}
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

} // namespace

QueueBuilder::QueueBuilder(EngineContext &context, const JobRows &rows)
    : m_context(context), m_rows(rows)
{
}

void QueueBuilder::startOfDay(StartOfDayKind kind, const QDateTime &now)
{
    const QDate today = now.date();
    if (kind == StartOfDayKind::Forced) {
        m_lastStartOfDay = QDate();
        m_lastPurgeDay = QDate();
        m_lastHistoryPurgeDay = QDate();
    }
    if (today == m_lastStartOfDay)
        return;
    const QDate previousDay = m_lastStartOfDay;
    m_lastStartOfDay = today;
    // Once a day, also when the rest of Start of Day has to be tried again.
    if (m_context.settings.boolean(settings::CleanLogAtSOD) && m_lastPurgeDay != today) {
        m_lastPurgeDay = today;
        purgeLog(now);
    }
    // The history has bounds of its own (0 turns one off), kept whether or not the log is.
    if (m_history && m_lastHistoryPurgeDay != today) {
        m_lastHistoryPurgeDay = today;
        purgeHistory(now);
    }
    // The retry at a tick finishes the Start of Day that was asked for, and says so.
    if (kind == StartOfDayKind::Automatic && m_unreadKind)
        kind = *m_unreadKind;
    m_startingDay = true;
    const bool read = refreshJobList(today);
    m_startingDay = false;
    if (!read) {
        // A store that cannot be read is not a day without jobs: today's queue stays as
        // it is, and the next tick tries again.
        m_lastStartOfDay = previousDay;
        if (m_context.categories().debugInfo && !m_unreadKind)
            m_context.log.logMessage(EngineText::startOfDayUnread(), LogLevel::Warning);
        m_unreadKind = kind;
        return;
    }
    m_unreadKind.reset();
    m_context.log.logMessage(EngineText::startOfDayLine(int(kind), m_context.queue.count()));
    // The day's first start after the queue count, where the rows have asked for them.
    if (const auto first = m_nextRuns ? m_nextRuns->first() : std::nullopt;
        first && first->start.date() == today)
        m_context.host.showStatus(EngineText::jobsInQueue(m_context.queue.count())
            + EngineText::firstStartToday(first->job, DateTimeText::longTime(first->start.time())));
}

void QueueBuilder::purgeLog(const QDateTime &now)
{
    const ReadingClock clock(now);
    LogPurge purge(m_context.settings, m_context.log, clock);
    EngineHost &host = m_context.host;
    LogPurge::Feedback feedback;
    feedback.showStatus = [&host](const QString &text) { host.showStatus(text); };
    if (host.isMiniWindowVisible())
        feedback.showMiniJobCount = [&host](const QString &text) { host.setMiniJobCount(text); };
    feedback.reloadLog = [&host] { host.reloadLog(); };
    purge.purge(feedback);
}

RunHistory::Retention QueueBuilder::historyRetention()
{
    Settings &settings = m_context.settings;
    RunHistory::Retention retention;
    retention.days = std::max(settings.integer(settings::HistoryDays), 0);
    retention.runsPerJob = std::max(settings.integer(settings::HistoryRuns), 0);
    retention.limitMB = std::max(settings.integer(settings::HistoryLimitMB), 0);
    return retention;
}

void QueueBuilder::setHistory(RunHistory *history)
{
    m_history = history;
    if (m_history)
        m_history->setRetention(historyRetention());
}

void QueueBuilder::purgeHistory(const QDateTime &now)
{
    // On the history's own thread: Start of Day does not wait for it.
    m_history->purge(historyRetention(), now);
}

bool QueueBuilder::refreshJobList(const QDate &today)
{
    EngineHost &host = m_context.host;
    const bool showsRows = host.showsJobRows();
    const auto jobs = showsRows ? m_context.store.readAll(rowValueNames, rowValueStems)
                                : m_context.store.readAll(queueValueNames, queueValueStems);
    // A read cut short would look like jobs removed: the list and the queue then stay.
    if (!jobs)
        return false;
    m_jobNames = jobs->jobs;
    // The queue first: the rows' Next Run cells go by the entries as rebuilt.
    buildQueue(*jobs, today);
    if (showsRows) {
        if (m_nextRuns)
            m_nextRuns->beginRefresh();
        QList<JobRow> rows;
        rows.reserve(m_jobNames.size());
        for (const QString &name : std::as_const(m_jobNames)) {
            JobRow row = m_rows.rowOf(jobs->values(name), name);
            if (!row.caption.isEmpty())
                rows.append(row);
        }
        if (m_nextRuns)
            m_nextRuns->endRefresh();
        host.setJobRows(rows);
    }
    if (m_refreshObserver)
        m_refreshObserver(*jobs);
    if (m_context.listener)
        m_context.listener->jobsChanged();
    return true;
}

void QueueBuilder::refreshIfChangedElsewhere(const QDate &today)
{
    // Another program's write (voltrane-reg, a second editor) changes the store's change
    // counter: the job list is refreshed as after an editor's save, running entries kept.
    const qint64 version = m_context.store.changeCounter();
    if (version == m_dataVersion)
        return;
    m_dataVersion = version;
    if (!refreshJobList(today))
        m_dataVersion = -1; // tried again at the next tick
}

void QueueBuilder::buildQueue(const QDate &today)
{
    if (const auto jobs = m_context.store.readAll(queueValueNames, queueValueStems))
        buildQueue(*jobs, today);
}

void QueueBuilder::buildQueue(const JobStore::Snapshot &jobs, const QDate &today)
{
    TimerQueue &queue = m_context.queue;
    EngineHost &host = m_context.host;
    // What the entries held before, by key: within the day a job whose schedule did not
    // change keeps its count and run state (a change elsewhere must not restart every
    // count), and a request to start waits on whatever changed.
    struct Before
    {
        Schedule schedule;
        qint64 waitCounter = 0;
        int runState = QueueEntry::Waiting;
        bool runNow = false;
        QDateTime catchUpDue;
        QString causeJob;
    };
    QHash<QString, Before> before;
    for (int i = 0; i < queue.count(); ++i) {
        const QueueEntry &e = queue[i];
        if (e.inUse && e.runState != QueueEntry::Active && !before.contains(e.key.toUpper()))
            before.insert(e.key.toUpper(),
                {e.schedule, e.waitCounter, e.runState, e.runNow, e.catchUpDue, e.causeJob});
    }
    const auto restore = [this, &before](QueueEntry &e) {
        const auto found = before.constFind(e.key.toUpper());
        if (found == before.cend())
            return;
        if (!m_startingDay && found->schedule == e.schedule) {
            e.waitCounter = found->waitCounter;
            e.runState = found->runState;
        }
        e.runNow = found->runNow;
        e.catchUpDue = found->catchUpDue;
        e.causeJob = found->causeJob;
    };
    queue.keepSurvivors();
    // The names queued so far, looked up once each: a rebuild of many jobs stays linear.
    QSet<QString> queued;
    queued.reserve(m_jobNames.size());
    for (int i = 0; i < queue.count(); ++i)
        queued.insert(queue[i].jobName);
    for (const QString &key : std::as_const(m_jobNames)) {
        const JobValues job = jobs.values(key);
        if (!isDueOn(Schedule::fromValues(job.values()), today))
            continue;
        const QString jobName = job.text(u"sJobName"_s);
        if (jobName.isEmpty() || job.integer(u"iCustomTimeType"_s, 0) == -1)
            continue;
        if (queued.contains(jobName))
            continue;
        queued.insert(jobName);
        queue.append();
        load(queue.count() - 1, key, job);
        restore(queue[queue.count() - 1]);
    }
    // A job not due today that waits to start on request stays queued for it.
    for (const QString &key : std::as_const(m_jobNames)) {
        const auto found = before.constFind(key.toUpper());
        if (found == before.cend() || !found->runNow || queue.findKey(key) >= 0
            || jobs.values(key).text(u"sJobName"_s).isEmpty())
            continue;
        queue.append();
        load(queue.count() - 1, key);
        restore(queue[queue.count() - 1]);
    }
    if (host.isMiniWindowVisible())
        host.setMiniJobCount(EngineText::jobsToday(queue.count()));
    host.showStatus(EngineText::jobsInQueue(queue.count()));
    tellJobsToday();
    m_dataVersion = m_context.store.changeCounter();
}

void QueueBuilder::tellJobsToday()
{
    EngineHost &host = m_context.host;
    QString job;
    QString when;
    if (m_nextRuns && !host.showsJobRows()) {
        if (const std::optional<NextRuns::First> first = m_nextRuns->firstQueued()) {
            job = first->job;
            // A start on another day names its date.
            when = DateTimeText::longTime(first->start.time());
            if (first->start.date() != m_context.clock.now().date())
                when = DateTimeText::date(first->start.date()) + u' ' + when;
        }
    }
    host.setJobsToday(m_context.queue.count(), job, when);
}

void QueueBuilder::load(int index, const QString &key) { load(index, key, m_context.store.values(key)); }

void QueueBuilder::load(int index, const QString &key, const JobValues &job)
{
    QueueEntry &e = m_context.queue[index];
    e.clear();
    e.inUse = true;
    e.key = key;
    e.hold = job.boolean(u"bHold"_s, false);
    e.jobType = job.integer(u"iJobType"_s, 0);
    e.hour = job.integer(u"iHour"_s, 0);
    e.minute = job.integer(u"iMin"_s, 0);
    e.second = job.integer(u"iSec"_s, 0);
    e.customKind = job.integer(u"iCustomTimeType"_s, 0);
    e.jobName = job.text(u"sJobName"_s);
    e.successTest = job.boolean(u"bUseErrLevel"_s, false) || job.boolean(u"bUseFileExist"_s, false)
        || job.boolean(u"bUseIniKey"_s, false);
    if (e.jobType == 0) {
        e.notifyOrForce = job.boolean(u"bNotifyCode"_s, false);
        e.terminationOrShutdown = job.integer(u"iTerminationType"_s, 0);
    } else if (e.jobType == 1) {
        e.notifyOrForce = job.boolean(u"bForceClose"_s, true);
        e.terminationOrShutdown = job.integer(u"iShutdownType"_s, 0);
    }
    e.terminationDuration = job.integer(u"iTerminationDur"_s, 0);
    e.terminationHour = job.integer(u"iTerminationHour"_s, 0);
    e.terminationMinute = job.integer(u"iTerminationMin"_s, 0);
    e.terminationSecond = job.integer(u"iTerminationSec"_s, 0);
    e.schedule = Schedule::fromValues(job.values());
    e.recordedStart = RuleStarts::recordedMinute(job.text(u"sLastStartDate"_s),
        job.text(u"sLastStartTime"_s)).value_or(-1);
}

bool QueueBuilder::startOnRequest(const QString &name)
{
    TimerQueue &queue = m_context.queue;
    const int index = queue.find(name);
    if (index >= 0) {
        queue[index].runNow = true;
        return true;
    }
    for (const QString &key : std::as_const(m_jobNames)) {
        if (m_context.store.readString(key, u"sJobName"_s).compare(name, Qt::CaseInsensitive) == 0) {
            appendOnRequest(key);
            return true;
        }
    }
    return false;
}

bool QueueBuilder::startKeyOnRequest(const QString &key)
{
    TimerQueue &queue = m_context.queue;
    const int index = queue.findKey(key);
    if (index >= 0) {
        queue[index].runNow = true;
        return true;
    }
    for (const QString &listed : std::as_const(m_jobNames)) {
        if (listed.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // A job erased behind the list's back has no name left: there is nothing to start.
        const QString name = m_context.store.readString(listed, u"sJobName"_s);
        if (name.isEmpty())
            return false;
        appendOnRequest(listed);
        return true;
    }
    return false;
}

void QueueBuilder::appendOnRequest(const QString &key)
{
    TimerQueue &queue = m_context.queue;
    queue.append();
    load(queue.count() - 1, key);
    queue[queue.count() - 1].runNow = true;
    tellJobsToday();
}
