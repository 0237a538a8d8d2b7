// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/storedjobs.h"

#include "platform/datetimetext.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// The values read for each job; only these reach StoredJob.
const QStringList valueNames = {u"sJobName"_s, u"iJobType"_s, u"bHold"_s, u"bSecureJob"_s,
    u"iFrequency"_s, u"sFrequency Data"_s, u"iCustomTimeType"_s, u"iCustomTimeHourMin"_s,
    u"iHour"_s, u"iMin"_s, u"iSec"_s, u"sLastStartDate"_s, u"sLastStartTime"_s,
    u"sLastEndDate"_s, u"sLastEndTime"_s, u"bLastStartStatus"_s};
const QStringList valueStems = {u"sFreq"_s, u"sCustomTime"_s};

// The run status as the engine wrote it: the date fixed, the time in the locale's format.
QDateTime storedMoment(const QString &date, const QString &time, const QLocale &locale, const QString &format)
{
    // Either part empty means no stored moment, for example before a job's first start.
    if (date.isEmpty() || time.isEmpty())
        return QDateTime();
    const QDate day = QDate::fromString(date, Qt::ISODate);
    // Tries the locale's long time format first and falls back to ISO. If the date or the time
    // still fails to parse, the result is an invalid moment.
    QTime at = locale.toTime(time, format);
    if (!at.isValid())
        at = QTime::fromString(time, Qt::ISODate);
    if (!day.isValid() || !at.isValid())
        return QDateTime();
    return QDateTime(day, at);
}

} // namespace

StoredJobs::StoredJobs(JobStore &store) : m_store(store) {}

const QList<StoredJob> *StoredJobs::jobs()
{
    const JobStore::ChangeStamp stamp = m_store.changeStamp();
    // A stamp that could not be read proves nothing: read again.
    if (m_stamp && *m_stamp == stamp && stamp.others >= 0)
        return &m_jobs;
    // The stamp is cleared before reading, so a failed read leaves none and the next call reads
    // again.
    m_stamp.reset();
    m_jobs.clear();
    const auto snapshot = m_store.readAll(valueNames, valueStems);
    if (!snapshot)
        return nullptr;
    const QLocale locale = QLocale::system();
    const QString timeFormat = DateTimeText::longTimeFormat();
    m_jobs.reserve(snapshot->jobs.size());
    for (const QString &key : snapshot->jobs) {
        const JobValues values = snapshot->values(key);
        StoredJob job;
        job.name = values.text(u"sJobName"_s);
        if (job.name.isEmpty())
            continue;
        job.key = key;
        job.upperKey = key.toUpper();
        job.type = values.integer(u"iJobType"_s, 0);
        job.held = values.boolean(u"bHold"_s, false);
        job.secure = values.boolean(u"bSecureJob"_s, false);
        // An iCustomTimeType of -1 marks a job started only on demand.
        job.onDemand = values.integer(u"iCustomTimeType"_s, 0) == -1;
        job.schedule = Schedule::fromValues(values.values());
        job.scheduleText = scheduleText(job.schedule);
        job.lastStart = storedMoment(values.text(u"sLastStartDate"_s), values.text(u"sLastStartTime"_s), locale, timeFormat);
        job.lastEnd = storedMoment(values.text(u"sLastEndDate"_s), values.text(u"sLastEndTime"_s), locale, timeFormat);
        // lastSucceeded is set only once an end date is stored. A missing bLastStartStatus then
        // counts as success.
        if (!values.text(u"sLastEndDate"_s).isEmpty())
            job.lastSucceeded = values.boolean(u"bLastStartStatus"_s, true);
        m_jobs.append(std::move(job));
    }
    // The stamp was taken before the read, so a write during the read leaves the stored stamp
    // stale and the next call reads again.
    m_stamp = stamp;
    return &m_jobs;
}

std::optional<QString> StoredJobs::keyOf(const QString &name)
{
    // A job's key is its name, as a rule: a request right after the engine wrote a start's
    // status finds it by two looks rather than by reading every job again.
    if (!m_stamp || *m_stamp != m_store.changeStamp()) {
        for (const QString &key : m_store.listJobs()) {
            if (key.compare(name, Qt::CaseInsensitive) == 0
                && m_store.readString(key, u"sJobName"_s).compare(name, Qt::CaseInsensitive) == 0)
                return key;
        }
    }
    const QList<StoredJob> *all = jobs();
    if (!all)
        return std::nullopt;
    // Names win over keys. With job "A" named "B" and job "B" named "C", keyOf("B") returns "A".
    for (const StoredJob &job : *all)
        if (job.name.compare(name, Qt::CaseInsensitive) == 0)
            return job.key;
    for (const StoredJob &job : *all)
        if (job.key.compare(name, Qt::CaseInsensitive) == 0)
            return job.key;
    return std::nullopt;
}
