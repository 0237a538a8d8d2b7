// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/schedulerview.h"

#include "engine/engine.h"
#include "engine/enginetext.h"
#include "engine/rulestarts.h"
#include "history/historytext.h"
#include "platform/clock.h"
#include "platform/registryname.h"
#include "store/jobstore.h"

#include <QHash>

#include <algorithm>

namespace {

// At the offset the local clock has then, known from the start itself.
QDateTime toLocal(const NextStart &start)
{
    return QDateTime::fromSecsSinceEpoch(start.utc, Qt::OffsetFromUTC, int(start.wall - start.utc));
}

// Today's queue entries in use by upper-case key, each key looked up once per list rather
// than once per job along the queue; the first entry of a key wins.
QHash<QString, const QueueEntry *> queueEntries(const TimerQueue &queue)
{
    QHash<QString, const QueueEntry *> entries;
    entries.reserve(queue.count());
    for (int i = queue.count() - 1; i >= 0; --i)
        entries.insert(queue[i].key.toUpper(), &queue[i]);
    for (auto it = entries.begin(); it != entries.end();)
        it = it.value()->inUse ? std::next(it) : entries.erase(it);
    return entries;
}

} // namespace

SchedulerView::SchedulerView(Engine &engine, JobStore &store, const Clock &clock,
    std::function<QString()> historyPath, std::function<QString()> historyProblem)
    : m_engine(engine), m_clock(clock), m_historyPath(std::move(historyPath)),
      m_historyProblem(std::move(historyProblem)),
      m_registry(RegistryName::canonicalPath(store.registryPath())), m_stored(store)
{
}

QList<JobInfo> SchedulerView::jobs()
{
    QList<JobInfo> list;
    const QList<StoredJob> *stored = m_stored.jobs();
    if (!stored)
        return list;
    const QDateTime now = m_clock.now();
    const qint64 nowUtc = now.toSecsSinceEpoch();
    const LocalTimeline timeline(now);
    const QHash<QString, const QueueEntry *> queued = queueEntries(m_engine.queue());
    // A history that cannot be used now may be stale (a run shown running for ever): the
    // run status the engine keeps in the store is shown instead, and said to be.
    m_historyProblemSeen = m_historyProblem ? m_historyProblem() : QString();
    static const QHash<QString, RunRecord> none;
    const QHash<QString, RunRecord> &lastRuns = m_historyProblemSeen.isEmpty()
        ? m_lastRuns.of(m_historyPath ? m_historyPath() : QString(), m_registry)
        : none;
    if (m_historyProblemSeen.isEmpty())
        m_historyProblemSeen = m_lastRuns.problem();
    list.reserve(stored->size());
    for (const StoredJob &s : *stored) {
        JobInfo job;
        job.key = s.key;
        job.name = s.name;
        job.type = s.type;
        job.held = s.held;
        job.secure = s.secure;
        job.onDemand = s.onDemand;
        job.schedule = s.scheduleText;
        const QueueEntry *entry = queued.value(s.upperKey);
        const int runState = entry ? entry->runState : -1;
        if (runState == QueueEntry::Active)
            job.status = EngineText::statusActive();
        else if (runState == QueueEntry::Complete)
            job.status = EngineText::statusComplete();
        else if (job.onDemand)
            job.status = EngineText::statusDemand();
        else
            job.status = job.held ? EngineText::statusHold() : EngineText::statusWaiting();
        const NextStartState state = m_engine.nextStartState(entry, s.name, s.held, s.type);
        if (const auto next = nextStart(entry ? entry->schedule : s.schedule, state, timeline, nowUtc))
            job.nextStart = toLocal(*next);
        if (const auto catchUp = catchUpOf(s.key, state); catchUp && (!job.nextStart.isValid() || *catchUp <= job.nextStart))
            job.nextStart = *catchUp;
        if (const auto run = lastRuns.constFind(s.upperKey); run != lastRuns.constEnd()) {
            job.lastStart = run->start.toLocalTime();
            if (run->end.isValid())
                job.lastEnd = run->end.toLocalTime();
            job.lastResult = HistoryText::result(run->result);
            job.lastRun = run->id;
            job.lastExitCode = run->signal ? 128 + *run->signal : run->exitCode.value_or(-1);
        } else {
            // No history, or no run of this job in it: the run status the engine keeps in
            // the store.
            job.lastStart = s.lastStart;
            job.lastEnd = s.lastEnd;
            if (s.lastSucceeded)
                job.lastResult = HistoryText::result(*s.lastSucceeded ? RunResult::Succeeded : RunResult::Failed);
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
    const QList<StoredJob> *stored = m_stored.jobs();
    if (!stored)
        return starts;
    const LocalTimeline timeline(m_clock.now());
    const QHash<QString, const QueueEntry *> queued = queueEntries(m_engine.queue());
    for (const StoredJob &s : *stored) {
        const QueueEntry *entry = queued.value(s.upperKey);
        const NextStartState state = m_engine.nextStartState(entry, s.name, s.held, s.type);
        // No job can add more than `count` to the first `count` starts.
        for (const NextStart &start : ::nextStarts(entry ? entry->schedule : s.schedule, state, timeline, count))
            starts.append({s.name, s.key, toLocal(start), HistoryText::cause(RunCause::Schedule)});
        if (const auto catchUp = catchUpOf(s.key, state))
            starts.append({s.name, s.key, *catchUp, HistoryText::cause(RunCause::CatchUp)});
    }
    std::stable_sort(starts.begin(), starts.end(),
        [](const StartInfo &a, const StartInfo &b) { return a.at < b.at; });
    if (starts.size() > count)
        starts.resize(count);
    return starts;
}

std::optional<QDateTime> SchedulerView::catchUpOf(const QString &key, const NextStartState &state) const
{
    // Dropped at its moment while the job is held or everything suspended.
    if (state.hold || state.suspended)
        return std::nullopt;
    const std::optional<qint64> utc = m_engine.catchUp().plannedFor(key);
    if (!utc)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*utc).toLocalTime();
}

std::optional<StartInfo> SchedulerView::firstStart()
{
    const QList<StartInfo> one = nextStarts(1);
    if (one.isEmpty())
        return std::nullopt;
    return one.first();
}
