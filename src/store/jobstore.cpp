// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "store/jobstore.h"

#include "store/valuecodec.h"

#include <QScopeGuard>

// Backslashes separate key levels: each job is the key storeKey\<job>, built by keyOf.
const QString JobStore::storeKey = QStringLiteral("Software\\Tarnwick\\Halvorn\\TimedJobs");
const QString JobStore::jobNameValue = QStringLiteral("sJobName");

bool JobStore::isValidJobName(const QString &job)
{
    // Empty names and names holding a backslash are refused, so keyOf names exactly one level
    // below the store: A\B would name a key B inside job A.
    return !job.isEmpty() && !job.contains(u'\\');
}

// A key without a non-empty sJobName, such as one holding other values only, is not listed.
QStringList JobStore::listJobs() { return m_registry.subKeysWithValue(storeKey, jobNameValue); }

QString JobStore::readString(const QString &job, const QString &name, const QString &defaultValue)
{
    if (!isValidJobName(job))
        return defaultValue;
    return m_registry.readValue(keyOf(job), name).value_or(defaultValue);
}

int JobStore::readInteger(const QString &job, const QString &name, int defaultValue)
{
    if (!isValidJobName(job))
        return defaultValue;
    return ValueCodec::readInteger(m_registry.readValue(keyOf(job), name), defaultValue);
}

bool JobStore::readBoolean(const QString &job, const QString &name, bool defaultValue)
{
    if (!isValidJobName(job))
        return defaultValue;
    return ValueCodec::readBoolean(m_registry.readValue(keyOf(job), name), defaultValue);
}

bool JobStore::writeString(const QString &job, const QString &name, const QString &value)
{
    if (!isValidJobName(job) || name.isEmpty())
        return false;
    return m_registry.writeValue(keyOf(job), name, value);
}

bool JobStore::writeInteger(const QString &job, const QString &name, int value)
{
    // Numbers and booleans are stored as text in ValueCodec's format, which the read functions
    // parse back.
    return writeString(job, name, ValueCodec::formatInteger(value));
}

bool JobStore::writeBoolean(const QString &job, const QString &name, bool value)
{
    return writeString(job, name, ValueCodec::formatBoolean(value));
}

JobStore::Update JobStore::updateJob(const QString &job, const QList<Registry::Value> &values, bool wait)
{
    if (!isValidJobName(job))
        return Update::Failed;
    // The usual timeout is saved first and restored by the guard on every return below; with wait
    // false a store locked elsewhere fails at once.
    const int usualWait = m_registry.busyTimeout();
    if (!wait)
        m_registry.setBusyTimeout(0);
    const auto restore = qScopeGuard([&] { m_registry.setBusyTimeout(usualWait); });
    Transaction transaction(*this);
    if (!transaction.isActive())
        return m_registry.wasBusy() ? Update::Busy : Update::Failed;
    // Checked inside the transaction, so no other writer can remove the job between this check and
    // the writes.
    if (!jobExists(job))
        return Update::NoJob;
    for (const Registry::Value &value : values) {
        if (!m_registry.writeValue(keyOf(job), value.first, value.second)) {
            // Marks the change failed, so by the all-or-none rule of Transaction the values
            // written before this one are not kept.
            transaction.fail();
            return Update::Failed;
        }
    }
    return transaction.commit() ? Update::Written : Update::Failed;
}

bool JobStore::eraseJob(const QString &job)
{
    if (!isValidJobName(job))
        return false;
    return m_registry.deleteKey(keyOf(job));
}

bool JobStore::jobExists(const QString &job)
{
    // An invalid name reads as the empty default, so it never exists.
    return !readString(job, jobNameValue).isEmpty();
}

bool JobStore::renameJob(const QString &from, const QString &to)
{
    if (!isValidJobName(from) || !isValidJobName(to))
        return false;
    Registry::Transaction transaction(m_registry);
    if (!transaction.isActive())
        return false;
    // The new key's sJobName must equal its name; a failure of either step fails the whole rename,
    // leaving the job under its old name.
    if (!m_registry.renameKey(keyOf(from), keyOf(to))
        || !m_registry.writeValue(keyOf(to), jobNameValue, to)) {
        transaction.fail();
        return false;
    }
    return transaction.commit();
}

JobValues JobStore::values(const QString &job)
{
    if (!isValidJobName(job))
        return JobValues();
    return JobValues(m_registry.values(keyOf(job)));
}

std::optional<JobStore::Snapshot> JobStore::readAll(const QStringList &names, const QStringList &stems)
{
    // Any read failure during listJobs or subKeyValues raises this counter; a changed count
    // discards the whole snapshot.
    const quint64 failures = m_registry.failureCount();
    Snapshot snapshot;
    snapshot.jobs = listJobs();
    // One look at the store for every job, however many there are.
    for (auto &[key, values] : m_registry.subKeyValues(storeKey, names, stems))
        snapshot.byKey.insert(key.toUpper(), JobValues(std::move(values)));
    if (m_registry.failureCount() != failures)
        return std::nullopt;
    return snapshot;
}

bool JobStore::replaceJob(const QString &job, const QList<Registry::Value> &values)
{
    if (!isValidJobName(job))
        return false;
    return m_registry.replaceKey(keyOf(job), values);
}

bool JobStore::eraseAllJobs()
{
    Transaction transaction(*this);
    if (!transaction.isActive())
        return false;
    // Unlike listJobs, subKeys gives every key; these names come from the store itself, so keyOf
    // is used without isValidJobName.
    for (const QString &key : m_registry.subKeys(storeKey)) {
        if (!m_registry.deleteKey(keyOf(key))) {
            transaction.fail();
            return false;
        }
    }
    return transaction.commit();
}
