// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/catchup.h"

#include "engine/enginecontext.h"
#include "engine/enginehost.h"
#include "engine/enginetext.h"
#include "engine/localtimeline.h"
#include "engine/missedstart.h"
#include "engine/nextstart.h"
#include "engine/queuebuilder.h"
#include "engine/rulestarts.h"
#include "engine/schedule.h"
#include "engine/startrecords.h"
#include "engine/timerloop.h"
#include "engine/timerqueue.h"
#include "log/activitylog.h"
#include "platform/clock.h"
#include "platform/datetimetext.h"
#include "store/jobstore.h"
#include "store/settings.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The schedule values matched by exact name, without regard to case. Together with scheduleStems,
// they alone make up a job's fingerprint, so a change to any of them counts as a changed schedule.
const QStringList scheduleNames = {u"iFrequency"_s, u"sFrequency Data"_s, u"iHour"_s, u"iMin"_s,
    u"iSec"_s, u"iCustomTimeType"_s, u"iCustomTimeHourMin"_s};
// Prefixes of numbered values. A name matches only when a digit follows the prefix: "sFreq3"
// matches, but "sFreq" alone and "sFreqX" do not.
const QStringList scheduleStems = {u"sFreq"_s, u"sCustomTime"_s};
// Read next to the schedule values by find and restorePending for the job's name, hold, type, last
// start and catch-up settings. checkpoint leaves these out because it needs only fingerprints and
// names.
const QStringList otherNames = {u"sJobName"_s, u"bHold"_s, u"iJobType"_s, u"sLastStartDate"_s,
    u"sLastStartTime"_s, u"bCatchUp"_s, u"iCatchUpHours"_s};

// How often the book learns that the scheduler still runs and which jobs changed: a
// scheduler that ends without a word (a crash, a power cut) leaves at most this much of its
// time to be taken for time when nobody ran.
constexpr qint64 checkpointSeconds = 300;
// One minute in milliseconds. clockSet returns at once for a step of 59,999 ms, but looks for
// missed starts after a step of 60,000 ms.
constexpr qint64 smallStepMs = 60'000;

// True when the value takes part in the job's fingerprint.
bool isScheduleValue(const QString &name)
{
    for (const QString &known : scheduleNames)
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    // The size check keeps at() in range, since a name equal to the stem has no character after
    // it.
    for (const QString &stem : scheduleStems)
        if (name.size() > stem.size() && name.startsWith(stem, Qt::CaseInsensitive) && name.at(stem.size()).isDigit())
            return true;
    return false;
}

// Only schedule values go in, so renaming a job or changing its hold or catch-up settings keeps
// its fingerprint and the book's entry for it.
QByteArray fingerprintOf(const JobValues &job)
{
    QList<std::pair<QString, QString>> values;
    for (const Registry::Value &value : job.values())
        if (isScheduleValue(value.first))
            values.append({value.first, value.second});
    return MissedStartBook::fingerprint(values);
}

// The last second of the minute of the job's last start as the store recorded it: the
// loop starts a job once in a minute, so no start of that minute is missed.
std::optional<qint64> storedStart(const JobValues &job)
{
    // The recorded minute counts minutes from Julian day 0; nullopt when the store holds no usable
    // date and time.
    const std::optional<qint64> minute
        = RuleStarts::recordedMinute(job.text(u"sLastStartDate"_s), job.text(u"sLastStartTime"_s));
    if (!minute)
        return std::nullopt;
    // The count splits into the day and the minute of the day. For example, 2460000 * 1440 + 615
    // gives Julian day 2460000 at 10:15, so the result is 10:15:59 local time.
    const QDate date = QDate::fromJulianDay(*minute / 1440);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(*minute % 1440) * 60000);
    // The local date and time are turned into seconds since the epoch by QDateTime.
    return QDateTime(date, time).toSecsSinceEpoch() + 59;
}

// The reason text put in the log line and the start record. NotRunning, and any value not listed,
// takes the default.
QString whyText(CatchUp::Why why)
{
    switch (why) {
    case CatchUp::Why::Asleep:
        return EngineText::missedAsleep();
    case CatchUp::Why::ClockForward:
        return EngineText::missedClockForward();
    default:
        return EngineText::missedNotRunning();
    }
}

// Seconds since the epoch, shown as the local date and long time in log lines.
QString wallText(qint64 utc)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(utc);
    return DateTimeText::date(at.date()) + u' ' + DateTimeText::longTime(at.time());
}

} // namespace

// m_book keeps, in the store, the per-job entries, the pending catch-ups and the moment up to
// which a scheduler ran, across program runs.
CatchUp::CatchUp(EngineContext &context, QueueBuilder &builder, TimerLoop &loop)
    : m_context(context), m_builder(builder), m_loop(loop), m_book(context.store)
{
    // Every job-list read by the builder reaches jobsRefreshed. The destructor clears the observer
    // so the builder never calls into a destroyed CatchUp.
    m_builder.setRefreshObserver([this](const JobStore::Snapshot &jobs) { jobsRefreshed(jobs); });
}

CatchUp::~CatchUp() { m_builder.setRefreshObserver({}); }

// Read anew for each plan, so a changed delay or spacing applies from the next look.
CatchUpPlanner::Settings CatchUp::settings() const
{
    return {m_context.settings.integer(settings::CatchUpDelaySec),
        m_context.settings.integer(settings::CatchUpSpacingSec)};
}

void CatchUp::schedulerStarted()
{
    const qint64 now = m_context.clock.now().toSecsSinceEpoch();
    m_started = true;
    // Order matters: entries and booked catch-ups are loaded and restored into m_pending before
    // find, so find plans them together with the starts it finds.
    m_seen = m_book.entries();
    m_booked = m_book.pending();
    restorePending();
    // A registry no scheduler has run on yet: every job is seen for the first time.
    find(Why::NotRunning, m_book.runningUntil().value_or(now), now);
    m_loop.lookedUntil(QDateTime::fromSecsSinceEpoch(now));
    // The look answered for every job: only the moment is written.
    m_lastCheckpoint = now;
    // From here on, the book's running-until bounds the next start's window.
    m_book.setRunningUntil(now);
}

void CatchUp::sleeping()
{
    const qint64 now = m_context.clock.now().toSecsSinceEpoch();
    // Kept for resumed when the caller gives no sleep moment. The book is written only once a
    // scheduler has started.
    m_sleptAt = now;
    if (m_started)
        m_book.setRunningUntil(now);
}

void CatchUp::resumed(std::optional<QDateTime> sleptAt)
{
    const QDateTime nowTime = m_context.clock.now();
    const qint64 now = nowTime.toSecsSinceEpoch();
    qint64 from = now;
    // The window starts at the caller's sleep moment, else the moment sleeping() was told, else
    // the last tick, else now, which makes the window empty.
    if (sleptAt)
        from = sleptAt->toSecsSinceEpoch();
    else if (m_sleptAt)
        from = *m_sleptAt;
    else if (m_lastLook)
        from = *m_lastLook;
    // Cleared so a later resume without a sleeping() call does not reach back to this sleep.
    m_sleptAt.reset();
    // Running programs get their minutes and passed end times first; then a Start of Day for the
    // current moment follows.
    catchUpTerminations(from, now);
    m_builder.startOfDay(StartOfDayKind::Automatic, nowTime);
    // What came due in the sleep is said here, not started late by the loop.
    m_loop.lookedUntil(QDateTime::fromSecsSinceEpoch(now));
    // Before schedulerStarted, the first look covers this time, so the sleep is not searched
    // twice.
    if (m_started && from < now)
        find(Why::Asleep, from, now);
}

void CatchUp::clockSet(qint64 stepMs)
{
    // Set back: the loop's rules keep anything from starting twice, and nothing is missed.
    // A small step forward (a time server's correction) the loop makes up with late starts.
    if (stepMs < smallStepMs)
        return;
    const QDateTime nowTime = m_context.clock.now();
    const qint64 now = nowTime.toSecsSinceEpoch();
    // A step of 3,600,000 ms gives from = now - 3600, so the hour skipped is searched.
    const qint64 from = now - stepMs / 1000;
    catchUpTerminations(from, now);
    m_builder.startOfDay(StartOfDayKind::Automatic, nowTime);
    m_loop.lookedUntil(QDateTime::fromSecsSinceEpoch(now));
    if (m_started)
        find(Why::ClockForward, from, now);
}

void CatchUp::catchUpTerminations(qint64 fromUtc, qint64 nowUtc)
{
    if (fromUtc >= nowUtc)
        return;
    // Whole minutes only, with the remainder dropped: 150 s adds 2.
    const qint64 minutes = (nowUtc - fromUtc) / 60;
    TimerQueue &queue = m_context.queue;
    for (int i = 0; i < queue.count(); ++i) {
        QueueEntry &e = queue[i];
        if (!e.inUse || e.runState != QueueEntry::Active)
            continue;
        // The minutes slept count as minutes run; a time of day that went by is passed.
        e.runMinutes += minutes;
        // Only entries whose terminationOrShutdown is 2 have their end time of day checked; the
        // others get just the minutes.
        if (e.terminationOrShutdown != 2)
            continue;
        const QTime at(e.terminationHour, e.terminationMinute, e.terminationSecond);
        const QDateTime from = QDateTime::fromSecsSinceEpoch(fromUtc);
        // Every calendar day from the window's first date to its last is tried. Example: from is
        // 23:50 on day 1, now is 00:20 on day 2 and the end is 00:10. Day 1's 00:10 lies before
        // from, while day 2's lies inside, so the end is marked passed. An invalid time skips the
        // loop.
        for (QDate day = from.date(); at.isValid() && day <= QDateTime::fromSecsSinceEpoch(nowUtc).date();
             day = day.addDays(1)) {
            const qint64 utc = QDateTime(day, at).toSecsSinceEpoch();
            // The end must come after from and at or before now. An end at the very moment of from
            // was already due before the window.
            if (utc > fromUtc && utc <= nowUtc) {
                e.terminationPassed = true;
                break;
            }
        }
    }
}

void CatchUp::find(Why why, qint64 fromUtc, qint64 nowUtc)
{
    JobStore &store = m_context.store;
    // An unreadable store leaves m_seen, the book and the plan as they were.
    const std::optional<JobStore::Snapshot> jobs = store.readAll(scheduleNames + otherNames, scheduleStems);
    if (!jobs)
        return;
    // Without records, no last scheduled start limits the window.
    const QHash<QString, qint64> lastScheduled = m_records ? m_records->lastScheduledStarts() : QHash<QString, qint64>();
    // One timeline for every job, from as far back as a start is looked for.
    const LocalTimeline timeline(QDateTime::fromSecsSinceEpoch(nowUtc - 400 * 86400), 402);
    const LogCategories &categories = m_context.categories();
    const QString why_ = whyText(why);

    QHash<QString, MissedStartBook::Entry> changed;
    QSet<QString> present;
    QList<CatchUpPlanner::Missed> found;
    for (const QString &key : jobs->jobs) {
        // m_seen and present are keyed upper-case, while the changes sent to the book keep the key
        // as stored.
        const QString upper = key.toUpper();
        present.insert(upper);
        const JobValues job = jobs->values(key);
        const QByteArray fingerprint = fingerprintOf(job);
        auto seen = m_seen.find(upper);
        if (seen == m_seen.end() || seen->fingerprint != fingerprint) {
            // New to the scheduler, or changed while nobody looked: nothing missed before.
            const MissedStartBook::Entry entry{nowUtc, fingerprint};
            m_seen.insert(upper, entry);
            changed.insert(key, entry);
            continue;
        }
        // The look starts at the latest of: the window start, the entry's bound, the last
        // scheduled start and the stored last start. Example: from 1000, entry 1200, scheduled
        // 900, stored 1259 and now 1300 give a look from 1259 to 1300.
        qint64 since = std::max(fromUtc, seen->sinceUtc);
        since = std::max(since, lastScheduled.value(upper, since));
        since = std::max(since, storedStart(job).value_or(since));
        if (since >= nowUtc)
            continue;
        const Schedule schedule = Schedule::fromValues(job.values());
        // At most one missed start per job per look: the one lastMissedStart returns.
        const std::optional<NextStart> missed = lastMissedStart(schedule, since, nowUtc, timeline);
        if (!missed)
            continue;
        const QString name = job.text(u"sJobName"_s, key);
        if (categories.jobStarts)
            m_context.log.logMessage(EngineText::missedStart(name, wallText(missed->utc), why_), LogLevel::Warning);
        if (m_records)
            m_records->recordMissed({key, name, job.integer(u"iJobType"_s, 0), missed->utc, nowUtc, why_});
        // Said once: the next look begins after it.
        seen->sinceUtc = missed->utc;
        // The new bound goes to the book with the other changes.
        changed.insert(key, *seen);

        CatchUpPlanner::Missed m;
        m.key = key;
        m.name = name;
        m.missedUtc = missed->utc;
        m.catchUp = job.boolean(u"bCatchUp"_s, CatchUpPlanner::defaultCatchUp);
        m.catchUpHours = job.integer(u"iCatchUpHours"_s, CatchUpPlanner::defaultCatchUpHours);
        m.held = job.boolean(u"bHold"_s, false);
        m.onDemand = schedule.customTimeType == -1;
        // The next regular start from now lets the planner skip a catch-up that would come no
        // earlier than it.
        if (const auto next = nextStart(schedule, NextStartState(), timeline, nowUtc))
            m.nextRegularUtc = next->utc;
        found.append(m);
    }
    QStringList gone;
    // Jobs no longer in the store leave m_seen and are listed as gone in the book.
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        gone.append(it.key());
        it = m_seen.erase(it);
    }
    MissedStartBook::Changes changes;
    changes.entries = changed;
    changes.gone = gone;
    // Written, or kept in m_unsaved, before planning, so a failed write does not hold up the plan.
    save(changes);

    // Still waiting from an earlier look (a sleep before their moment, or a scheduler that
    // ended before them): planned again, unless this look found a newer missed start.
    QList<CatchUpPlanner::Missed> all = found;
    for (const CatchUpPlanner::Missed &m : std::as_const(m_pending)) {
        const bool newer = std::any_of(found.begin(), found.end(),
            [&](const CatchUpPlanner::Missed &f) { return f.key.compare(m.key, Qt::CaseInsensitive) == 0; });
        // A pending catch-up of a job removed from the store is dropped here.
        if (!newer && present.contains(m.key.toUpper()))
            all.append(m);
    }
    // A suspended loop gets an empty plan, so every pending catch-up is let go.
    m_planned = CatchUpPlanner::plan(all, nowUtc, settings(), m_loop.isSuspended());
    m_pending.clear();
    // m_pending keeps only the missed starts that got a place in the plan; the ones the planner
    // passed over are forgotten.
    for (const CatchUpPlanner::Missed &m : std::as_const(all)) {
        if (std::any_of(m_planned.begin(), m_planned.end(),
                [&](const CatchUpPlanner::Start &s) { return s.key == m.key; }))
            m_pending.append(m);
    }
    plannedChanged();
    if (all.isEmpty())
        return;
    // The batch holds every missed start of this look, planned or not. Each is marked caught up as
    // fire starts it.
    m_missedCount = int(all.size());
    m_caughtUp = 0;
    m_batch.clear();
    for (const CatchUpPlanner::Missed &m : std::as_const(all))
        m_batch.append({Job(m.key, m.name), false});
    // With nothing to start, the notice goes out now; otherwise beforeTick sends it after the last
    // catch-up starts.
    if (m_planned.isEmpty())
        notifyBatch();
    m_context.host.showStatus(m_planned.isEmpty() ? EngineText::missedSummary(m_missedCount, 0)
                                                  : EngineText::missedSummaryPending(m_missedCount, int(m_planned.size())));
}

void CatchUp::beforeTick()
{
    if (!m_started)
        return;
    const QDateTime nowTime = m_context.clock.now();
    const qint64 nowMs = nowTime.toMSecsSinceEpoch();
    const qint64 now = nowTime.toSecsSinceEpoch();
    m_lastLook = now;
    // A clock now behind the last checkpoint also forces one. Example: last at 1000, now 1310 or
    // 900, gives a checkpoint; now 1200 only retries unsaved changes.
    if (now - m_lastCheckpoint >= checkpointSeconds || now < m_lastCheckpoint)
        checkpoint(now);
    else if (!m_unsaved.isEmpty())
        save({});
    bool fired = false;
    // m_planned is in time order, so every catch-up due by this tick fires, oldest first.
    while (!m_planned.isEmpty() && m_planned.front().atUtc * 1000 <= nowMs) {
        const CatchUpPlanner::Start start = m_planned.takeFirst();
        // The pending entry goes whether fire starts the job or drops it.
        m_pending.removeIf([&](const CatchUpPlanner::Missed &m) { return m.key == start.key; });
        fire(start);
        fired = true;
    }
    if (fired)
        plannedChanged();
    if (fired && m_planned.isEmpty()) {
        m_context.host.showStatus(EngineText::missedSummary(m_missedCount, m_caughtUp));
        notifyBatch();
    }
}

void CatchUp::notifyBatch()
{
    // m_batch is cleared even with no notices set, so the next look starts a fresh batch.
    if (m_notices && !m_batch.isEmpty())
        m_notices->missedStarts(m_batch);
    m_batch.clear();
}

void CatchUp::fire(const CatchUpPlanner::Start &start)
{
    // The checks run in order against the store and queue as they are now, not as they were when
    // planned.
    JobStore &store = m_context.store;
    const bool logs = m_context.categories().jobStarts;
    const auto drop = [&](const QString &why) {
        if (logs)
            m_context.log.logMessage(EngineText::catchUpDropped(start.name, why), LogLevel::Warning);
    };
    // What changed since the plan decides: a removed job is gone without a word.
    if (!store.jobExists(start.key))
        return;
    if (m_loop.isSuspended())
        return drop(EngineText::allSuspendedStatus());
    if (store.readBoolean(start.key, u"bHold"_s, false))
        return drop(EngineText::statusHold());
    const int index = m_context.queue.findKey(start.key);
    // A job already running is not started a second time.
    if (index >= 0 && m_context.queue[index].inUse && m_context.queue[index].runState == QueueEntry::Active)
        return drop(EngineText::statusActive());
    // Not listed (erased behind the list's back): gone, as a removed job.
    if (!m_builder.startKeyOnRequest(start.key))
        return;
    const int queued = m_context.queue.findKey(start.key);
    // The queue entry learns which missed moment this start makes up.
    if (queued >= 0)
        m_context.queue[queued].catchUpDue = QDateTime::fromSecsSinceEpoch(start.missedUtc);
    // Only real starts count toward the summary; dropped catch-ups do not.
    ++m_caughtUp;
    for (RunNotices::MissedStart &m : m_batch) {
        if (m.job.key == start.key)
            m.caughtUp = true;
    }
    if (logs)
        m_context.log.logMessage(EngineText::catchUpStart(start.name, wallText(start.missedUtc)));
}

std::optional<qint64> CatchUp::nextWake() const
{
    if (m_planned.isEmpty())
        return std::nullopt;
    // Seconds turned into milliseconds for the engine's timer.
    return m_planned.front().atUtc * 1000;
}

void CatchUp::stopping()
{
    // Nothing to write when no scheduler started, so the book keeps its earlier running-until.
    if (!m_started)
        return;
    m_book.setRunningUntil(m_context.clock.now().toSecsSinceEpoch());
    // What a busy registry kept back: a last try, without a wait.
    save({});
}

std::optional<qint64> CatchUp::plannedFor(const QString &key) const
{
    // With nothing planned, the upper-case conversion is skipped.
    if (m_plannedAt.isEmpty())
        return std::nullopt;
    const auto found = m_plannedAt.constFind(key.toUpper());
    if (found == m_plannedAt.cend())
        return std::nullopt;
    return *found;
}

void CatchUp::jobsRefreshed(const JobStore::Snapshot &jobs)
{
    // Before the scheduler's first look, that look answers for every job.
    if (m_started)
        noteChanges(m_context.clock.now().toSecsSinceEpoch(), jobs);
}

void CatchUp::restorePending()
{
    // Nothing booked: m_pending stays empty.
    if (m_booked.isEmpty())
        return;
    // Unreadable now: the book keeps them, and the look at the next start sees them again.
    const std::optional<JobStore::Snapshot> jobs = m_context.store.readAll(scheduleNames + otherNames, scheduleStems);
    if (!jobs)
        return;
    QHash<QString, QString> keys; // upper-case → as stored
    for (const QString &key : jobs->jobs)
        keys.insert(key.toUpper(), key);
    const bool logs = m_context.categories().jobStarts;
    const qint64 now = m_context.clock.now().toSecsSinceEpoch();
    // A two-day timeline from now, enough for each job's next regular start.
    const LocalTimeline timeline(QDateTime::fromSecsSinceEpoch(now), 2);
    QStringList booked = m_booked.keys();
    // Sorted so that log lines come out in the same order each time.
    booked.sort();
    for (const QString &upper : std::as_const(booked)) {
        const MissedStartBook::Pending pending = m_booked.value(upper);
        // A removed job's catch-up goes without a word, as at its moment.
        const QString key = keys.value(upper);
        if (key.isEmpty())
            continue;
        const JobValues job = jobs->values(key);
        const QString name = job.text(u"sJobName"_s, key);
        const auto drop = [&](const QString &why) {
            if (logs)
                m_context.log.logMessage(EngineText::catchUpDropped(name, why), LogLevel::Warning);
        };
        // The schedule changed after the catch-up was booked, so the booked moment no longer
        // holds.
        if (fingerprintOf(job) != pending.fingerprint) {
            drop(EngineText::catchUpScheduleChanged());
            continue;
        }
        // Started since the missed start (its catch-up, whose end of the book a busy
        // registry kept back, or any other start): made.
        if (storedStart(job).value_or(0) >= pending.missedUtc - pending.missedUtc % 60)
            continue;
        if (job.boolean(u"bHold"_s, false)) {
            drop(EngineText::statusHold());
            continue;
        }
        const Schedule schedule = Schedule::fromValues(job.values());
        CatchUpPlanner::Missed m;
        m.key = key;
        m.name = name;
        m.missedUtc = pending.missedUtc;
        m.catchUp = job.boolean(u"bCatchUp"_s, CatchUpPlanner::defaultCatchUp);
        m.catchUpHours = job.integer(u"iCatchUpHours"_s, CatchUpPlanner::defaultCatchUpHours);
        m.onDemand = schedule.customTimeType == -1;
        if (const auto next = nextStart(schedule, NextStartState(), timeline, now))
            m.nextRegularUtc = next->utc;
        // Only collected here; find plans them together with its own results.
        m_pending.append(m);
    }
}

void CatchUp::plannedChanged()
{
    QHash<QString, qint64> at;
    QHash<QString, MissedStartBook::Pending> booked;
    QHash<QString, QString> keys; // upper-case → as planned
    for (const CatchUpPlanner::Start &start : std::as_const(m_planned)) {
        const QString upper = start.key.toUpper();
        at.insert(upper, start.atUtc);
        // The fingerprint comes from m_seen; a key missing there gets a default Entry's
        // fingerprint.
        booked.insert(upper, {start.missedUtc, m_seen.value(upper).fingerprint});
        keys.insert(upper, start.key);
    }
    MissedStartBook::Changes changes;
    // Only catch-ups new or different from m_booked are written, and the ones no longer planned
    // are listed as gone.
    for (auto it = booked.cbegin(); it != booked.cend(); ++it)
        if (m_booked.value(it.key()) != *it)
            changes.pending.insert(it.key(), *it);
    for (auto it = m_booked.cbegin(); it != m_booked.cend(); ++it)
        if (!booked.contains(it.key()))
            changes.pendingGone.append(it.key());
    QStringList moved;
    for (auto it = at.cbegin(); it != at.cend(); ++it)
        if (m_plannedAt.value(it.key(), -1) != *it)
            moved.append(keys.value(it.key()));
    for (auto it = m_plannedAt.cbegin(); it != m_plannedAt.cend(); ++it)
        if (!at.contains(it.key()))
            moved.append(m_plannedKeys.value(it.key(), it.key()));
    m_booked = std::move(booked);
    m_plannedAt = std::move(at);
    m_plannedKeys = std::move(keys);
    // m_booked is updated before the write, so it already holds what m_unsaved may still keep
    // back.
    save(changes);
    if (m_planObserver && !moved.isEmpty())
        m_planObserver(moved);
}

void CatchUp::checkpoint(qint64 nowUtc)
{
    m_lastCheckpoint = nowUtc;
    m_book.setRunningUntil(nowUtc);
    // Only schedule values and names are read. A failed read leaves the changes to the next
    // checkpoint or refresh.
    if (const std::optional<JobStore::Snapshot> jobs
        = m_context.store.readAll(scheduleNames + QStringList{u"sJobName"_s}, scheduleStems))
        noteChanges(nowUtc, *jobs);
}

void CatchUp::noteChanges(qint64 nowUtc, const JobStore::Snapshot &jobs)
{
    // Jobs added or changed while the scheduler runs: answered for from now on.
    MissedStartBook::Changes changes;
    QSet<QString> present;
    present.reserve(jobs.jobs.size());
    const bool logs = m_context.categories().jobStarts;
    bool dropped = false;
    // Acts only for a job with a catch-up in the plan, taking it out of m_planned and m_pending.
    // plannedChanged runs once at the end.
    const auto dropPlanned = [&](const QString &upper, const QString &name) {
        const auto planned = [&](const auto &item) { return item.key.toUpper() == upper; };
        if (!m_plannedAt.contains(upper))
            return;
        m_planned.removeIf(planned);
        m_pending.removeIf(planned);
        dropped = true;
        if (logs && !name.isEmpty())
            m_context.log.logMessage(EngineText::catchUpDropped(name, EngineText::catchUpScheduleChanged()), LogLevel::Warning);
    };
    for (const QString &key : jobs.jobs) {
        const QString upper = key.toUpper();
        present.insert(upper);
        const JobValues job = jobs.values(key);
        const QByteArray fingerprint = fingerprintOf(job);
        auto seen = m_seen.find(upper);
        if (seen != m_seen.end() && seen->fingerprint == fingerprint)
            continue;
        // Only a known job whose fingerprint changed loses its catch-up; a new job has none
        // planned.
        if (seen != m_seen.end())
            dropPlanned(upper, job.text(u"sJobName"_s, key));
        const MissedStartBook::Entry entry{nowUtc, fingerprint};
        m_seen.insert(upper, entry);
        changes.entries.insert(key, entry);
    }
    // Removed: the entry goes, and its catch-up without a word.
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // An empty name keeps the drop out of the log.
        dropPlanned(it.key(), QString());
        changes.gone.append(it.key());
        it = m_seen.erase(it);
    }
    save(changes);
    if (dropped)
        plannedChanged();
}

void CatchUp::save(const MissedStartBook::Changes &changes)
{
    // Changes gather in m_unsaved and are cleared only when the book's update succeeds. On
    // failure, the next save writes them together with its own.
    m_unsaved.add(changes);
    if (m_book.update(m_unsaved))
        m_unsaved = {};
}
