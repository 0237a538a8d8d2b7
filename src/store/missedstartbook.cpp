// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "store/missedstartbook.h"

#include "store/jobstore.h"

#include <QCryptographicHash>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString MissedStartBook::bookKey = u"Software\\Tarnwick\\Halvorn\\MissedStarts"_s;
const QString MissedStartBook::jobsKey = bookKey + u"\\Jobs"_s;
// Entries live in the Jobs subkey and catch-ups in CatchUps, each as a value named after its job.
const QString MissedStartBook::pendingKey = bookKey + u"\\CatchUps"_s;

namespace {
// Stored directly in bookKey as decimal text of UTC seconds.
const QString runningUntilValue = u"iRunningUntil"_s;

// The book is never worth a wait: a registry another process holds locked is written at
// the next chance, and the scheduler goes on at once.
class NoWait
{
public:
    // Sets the busy timeout to zero for its lifetime and restores the earlier value when
    // destroyed, on every exit path.
    explicit NoWait(Registry &registry) : m_registry(registry), m_timeout(registry.busyTimeout())
    {
        m_registry.setBusyTimeout(0);
    }
    ~NoWait() { m_registry.setBusyTimeout(m_timeout); }

private:
    Registry &m_registry;
    int m_timeout;
};
} // namespace

std::optional<qint64> MissedStartBook::runningUntil()
{
    const std::optional<QString> text = m_store.m_registry.readValue(bookKey, runningUntilValue);
    bool ok = false;
    // A missing value, or text that is no whole number, gives nullopt, never zero.
    const qint64 utc = text ? text->toLongLong(&ok) : 0;
    return ok ? std::optional(utc) : std::nullopt;
}

bool MissedStartBook::setRunningUntil(qint64 utc)
{
    const NoWait noWait(m_store.m_registry);
    return m_store.m_registry.writeValue(bookKey, runningUntilValue, QString::number(utc));
}

QHash<QString, MissedStartBook::Entry> MissedStartBook::entries()
{
    QHash<QString, Entry> entries;
    for (const Registry::Value &value : m_store.m_registry.values(jobsKey)) {
        // "<seconds> <fingerprint>"
        const qsizetype blank = value.second.indexOf(u' ');
        bool ok = false;
        // Example: "120 abcd" has its blank at 3, giving since 120 and fingerprint abcd. Without a
        // blank indexOf gives -1 and left(-1) the whole text, so the blank > 0 test rejects it, as
        // it does a leading blank.
        const qint64 since = value.second.left(blank).toLongLong(&ok);
        // Keys are upper-cased so lookups ignore case; pending() below keeps keys as written.
        if (ok && blank > 0)
            entries.insert(value.first.toUpper(), {since, value.second.mid(blank + 1).toLatin1()});
    }
    return entries;
}

QHash<QString, MissedStartBook::Pending> MissedStartBook::pending()
{
    QHash<QString, Pending> pending;
    for (const Registry::Value &value : m_store.m_registry.values(pendingKey)) {
        // "<missed start, seconds> <fingerprint>"
        const qsizetype blank = value.second.indexOf(u' ');
        bool ok = false;
        const qint64 missed = value.second.left(blank).toLongLong(&ok);
        if (ok && blank > 0)
            pending.insert(value.first, {missed, value.second.mid(blank + 1).toLatin1()});
    }
    return pending;
}

void MissedStartBook::Changes::add(const Changes &later)
{
    // Keys name jobs without regard to case, as the store does: a job removed and made
    // again while a busy registry kept both back is written, not dropped.
    const auto same = [](const QString &key) {
        // same(key) gives a predicate matching key without regard to case; it holds key by
        // reference, so each use stays within the statement that makes it.
        return [&key](const QString &other) { return other.compare(key, Qt::CaseInsensitive) == 0; };
    };
    const auto removeKey = [&same](auto &hash, const QString &key) {
        for (auto it = hash.begin(); it != hash.end();)
            it = same(key)(it.key()) ? hash.erase(it) : std::next(it);
    };
    for (auto it = later.entries.begin(); it != later.entries.end(); ++it) {
        gone.removeIf(same(it.key()));
        removeKey(entries, it.key());
        // A later write cancels an earlier drop and replaces an entry under any spelling: earlier
        // gone [job1] with later entry JOB1 leaves gone empty and one entry JOB1.
        entries.insert(it.key(), *it);
    }
    // Drops are taken after writes, so a key both written and dropped in later ends dropped,
    // matching update, which deletes after it writes.
    for (const QString &key : later.gone) {
        removeKey(entries, key);
        if (!std::any_of(gone.begin(), gone.end(), same(key)))
            gone.append(key);
    }
    for (auto it = later.pending.begin(); it != later.pending.end(); ++it) {
        pendingGone.removeIf(same(it.key()));
        removeKey(pending, it.key());
        pending.insert(it.key(), *it);
    }
    for (const QString &key : later.pendingGone) {
        removeKey(pending, key);
        if (!std::any_of(pendingGone.begin(), pendingGone.end(), same(key)))
            pendingGone.append(key);
    }
}

bool MissedStartBook::update(const QHash<QString, Entry> &changed, const QStringList &gone)
{
    Changes changes;
    changes.entries = changed;
    changes.gone = gone;
    return update(changes);
}

bool MissedStartBook::update(const Changes &changes)
{
    // Nothing to write: true without touching the registry.
    if (changes.isEmpty())
        return true;
    Registry &registry = m_store.m_registry;
    // Declared before the transaction, so it is destroyed after it and the transaction ends with
    // the timeout still zero.
    const NoWait noWait(registry);
    Registry::Transaction transaction(registry);
    for (auto it = changes.entries.begin(); it != changes.entries.end(); ++it) {
        // A failed write marks the change failed but the loop goes on; commit then returns false.
        if (!registry.writeValue(jobsKey, it.key(),
                QString::number(it->sinceUtc) + u' ' + QString::fromLatin1(it->fingerprint)))
            transaction.fail();
    }
    for (const QString &key : changes.gone)
        if (!registry.deleteValue(jobsKey, key))
            transaction.fail();
    for (auto it = changes.pending.begin(); it != changes.pending.end(); ++it) {
        if (!registry.writeValue(pendingKey, it.key(),
                QString::number(it->missedUtc) + u' ' + QString::fromLatin1(it->fingerprint)))
            transaction.fail();
    }
    for (const QString &key : changes.pendingGone)
        if (!registry.deleteValue(pendingKey, key))
            transaction.fail();
    return transaction.commit();
}

QByteArray MissedStartBook::fingerprint(const QList<std::pair<QString, QString>> &values)
{
    QList<std::pair<QString, QString>> sorted;
    sorted.reserve(values.size());
    for (const auto &[name, data] : values)
        sorted.append({name.toUpper(), data});
    // Names are upper-cased and the pairs sorted by name, then data, so neither order nor case of
    // names changes the result; the case of data does.
    std::sort(sorted.begin(), sorted.end());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto &[name, data] : sorted) {
        hash.addData(name.toUtf8());
        hash.addData(QByteArrayView("=", 1));
        hash.addData(data.toUtf8());
        hash.addData(QByteArrayView("\n", 1));
    }
    // The first 8 of SHA-1's 20 bytes as hex: 16 characters without a blank, so entries() and
    // pending() read it back whole after the first blank.
    return hash.result().left(8).toHex();
}
