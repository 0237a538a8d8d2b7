// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/nextruns.h"

#include "engine/enginecontext.h"
#include "engine/timerloop.h"
#include "engine/timerqueue.h"
#include "platform/clock.h"
#include "platform/datetimetext.h"
#include "store/jobstore.h"
#include "store/jobvalues.h"

using namespace Qt::StringLiterals;

NextStartState NextRuns::stateOf(const QString &key, const QString &jobName, bool hold, int jobType) const
{
    if (const int index = queueIndexOf(key); index >= 0 && m_context.queue[index].inUse)
        return stateOf(m_context.queue[index]);
    NextStartState state;
    state.queued = false;
    state.hold = hold;
    state.jobType = jobType;
    addLoopState(state, jobName);
    return state;
}

NextStartState NextRuns::stateOf(const QueueEntry &e) const
{
    NextStartState state;
    state.queued = true;
    state.runState = e.runState;
    state.waitCounter = e.waitCounter;
    state.hold = e.hold;
    state.jobType = e.jobType;
    addLoopState(state, e.jobName);
    return state;
}

void NextRuns::addLoopState(NextStartState &state, const QString &name) const
{
    if (!m_loop)
        return;
    state.suspended = m_loop->isSuspended();
    state.startupMinutes = m_loop->startupMinuteCount();
    state.startedAfterStartup = m_loop->ruleStarts().startedAfterStartup(name);
    state.ruleMinutes = m_loop->ruleStarts().minutesOf(name);
    // Before the first tick (the list at start-up): that tick counts a change of minute
    // at once, whatever the minute.
    if (state.startupMinutes == 0) {
        state.startupMinutes = 1;
        ++state.waitCounter;
        if (state.runState == QueueEntry::Complete)
            state.runState = QueueEntry::Waiting;
    }
}

const LocalTimeline &NextRuns::timeline(qint64 nowUtc)
{
    // Rebuilt within the hour, so a change of the local zone shows soon.
    if (!m_timeline || nowUtc < m_timeline->fromUtc() || nowUtc - m_timeline->fromUtc() > 3600)
        m_timeline.emplace(m_context.clock.now());
    return *m_timeline;
}

std::optional<NextStart> NextRuns::of(const QString &key, const JobValues &job, const Schedule &stored)
{
    const QString name = job.text(u"sJobName"_s);
    if (name.isEmpty())
        return std::nullopt;
    const qint64 now = this->now();
    const int index = queueIndexOf(key);
    const bool queued = index >= 0 && m_context.queue[index].inUse;
    const Schedule &schedule = queued ? m_context.queue[index].schedule : stored;
    const NextStartState state
        = stateOf(key, name, job.boolean(u"bHold"_s, false), job.integer(u"iJobType"_s, 0));
    const std::optional<NextStart> start = nextStart(schedule, state, timeline(now), now);
    remember(key, name, start);
    return start;
}

std::optional<NextStart> NextRuns::of(const QString &key)
{
    const JobValues job = m_context.store.values(key);
    return of(key, job, Schedule::fromValues(job.values()));
}

QString NextRuns::cell(const std::optional<NextStart> &start)
{
    if (!start)
        return QString();
    return DateTimeText::date(start->date()) + u' ' + DateTimeText::longTime(start->time());
}

void NextRuns::remember(const QString &key, const QString &name, const std::optional<NextStart> &start)
{
    if (start)
        m_known.insert(key.toUpper(), {name, *start});
    else
        m_known.remove(key.toUpper());
}

std::optional<NextRuns::First> NextRuns::first() const
{
    std::optional<First> best;
    const qint64 now = this->now();
    for (const First &f : m_known)
        if (f.start.utc >= now - 1 && (!best || f.start.utc < best->start.utc))
            best = f;
    return best;
}

void NextRuns::beginRefresh()
{
    m_known.clear();
    m_refreshNow = m_context.clock.now().toSecsSinceEpoch();
    QHash<QString, int> index;
    const TimerQueue &queue = m_context.queue;
    for (int i = queue.count() - 1; i >= 0; --i) // the first entry of a key wins
        index.insert(queue[i].key.toUpper(), i);
    m_queueIndex = std::move(index);
}

void NextRuns::endRefresh()
{
    m_queueIndex.reset();
    m_refreshNow.reset();
}

int NextRuns::queueIndexOf(const QString &key) const
{
    if (m_queueIndex)
        return m_queueIndex->value(key.toUpper(), -1);
    return m_context.queue.findKey(key);
}

qint64 NextRuns::now() const
{
    return m_refreshNow ? *m_refreshNow : m_context.clock.now().toSecsSinceEpoch();
}
