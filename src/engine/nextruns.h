// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/localtimeline.h"
#include "engine/nextstart.h"

#include <QHash>
#include <QString>

#include <functional>

#include <optional>

struct EngineContext;
class JobValues;
class Schedule;
class TimerLoop;
struct QueueEntry;

// The next start of each job as the loop now holds it, for the job list's Next Run cells,
// the tray and the mini window. The local clock's timeline is built once and shared.
class NextRuns
{
public:
    explicit NextRuns(EngineContext &context) : m_context(context) {}
    void setLoop(const TimerLoop *loop) { m_loop = loop; }
    // The moment of a job's catch-up still to be made (seconds since the epoch), by its
    // key: the next start when it comes first, unless the job is held or all suspended.
    using CatchUps = std::function<std::optional<qint64>(const QString &key)>;
    void setCatchUps(CatchUps catchUps) { m_catchUps = std::move(catchUps); }
    // Whether `start` is the job's catch-up.
    bool isCatchUp(const QString &key, const std::optional<NextStart> &start) const;

    // What the loop holds now about one queue entry, for its next start.
    NextStartState stateOf(const QueueEntry &entry) const;
    // The same for a job that is not queued, by its own hold and type.
    NextStartState unqueuedState(const QString &jobName, bool hold, int jobType) const;

    // From the job's stored values and schedule (a refresh: `name` is its sJobName, and
    // `stored` is asked for only when the job is not queued), or from its queue entry (else
    // the store) by its key alone.
    std::optional<NextStart> of(const QString &key, const QString &name, const JobValues &job,
        const std::function<const Schedule &()> &stored);
    std::optional<NextStart> of(const QString &key);

    // The cell: date and time in the list's formats, marked when it is a catch-up; empty
    // for none.
    static QString cell(const std::optional<NextStart> &start, bool catchUp = false);
    // The same, formatted once per moment during a refresh: many jobs share their times.
    QString cellOf(const std::optional<NextStart> &start, bool catchUp = false);

    // The earliest next start among the jobs asked about since the last refresh, and its
    // job's name.
    struct First
    {
        QString job;
        NextStart start;
    };
    std::optional<First> first() const;
    // The earliest next start among today's queue entries, from their own state, without
    // the store: what a host without rows is told (a host with rows has first()).
    std::optional<First> firstQueued();
    // A refresh asks about every job again, with the queue and the clock as they stand
    // at its start: looked up once, not once per job.
    void beginRefresh();
    void endRefresh();

private:
    const LocalTimeline &timeline(qint64 nowUtc);
    std::optional<NextStart> catchUpOf(const QString &key, const NextStartState &state) const;
    void addLoopState(NextStartState &state, const QString &name) const;
    // `upperKey`: the key in upper case.
    void remember(const QString &upperKey, const QString &name, const std::optional<NextStart> &start);

    EngineContext &m_context;
    const TimerLoop *m_loop = nullptr;
    CatchUps m_catchUps;
    std::optional<LocalTimeline> m_timeline;
    QHash<QString, First> m_known; // by upper-case key
    // During a refresh: the queue's entries by upper-case key, and the moment.
    std::optional<QHash<QString, int>> m_queueIndex;
    std::optional<qint64> m_refreshNow;
    QHash<qint64, QString> m_cells; // by utc, during a refresh
    // `upperKey`: the key in upper case.
    int queueIndexOf(const QString &upperKey) const;
    qint64 now() const;
};
