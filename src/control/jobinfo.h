// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDBusArgument>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// One job as a client sees it: what the job list shows and when it starts next. Travels on
// the bus as one struct per job, its fields in the order below (a list of a thousand jobs
// costs a fraction of what a map per job costs to send and to read); times are ISO 8601
// texts with the local offset, empty for none. toMap() names the fields as the JSON output
// does.
struct JobInfo
{
    QString key;      // the job's key in the registry
    QString name;     // its sJobName
    int type = 0;     // iJobType
    QString status;   // as the list shows it: waiting, hold, demand, active, complete
    QString schedule; // the schedule text of the list
    QDateTime nextStart;
    QDateTime lastStart;
    QDateTime lastEnd;
    // The run history's word for the last run (succeeded, failed, terminated, could not
    // start, prestart refused, interrupted, running); empty before the first run.
    QString lastResult;
    qint64 lastRun = 0;       // the history's id of the last run; 0 for none
    int lastExitCode = -1;    // its exit code (128 + a signal); -1 for none
    bool held = false;
    bool secure = false;
    bool onDemand = false;

    QVariantMap toMap() const;
};

// (ssissssssxibbb): key, name, type, status, schedule, next_start, last_start, last_end,
// last_result, last_run, last_exit_code, held, secure, on_demand.
QDBusArgument &operator<<(QDBusArgument &argument, const JobInfo &job);
const QDBusArgument &operator>>(const QDBusArgument &argument, JobInfo &job);
using JobInfoList = QList<JobInfo>;

// One coming start of a job: by its schedule, or the catch-up of a missed start still to
// be made (cause as the run history words it: "schedule", "catch-up").
struct StartInfo
{
    QString name;
    QString key;
    QDateTime at;
    QString cause;

    bool isCatchUp() const;

    QVariantMap toMap() const;
    static StartInfo fromMap(const QVariantMap &map);
};

namespace WireTime {
// ISO 8601 with the offset of the moment; empty for an invalid time.
QString format(const QDateTime &time);
QDateTime parse(const QString &text);
} // namespace WireTime

struct RunRecord;

// One run of the history, as a map of the same kind: id, key, job, type, cause, cause_job,
// due, start, end, duration_ms, result, detail, exit_code, signal, mail, output_bytes.
QVariantMap runToMap(const RunRecord &run);

using VariantMapList = QList<QVariantMap>;

// Makes the types above known to QtDBus; before the first call or reply that carries them.
void registerWireTypes();
