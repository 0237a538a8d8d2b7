// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "jobsource.h"

#include "commands.h"
#include "control/busaddress.h"
#include "control/controltext.h"
#include "control/schedulerview.h"
#include "history/historyfile.h"

#include <QDBusArgument>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace JobSource {

namespace {

// Decodes the first reply argument as a list of maps; a reply without arguments gives an empty
// list.
VariantMapList maps(const QDBusMessage &reply)
{
    VariantMapList list;
    if (!reply.arguments().isEmpty())
        reply.arguments().first().value<QDBusArgument>() >> list;
    return list;
}

} // namespace

// Turns an error reply into an exit status and a message. For names under the scheduler's own
// error prefix, the rest of the name becomes the JSON code, so the scheduler's codes reach scripts
// unchanged.
int replyFailure(Context &context, const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name.startsWith(BusAddress::errorPrefix))
        return context.fail(Failed, name.mid(BusAddress::errorPrefix.size()), reply.errorMessage());
    // The name vanished between the look and the call, or no one answered.
    if (name == u"org.freedesktop.DBus.Error.ServiceUnknown"_s
        || name == u"org.freedesktop.DBus.Error.NameHasNoOwner"_s)
        return context.noScheduler();
    // Any other bus error is a plain failure with the code BusError.
    return context.fail(Failed, u"BusError"_s, reply.errorMessage());
}

// Like nextStarts, history and output, this asks the running scheduler when there is one and the
// registry files otherwise. A failed bus call does not fall back to the files.
std::optional<Jobs> jobs(Context &context, int *status)
{
    Jobs result;
    if (context.bus().isRunning()) {
        const QDBusMessage reply = context.bus().call(u"ListJobs"_s);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *status = replyFailure(context, reply);
            return std::nullopt;
        }
        if (!reply.arguments().isEmpty())
            reply.arguments().first().value<QDBusArgument>() >> result.jobs;
        // This is a second round trip. If it fails, properties() is empty and the history problem
        // reads as none.
        result.historyProblem = context.bus().properties().value(u"HistoryProblem"_s).toString();
        return result;
    }
    // fromFiles lets callers say where the answer came from, through sourceName.
    result.fromFiles = true;
    const auto view = context.files(status);
    if (!view)
        return std::nullopt;
    // A null view means there is no registry file, which gives an empty job list and success
    // rather than an error.
    if (*view) {
        result.jobs = (*view)->jobs();
        result.historyProblem = (*view)->historyProblem();
    }
    return result;
}

// count goes unchanged to the scheduler's NextStarts or to the view.
std::optional<Starts> nextStarts(Context &context, int count, int *status)
{
    Starts result;
    if (context.bus().isRunning()) {
        const QDBusMessage reply = context.bus().call(u"NextStarts"_s, {count});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *status = replyFailure(context, reply);
            return std::nullopt;
        }
        for (const QVariantMap &map : maps(reply))
            result.starts.append(StartInfo::fromMap(map));
        return result;
    }
    result.fromFiles = true;
    const auto view = context.files(status);
    if (!view)
        return std::nullopt;
    if (*view)
        result.starts = (*view)->nextStarts(count);
    return result;
}

// Turns the bus's markers for "none" into JSON null: empty time strings, negative counts, and a
// zero last_run or signal. For example, {"exit_code": -1, "signal": 0, "start": ""} gives three
// nulls, while an exit_code of 0 stays 0.
QJsonObject toJson(const QVariantMap &map)
{
    static const QStringList times = {u"next_start"_s, u"last_start"_s, u"last_end"_s, u"at"_s,
        u"start"_s, u"end"_s, u"due"_s};
    // Numbers that stand for "none" on the bus.
    static const QStringList counts = {u"last_exit_code"_s, u"exit_code"_s, u"duration_ms"_s, u"output_bytes"_s};
    QJsonObject object = QJsonObject::fromVariantMap(map);
    for (const QString &name : times)
        if (object.contains(name) && object.value(name).toString().isEmpty())
            object.insert(name, QJsonValue::Null);
    for (const QString &name : counts)
        if (object.contains(name) && object.value(name).toInteger() < 0)
            object.insert(name, QJsonValue::Null);
    for (const QString &name : {u"last_run"_s, u"signal"_s})
        if (object.contains(name) && object.value(name).toInteger() == 0)
            object.insert(name, QJsonValue::Null);
    return object;
}

// Without a scheduler the history file is read directly, under the key the registry gives the job.
std::optional<Runs> history(Context &context, const QString &job, int limit, int *status)
{
    Runs result;
    if (context.bus().isRunning()) {
        const QDBusMessage reply = context.bus().call(u"History"_s, {job, limit});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *status = replyFailure(context, reply);
            return std::nullopt;
        }
        result.runs = maps(reply);
        return result;
    }
    result.fromFiles = true;
    const auto files = context.files(status);
    if (!files)
        return std::nullopt;
    SchedulerView *view = *files;
    std::optional<QString> key;
    // Note the assignment inside the condition: for a job the registry knows, key gets its stored
    // key here. Otherwise the name itself is used.
    if (!job.isEmpty() && (!view || !(key = view->keyOf(job)))) {
        // A removed job keeps its runs under its old key, which is its name.
        key = job;
    }
    const QString path = context.historyPath();
    // With no history file yet, an unknown job is still an error, while a known job or no job at
    // all gives an empty list and success.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        if (!job.isEmpty() && (!view || !view->keyOf(job))) {
            *status = context.fail(Failed, u"NoSuchJob"_s, ControlText::noSuchJob(job));
            return std::nullopt;
        }
        return result;
    }
    HistoryFile file(path, HistoryFile::Access::Read, BusAddress::canonicalPath(context.registryPath()));
    if (!file.isUsable()) {
        *status = context.fail(Failed, u"NoHistory"_s, ControlText::historyUnreadable(path, file.problem()));
        return std::nullopt;
    }
    // When no job was given, the key is an empty string. std::max keeps the limit from going below
    // 0, which stands for all runs.
    const QList<RunRecord> runs = file.runs(key.value_or(QString()), std::max(limit, 0));
    // A removed job with recorded runs still shows them. Only a name that matches no current job
    // and no recorded run is NoSuchJob.
    if (runs.isEmpty() && !job.isEmpty() && (!view || !view->keyOf(job))) {
        *status = context.fail(Failed, u"NoSuchJob"_s, ControlText::noSuchJob(job));
        return std::nullopt;
    }
    for (const RunRecord &run : runs)
        result.runs.append(runToMap(run));
    return result;
}

std::optional<QByteArray> output(Context &context, qint64 run, int *status)
{
    if (context.bus().isRunning()) {
        const QDBusMessage reply = context.bus().call(u"Output"_s, {run});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *status = replyFailure(context, reply);
            return std::nullopt;
        }
        return reply.arguments().value(0).toByteArray();
    }
    // Only an unreadable registry stops here; a missing registry file gives a null view, and the
    // lookup goes on.
    if (!context.files(status))
        return std::nullopt;
    const QString path = context.historyPath();
    HistoryFile file(path, HistoryFile::Access::Read, BusAddress::canonicalPath(context.registryPath()));
    // An unusable history file and an unknown run id both report NoSuchRun.
    const auto record = file.isUsable() ? file.run(run) : std::nullopt;
    if (!record) {
        *status = context.fail(Failed, u"NoSuchRun"_s, ControlText::noSuchRun(run));
        return std::nullopt;
    }
    const std::optional<QByteArray> data = HistoryFile::readOutput(path, *record);
    // A recorded run whose output cannot be read is NoOutput. The empty optional is returned with
    // status already set.
    if (!data)
        *status = context.fail(Failed, u"NoOutput"_s, ControlText::noOutput(run));
    return data;
}

QString sourceName(bool fromFiles) { return fromFiles ? u"files"_s : u"scheduler"_s; }

// Gives the note printed above answers computed from the files; the text depends only on whether
// the registry file exists.
QString filesNote(const QString &registryPath)
{
    // A mistyped --registry must not pass for a registry without jobs.
    if (!QFileInfo::exists(registryPath))
        return u"No scheduler runs for this registry, and the registry file "_s + registryPath
            + u" does not exist.\n"_s;
    return u"No scheduler runs for this registry: next starts computed from the files.\n"_s;
}

} // namespace JobSource
