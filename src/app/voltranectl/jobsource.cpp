// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "jobsource.h"

#include "commands.h"
#include "control/busaddress.h"
#include "control/schedulerview.h"

#include <QDBusArgument>

using namespace Qt::StringLiterals;

namespace JobSource {

namespace {

VariantMapList maps(const QDBusMessage &reply)
{
    VariantMapList list;
    if (!reply.arguments().isEmpty())
        reply.arguments().first().value<QDBusArgument>() >> list;
    return list;
}

} // namespace

int replyFailure(Context &context, const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name.startsWith(BusAddress::errorPrefix))
        return context.fail(Failed, name.mid(BusAddress::errorPrefix.size()), reply.errorMessage());
    // The name vanished between the look and the call, or no one answered.
    if (name == u"org.freedesktop.DBus.Error.ServiceUnknown"_s
        || name == u"org.freedesktop.DBus.Error.NameHasNoOwner"_s)
        return context.noScheduler();
    return context.fail(Failed, u"BusError"_s, reply.errorMessage());
}

std::optional<Jobs> jobs(Context &context, int *status)
{
    Jobs result;
    if (context.bus().isRunning()) {
        const QDBusMessage reply = context.bus().call(u"ListJobs"_s);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *status = replyFailure(context, reply);
            return std::nullopt;
        }
        for (const QVariantMap &map : maps(reply))
            result.jobs.append(JobInfo::fromMap(map));
        return result;
    }
    result.fromFiles = true;
    if (SchedulerView *view = context.files())
        result.jobs = view->jobs();
    return result;
}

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
    if (SchedulerView *view = context.files())
        result.starts = view->nextStarts(count);
    return result;
}

QJsonObject toJson(const QVariantMap &map)
{
    static const QStringList times = {u"next_start"_s, u"last_start"_s, u"last_end"_s, u"at"_s,
        u"start"_s, u"end"_s, u"due"_s};
    QJsonObject object = QJsonObject::fromVariantMap(map);
    for (const QString &name : times)
        if (object.contains(name) && object.value(name).toString().isEmpty())
            object.insert(name, QJsonValue::Null);
    return object;
}

QString sourceName(bool fromFiles) { return fromFiles ? u"files"_s : u"scheduler"_s; }

QString filesNote()
{
    return u"No scheduler runs for this registry: next starts computed from the files.\n"_s;
}

} // namespace JobSource
