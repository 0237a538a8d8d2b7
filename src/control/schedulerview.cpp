// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/schedulerview.h"

#include "engine/engine.h"
#include "engine/enginetext.h"
#include "engine/rulestarts.h"
#include "engine/schedule.h"
#include "history/historyfile.h"
#include "history/historytext.h"
#include "platform/clock.h"
#include "platform/datetimetext.h"
#include "store/jobstore.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QStringList valueNames = {u"sJobName"_s, u"iJobType"_s, u"bHold"_s, u"bSecureJob"_s,
    u"iFrequency"_s, u"sFrequency Data"_s, u"iCustomTimeType"_s, u"iCustomTimeHourMin"_s,
    u"iHour"_s, u"iMin"_s, u"iSec"_s, u"sLastStartDate"_s, u"sLastStartTime"_s,
    u"sLastEndDate"_s, u"sLastEndTime"_s, u"bLastStartStatus"_s};
const QStringList valueStems = {u"sFreq"_s, u"sCustomTime"_s};

// The run status as the engine wrote it: the date fixed, the time in the locale's format
// (`format`, looked up once for the whole list).
QDateTime storedMoment(const QString &date, const QString &time, const QString &format)
{
    if (date.isEmpty() || time.isEmpty())
        return QDateTime();
    const QDate day = QDate::fromString(date, Qt::ISODate);
    QTime at = QLocale::system().toTime(time, format);
    if (!at.isValid())
        at = QTime::fromString(time, Qt::ISODate);
    if (!day.isValid() || !at.isValid())
        return QDateTime();
    return QDateTime(day, at);
}

// At the offset the local clock has then, known from the start itself.
QDateTime toLocal(const NextStart &start)
{
    return QDateTime::fromSecsSinceEpoch(start.utc, Qt::OffsetFromUTC, int(start.wall - start.utc));
}

} // namespace

SchedulerView::SchedulerView(Engine &engine, JobStore &store, const Clock &clock, const QString &historyPath)
    : m_engine(engine), m_store(store), m_clock(clock), m_historyPath(historyPath)
{
}

QList<JobInfo> SchedulerView::jobs()
{
    QList<JobInfo> list;
    const auto snapshot = m_store.readAll(valueNames, valueStems);
    if (!snapshot)
        return list;
    const QDateTime now = m_clock.now();
    const LocalTimeline timeline(now);
    const TimerQueue &queue = m_engine.queue();
    const QString timeFormat = DateTimeText::longTimeFormat();
    // The newest run of each job, by upper-case key.
    QHash<QString, RunRecord> lastRuns;
    if (!m_historyPath.isEmpty() && QFileInfo::exists(m_historyPath)) {
        HistoryFile history(m_historyPath, HistoryFile::Access::Read);
        for (const RunRecord &run : history.lastRuns())
            lastRuns.insert(run.jobKey.toUpper(), run);
    }
    QHash<QString, int> queueIndex;
    for (int i = queue.count() - 1; i >= 0; --i) // the first entry of a key wins
        queueIndex.insert(queue[i].key.toUpper(), i);
    list.reserve(snapshot->jobs.size());
    for (const QString &key : snapshot->jobs) {
        const JobValues values = snapshot->values(key);
        JobInfo job;
        job.key = key;
        job.name = values.text(u"sJobName"_s);
        if (job.name.isEmpty())
            continue;
        job.type = values.integer(u"iJobType"_s, 0);
        job.held = values.boolean(u"bHold"_s, false);
        job.secure = values.boolean(u"bSecureJob"_s, false);
        job.onDemand = values.integer(u"iCustomTimeType"_s, 0) == -1;
        const Schedule stored = Schedule::fromValues(values.values());
        job.schedule = scheduleText(stored);
        const int index = queueIndex.value(key.toUpper(), -1);
        const int runState = index >= 0 && queue[index].inUse ? queue[index].runState : -1;
        if (runState == QueueEntry::Active)
            job.status = EngineText::statusActive();
        else if (runState == QueueEntry::Complete)
            job.status = EngineText::statusComplete();
        else if (job.onDemand)
            job.status = EngineText::statusDemand();
        else
            job.status = job.held ? EngineText::statusHold() : EngineText::statusWaiting();
        const NextStartState state = m_engine.nextStartState(key, job.name, job.held, job.type);
        if (const auto next = nextStart(m_engine.scheduleOf(key, stored), state, timeline,
                now.toSecsSinceEpoch()))
            job.nextStart = toLocal(*next);
        if (const auto run = lastRuns.constFind(key.toUpper()); run != lastRuns.constEnd()) {
            job.lastStart = run->start.toLocalTime();
            if (run->end.isValid())
                job.lastEnd = run->end.toLocalTime();
            job.lastResult = HistoryText::result(run->result);
            job.lastRun = run->id;
            job.lastExitCode = run->signal ? 128 + *run->signal : run->exitCode.value_or(-1);
        } else {
            // No history, or no run of this job in it: the run status the engine keeps in
            // the store.
            job.lastStart = storedMoment(values.text(u"sLastStartDate"_s), values.text(u"sLastStartTime"_s), timeFormat);
            job.lastEnd = storedMoment(values.text(u"sLastEndDate"_s), values.text(u"sLastEndTime"_s), timeFormat);
            if (!values.text(u"sLastEndDate"_s).isEmpty())
                job.lastResult = HistoryText::result(values.boolean(u"bLastStartStatus"_s, true)
                        ? RunResult::Succeeded : RunResult::Failed);
        }
        list.append(job);
    }
    return list;
}

QList<StartInfo> SchedulerView::nextStarts(int count)
{
    QList<StartInfo> starts;
    if (count <= 0)
        return starts;
    const auto snapshot = m_store.readAll(valueNames, valueStems);
    if (!snapshot)
        return starts;
    const QDateTime now = m_clock.now();
    const LocalTimeline timeline(now);
    for (const QString &key : snapshot->jobs) {
        const JobValues values = snapshot->values(key);
        const QString name = values.text(u"sJobName"_s);
        if (name.isEmpty())
            continue;
        const Schedule stored = Schedule::fromValues(values.values());
        const NextStartState state = m_engine.nextStartState(key, name,
            values.boolean(u"bHold"_s, false), values.integer(u"iJobType"_s, 0));
        // No job can add more than `count` to the first `count` starts.
        for (const NextStart &start : ::nextStarts(m_engine.scheduleOf(key, stored), state, timeline, count))
            starts.append({name, key, toLocal(start)});
    }
    std::stable_sort(starts.begin(), starts.end(),
        [](const StartInfo &a, const StartInfo &b) { return a.at < b.at; });
    if (starts.size() > count)
        starts.resize(count);
    return starts;
}

std::optional<StartInfo> SchedulerView::firstStart()
{
    const QList<StartInfo> one = nextStarts(1);
    if (one.isEmpty())
        return std::nullopt;
    return one.first();
}

std::optional<QString> SchedulerView::keyOf(const QString &name)
{
    const QStringList keys = m_store.listJobs();
    for (const QString &key : keys)
        if (m_store.readString(key, u"sJobName"_s).compare(name, Qt::CaseInsensitive) == 0)
            return key;
    for (const QString &key : keys)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    return std::nullopt;
}
