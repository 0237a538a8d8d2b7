// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Reads a job list file or a registry export without writing anything and finds what
// would go wrong with its jobs: value names no part reads, values out of their range or of
// the wrong kind, dates that do not exist, and jobs whose schedule never starts them.
class JobFileCheck
{
public:
    struct Problem
    {
        int line = 0;  // 1-based; 0 for the file as a whole
        QString job;   // empty for the file
        QString value; // the value's name, when one is at fault
        QString message;
    };
    enum class Format { Unknown, JobList, RegistryExport };

    // `now`: where "never starts" looks from (a year ahead).
    explicit JobFileCheck(const QDateTime &now = QDateTime::currentDateTime()) : m_now(now) {}

    // The bytes of a file; false when the file itself cannot be read as either format.
    void check(const QByteArray &data);

    Format format() const { return m_format; }
    int jobCount() const { return m_jobs; }
    const QList<Problem> &problems() const { return m_problems; }

private:
    struct Value
    {
        QString name;
        QString data;
        int line = 0;
    };
    struct Job
    {
        QString name;
        int line = 0;
        QList<Value> values;
    };
    void readJobList(const QStringList &lines);
    void readExport(const QStringList &lines);
    void checkJob(const Job &job);
    void add(int line, const QString &job, const QString &value, const QString &message);

    QDateTime m_now;
    Format m_format = Format::Unknown;
    int m_jobs = 0;
    QList<Problem> m_problems;
};
