// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/catchupplanner.h"
#include "engine/runnotices.h"
#include "store/jobstore.h"
#include "store/missedstartbook.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <functional>

#include <optional>

struct EngineContext;
class QueueBuilder;
class StartRecords;
class TimerLoop;

// Missed starts: found when a scheduler starts, after a resume and after the clock was set
// forward, each one said in the log (and recorded), and the jobs that ask for it started
// once more as soon as allowed. A clock set back makes nothing missed.
class CatchUp
{
public:
    enum class Why { NotRunning, Asleep, ClockForward };

    CatchUp(EngineContext &context, QueueBuilder &builder, TimerLoop &loop);
    ~CatchUp();
    CatchUp(const CatchUp &) = delete;
    CatchUp &operator=(const CatchUp &) = delete;

    // Not owned; may be null (then nothing but the log says what was missed).
    void setRecords(StartRecords *records) { m_records = records; }
    // Not owned; may be null. Told once per batch of missed starts, when its last
    // catch-up has started (at once when none is to be made).
    void setNotices(RunNotices *notices) { m_notices = notices; }

    // After the scheduler's Start of Day at start-up.
    void schedulerStarted();
    // The computer is about to sleep.
    void sleeping();
    // It woke up; `sleptAt` when the one who tells knows (else the moment sleeping() was
    // told, else the loop's last look).
    void resumed(std::optional<QDateTime> sleptAt = std::nullopt);
    // The wall clock was set by `stepMs` (positive: forward).
    void clockSet(qint64 stepMs);

    // Before each tick: the catch-up starts that are due; now and then the book.
    void beforeTick();
    // The next catch-up start, milliseconds since the epoch.
    std::optional<qint64> nextWake() const;
    // The program ends: until now a scheduler was running.
    void stopping();

    const QList<CatchUpPlanner::Start> &planned() const { return m_planned; }
    // The moment of the job's catch-up still to be made (seconds since the epoch), by its
    // key without regard to case.
    std::optional<qint64> plannedFor(const QString &key) const;
    // Told the keys of the jobs whose catch-up was planned, made or dropped, so their Next
    // Run cells and the timer's plan follow.
    void setPlanObserver(std::function<void(const QStringList &keys)> observer) { m_planObserver = std::move(observer); }

    // The job list was read again (an edit here, a change by another program, Start of
    // Day): a changed schedule is answered for from now on, at once rather than at the
    // next checkpoint, and its catch-up still to be made is dropped.
    void jobsRefreshed(const JobStore::Snapshot &jobs);

private:
    void find(Why why, qint64 fromUtc, qint64 nowUtc);
    // Running programs whose end by time or duration passed between the two moments.
    void catchUpTerminations(qint64 fromUtc, qint64 nowUtc);
    void checkpoint(qint64 nowUtc);
    // The jobs added, changed or removed since the last look, into the book; `jobs` holds
    // at least every schedule value.
    void noteChanges(qint64 nowUtc, const JobStore::Snapshot &jobs);
    // The catch-ups an earlier scheduler left, still to be made as they are now.
    void restorePending();
    // After m_planned changed: the book's catch-ups and the look-up follow it.
    void plannedChanged();
    // Writes what changed, with what an earlier busy registry kept back.
    void save(const MissedStartBook::Changes &changes);
    void fire(const CatchUpPlanner::Start &start);
    void notifyBatch();
    CatchUpPlanner::Settings settings() const;

    EngineContext &m_context;
    QueueBuilder &m_builder;
    TimerLoop &m_loop;
    MissedStartBook m_book;
    StartRecords *m_records = nullptr;
    RunNotices *m_notices = nullptr;
    // The missed starts of the last look, marked as their catch-ups start.
    QList<RunNotices::MissedStart> m_batch;

    QHash<QString, MissedStartBook::Entry> m_seen;
    bool m_started = false;
    // What a busy registry kept back, written at the next chance.
    MissedStartBook::Changes m_unsaved;
    // The catch-ups as the book holds them (or will, once m_unsaved is written), by
    // upper-case key.
    QHash<QString, MissedStartBook::Pending> m_booked;
    // m_planned by upper-case key: each catch-up's moment.
    QHash<QString, qint64> m_plannedAt;
    QHash<QString, QString> m_plannedKeys; // upper-case → as planned
    std::function<void(const QStringList &)> m_planObserver;
    std::optional<qint64> m_sleptAt;
    std::optional<qint64> m_lastLook;
    qint64 m_lastCheckpoint = 0;
    // Waiting for their moment; planned again at the next resume.
    QList<CatchUpPlanner::Missed> m_pending;
    QList<CatchUpPlanner::Start> m_planned;
    // For the status line once the last catch-up has started.
    int m_missedCount = 0;
    int m_caughtUp = 0;
};
