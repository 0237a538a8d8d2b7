// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "control/jobinfo.h"

#include <QDBusMessage>
#include <QJsonObject>
#include <QList>

#include <optional>

class Context;

// The jobs and starts from the running scheduler, else from the files.
namespace JobSource {

struct Jobs
{
    QList<JobInfo> jobs;
    bool fromFiles = false;
    // Why the last runs are the jobs' stored values rather than the run history's.
    QString historyProblem;
};
struct Starts
{
    QList<StartInfo> starts;
    bool fromFiles = false;
};

// Nothing when the scheduler answered with an error (said on standard error).
std::optional<Jobs> jobs(Context &context, int *status);
std::optional<Starts> nextStarts(Context &context, int count, int *status);

struct Runs
{
    VariantMapList runs;
    bool fromFiles = false;
};
// The job's runs newest first (every job's for an empty name); `limit` 0: all.
std::optional<Runs> history(Context &context, const QString &job, int limit, int *status);
// The captured output of one run.
std::optional<QByteArray> output(Context &context, qint64 run, int *status);

// "scheduler" or "files", for the JSON documents.
QString sourceName(bool fromFiles);
// The human output's note when the files were read.
QString filesNote(const QString &registryPath);

// A map of the wire as JSON: an empty time is null.
QJsonObject toJson(const QVariantMap &map);

// A failed reply as the command's result: its message, status 1, or 3 when the scheduler
// went away.
int replyFailure(Context &context, const QDBusMessage &reply);

} // namespace JobSource
