// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class JobStore;

// What the scheduler of a registry keeps to tell a missed start from one that was never
// due to anybody: until when a scheduler was last known running, and for each job the
// moment from which a scheduler has answered for it as it is now (first seen, last
// changed, or its last missed start already said) with a fingerprint of its schedule. A
// job nobody had seen, or that changed while nobody looked, has missed nothing before.
// Beside them the catch-ups still to be made, so that a scheduler that ends before them
// leaves them to the next. Kept in the registry file beside the jobs, under a key of its own, so it lives as long
// as the jobs do and belongs to that registry's one scheduler.
class MissedStartBook
{
public:
    static const QString bookKey;
    static const QString jobsKey;
    static const QString pendingKey;

    explicit MissedStartBook(JobStore &store) : m_store(store) {}

    struct Entry
    {
        qint64 sinceUtc = 0; // seconds since the epoch
        QByteArray fingerprint;
        bool operator==(const Entry &) const = default;
    };

    // A catch-up not made yet: the missed start it makes up for, and the fingerprint of the
    // job's schedule when it was planned (a job changed since is not caught up).
    struct Pending
    {
        qint64 missedUtc = 0; // seconds since the epoch
        QByteArray fingerprint;
        bool operator==(const Pending &) const = default;
    };

    // What one update writes, as one change: entries written, entries dropped (keys),
    // catch-ups written, catch-ups dropped (keys).
    struct Changes
    {
        QHash<QString, Entry> entries;
        QStringList gone;
        QHash<QString, Pending> pending;
        QStringList pendingGone;
        bool isEmpty() const
        {
            return entries.isEmpty() && gone.isEmpty() && pending.isEmpty() && pendingGone.isEmpty();
        }
        // `later` on top of these: what is written after what.
        void add(const Changes &later);
    };

    // Seconds since the epoch; none when no scheduler of this registry ever wrote it.
    std::optional<qint64> runningUntil();
    bool setRunningUntil(qint64 utc);

    // Every job's entry, by the job's key in upper case; unreadable ones are left out.
    QHash<QString, Entry> entries();
    // The catch-ups not made yet, by the job's key as it was written.
    QHash<QString, Pending> pending();
    // Writes `changed` and drops the entries of `gone` (keys), as one change. Writes never
    // wait for a registry another process holds: false, and nothing written, when busy.
    bool update(const QHash<QString, Entry> &changed, const QStringList &gone);
    bool update(const Changes &changes);

    // The schedule values' fingerprint (order and case of names do not matter).
    static QByteArray fingerprint(const QList<std::pair<QString, QString>> &values);

private:
    JobStore &m_store;
};
