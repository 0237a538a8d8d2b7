// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/nextruns.h"

#include "engine/enginecontext.h"
#include "engine/enginetext.h"
#include "engine/rulestarts.h"
#include "engine/timerloop.h"
#include "engine/timerqueue.h"
#include "platform/clock.h"
#include "platform/datetimetext.h"
#include "store/jobstore.h"
#include "store/jobvalues.h"

using namespace Qt::StringLiterals;

// Sets queued to false rather than leaving it unset, so nextStart does not apply today's day rule.
// The job then counts as queued only from the next Start of Day that falls on a due day.
NextStartState NextRuns::unqueuedState(const QString &jobName, bool hold, int jobType) const
{
    NextStartState state;
    state.queued = false;
    state.hold = hold;
    state.jobType = jobType;
    addLoopState(state, jobName);
    return state;
}

// runState and waitCounter are copied before addLoopState, so its adjustment for the time before
// the first tick applies to the entry's own values.
NextStartState NextRuns::stateOf(const QueueEntry &e) const
{
    NextStartState state;
    state.queued = true;
    state.runState = e.runState;
    state.waitCounter = e.waitCounter;
    state.hold = e.hold;
    state.jobType = e.jobType;
    addLoopState(state, e.jobName);
    // A start in this minute that the entry does not show (it was loaded again since, or a
    // program run ended in it): the loop waits for the next minute, and so does the start.
    const bool namesHour = e.customKind == 0 || e.customKind == 2;
    const bool namesNoHour = e.customKind == 1 || e.customKind == 3;
    if (m_loop && namesNoHour && m_loop->ruleStarts().startedInLoopMinute(e.jobName, state.startupMinutes)
        && state.runState == QueueEntry::Waiting)
        state.runState = QueueEntry::Complete;
    // Only in the program's first counted minute. A negative recordedStart means no start is
    // recorded.
    if (state.startupMinutes <= 1 && e.recordedStart >= 0 && (namesHour || namesNoHour)) {
        // Uses this->now(), so during a refresh the comparison uses the refresh's fixed moment.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(this->now());
        if (e.recordedStart == RuleStarts::minuteStamp(now.date(), now.time().hour(), now.time().minute())) {
            if (namesHour)
                state.ruleMinutes.append(e.recordedStart);
            else if (state.runState == QueueEntry::Waiting)
                state.runState = QueueEntry::Complete;
        }
    }
    return state;
}

// Without a loop, the state keeps its defaults: not suspended, startupMinutes 1, no rule minutes.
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
        // Example: an entry with waitCounter 4 and runState Complete becomes startupMinutes 1,
        // waitCounter 5 and Waiting. An unqueued job's counter goes from 0 to 1.
        state.startupMinutes = 1;
        ++state.waitCounter;
        if (state.runState == QueueEntry::Complete)
            state.runState = QueueEntry::Waiting;
    }
}

// Rebuilt when there is none yet, when nowUtc lies before its start, or when nowUtc is more than
// 3600 s past it. For example, fromUtc 1000 and nowUtc 4601 triggers a rebuild. It is built from
// the live clock, not from nowUtc.
const LocalTimeline &NextRuns::timeline(qint64 nowUtc)
{
    // Rebuilt within the hour, so a change of the local zone shows soon.
    if (!m_timeline || nowUtc < m_timeline->fromUtc() || nowUtc - m_timeline->fromUtc() > 3600)
        m_timeline.emplace(m_context.clock.now());
    return *m_timeline;
}

std::optional<NextStart> NextRuns::of(const QString &key, const QString &name, const JobValues &job,
    const std::function<const Schedule &()> &stored)
{
    if (name.isEmpty())
        return std::nullopt;
    const qint64 now = this->now();
    const QString upperKey = key.toUpper();
    const int index = queueIndexOf(upperKey);
    std::optional<NextStart> start;
    NextStartState state;
    // A queued, in-use entry is read by its own schedule and state. Otherwise the stored schedule
    // is used, and stored() is called only in that branch.
    if (index >= 0 && m_context.queue[index].inUse) {
        const QueueEntry &e = m_context.queue[index];
        state = stateOf(e);
        start = nextStart(e.schedule, state, timeline(now), now);
    } else {
        state = unqueuedState(name, job.boolean(u"bHold"_s, false), job.integer(u"iJobType"_s, 0));
        start = nextStart(stored(), state, timeline(now), now);
    }
    // On equal utc the catch-up wins, so isCatchUp reports the returned start as one.
    if (const auto catchUp = catchUpOf(key, state); catchUp && (!start || catchUp->utc <= start->utc))
        start = catchUp;
    // Feeds first(), also when the result is nullopt, which removes the job.
    remember(upperKey, name, start);
    return start;
}

std::optional<NextStart> NextRuns::of(const QString &key)
{
    const JobValues job = m_context.store.values(key);
    std::optional<Schedule> stored;
    // The schedule is built only when stored() is called. The local optional outlives the call, so
    // the returned reference stays valid.
    return of(key, job.text(u"sJobName"_s), job, [&]() -> const Schedule & {
        return stored.emplace(Schedule::fromValues(job.values()));
    });
}

std::optional<NextStart> NextRuns::catchUpOf(const QString &key, const NextStartState &state) const
{
    // A held job's or a suspended scheduler's catch-up is dropped at its moment.
    if (!m_catchUps || state.hold || state.suspended)
        return std::nullopt;
    const std::optional<qint64> utc = m_catchUps(key);
    if (!utc)
        return std::nullopt;
    // The wall reading is utc plus the local offset at that moment. For example, utc 3600 with
    // offset 7200 gives wall 10800.
    return NextStart{*utc, *utc + QDateTime::fromSecsSinceEpoch(*utc).offsetFromUtc()};
}

bool NextRuns::isCatchUp(const QString &key, const std::optional<NextStart> &start) const
{
    // Asks m_catchUps again and compares by utc only.
    return start && m_catchUps && m_catchUps(key) == start->utc;
}

QString NextRuns::cell(const std::optional<NextStart> &start, bool catchUp)
{
    if (!start)
        return QString();
    return DateTimeText::date(start->date()) + u' ' + DateTimeText::longTime(start->time())
        + (catchUp ? QString(u' ' + EngineText::nextRunCatchUpMark()) : QString());
}

QString NextRuns::cellOf(const std::optional<NextStart> &start, bool catchUp)
{
    // Caches only during a refresh, and never for catch-ups, because their text carries the mark
    // and the cache is keyed by utc alone.
    if (!start || !m_refreshNow || catchUp)
        return cell(start, catchUp);
    auto found = m_cells.constFind(start->utc);
    if (found == m_cells.cend())
        found = m_cells.insert(start->utc, cell(start));
    return *found;
}

void NextRuns::remember(const QString &upperKey, const QString &name, const std::optional<NextStart> &start)
{
    // Dropping a job without a start keeps first() from reporting a stale one.
    if (start)
        m_known.insert(upperKey, {name, *start});
    else
        m_known.remove(upperKey);
}

std::optional<NextRuns::First> NextRuns::first() const
{
    std::optional<First> best;
    const qint64 now = this->now();
    // A start up to one second in the past still counts. With now 1000, 999 counts and 998 does
    // not. On equal utc, whichever the hash yields first is kept.
    for (const First &f : m_known)
        if (f.start.utc >= now - 1 && (!best || f.start.utc < best->start.utc))
            best = f;
    return best;
}

// Not const, because timeline() may rebuild. Nothing here is remembered for first().
std::optional<NextRuns::First> NextRuns::firstQueued()
{
    std::optional<First> best;
    const qint64 now = this->now();
    const TimerQueue &queue = m_context.queue;
    for (int i = 0; i < queue.count(); ++i) {
        const QueueEntry &e = queue[i];
        if (!e.inUse)
            continue;
        const std::optional<NextStart> start = nextStart(e.schedule, stateOf(e), timeline(now), now);
        if (start && (!best || start->utc < best->start.utc))
            best = First{e.jobName, *start};
    }
    return best;
}

void NextRuns::beginRefresh()
{
    // Clearing here makes first() cover only the jobs asked about in this refresh.
    m_known.clear();
    m_refreshNow = m_context.clock.now().toSecsSinceEpoch();
    QHash<QString, int> index;
    const TimerQueue &queue = m_context.queue;
    // Walking backwards lets a lower index overwrite a higher one for the same key.
    for (int i = queue.count() - 1; i >= 0; --i) // the first entry of a key wins
        index.insert(queue[i].key.toUpper(), i);
    m_queueIndex = std::move(index);
}

// queueIndexOf then falls back to searching the queue, and now() to the live clock.
void NextRuns::endRefresh()
{
    m_queueIndex.reset();
    m_refreshNow.reset();
    m_cells.clear();
}

// Returns -1 when the key is not found. During a refresh it uses positions taken at beginRefresh.
int NextRuns::queueIndexOf(const QString &upperKey) const
{
    if (m_queueIndex)
        return m_queueIndex->value(upperKey, -1);
    return m_context.queue.findKey(upperKey);
}

qint64 NextRuns::now() const
{
    // A fixed moment during a refresh keeps every job of it measured from the same second.
    return m_refreshNow ? *m_refreshNow : m_context.clock.now().toSecsSinceEpoch();
}
