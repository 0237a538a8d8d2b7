// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"
#include "jobsource.h"
#include "timetext.h"

#include "control/jobinfo.h"

#include <optional>

using namespace Qt::StringLiterals;

int Commands::status(Context &context, const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return context.usage(u"status: unexpected argument: "_s + arguments.first());
    BusClient &bus = context.bus();
    // The properties are read only when the scheduler runs. An empty map either way is treated as
    // no scheduler: it still prints a JSON or text answer and returns NoScheduler.
    const QVariantMap properties = bus.isRunning() ? bus.properties() : QVariantMap();
    if (properties.isEmpty()) {
        if (context.json())
            context.printJson({{u"running"_s, false}, {u"registry"_s, context.registryPath()},
                {u"bus_name"_s, bus.service()}});
        else
            context.print(u"No scheduler runs for the registry "_s + context.registryPath() + u".\n"_s);
        return NoScheduler;
    }
    const QString program = properties.value(u"Program"_s).toString();
    const qint64 pid = properties.value(u"Pid"_s).toLongLong();
    const QDateTime since = WireTime::parse(properties.value(u"Since"_s).toString());
    const int today = properties.value(u"JobsToday"_s).toInt();
    const bool suspended = properties.value(u"Suspended"_s).toBool();
    const QDateTime next = WireTime::parse(properties.value(u"NextStart"_s).toString());
    // Whether that start is a catch-up of a missed start, and of which job.
    std::optional<StartInfo> first;
    // A second query asks for one upcoming start; its status is ignored, so a failure only leaves
    // `first` empty.
    if (next.isValid()) {
        int ignored = Done;
        // The start is used only when its time equals NextStart. If the two answers disagree, no
        // cause or job is shown.
        if (const auto source = JobSource::nextStarts(context, 1, &ignored); source && !source->starts.isEmpty()
            && source->starts.first().at == next)
            first = source->starts.first();
    }
    const bool catchUp = first && first->isCatchUp();
    if (context.json()) {
        // "since" is echoed as the string received rather than re-formatted from the parsed time.
        context.printJson({{u"running"_s, true}, {u"program"_s, program}, {u"pid"_s, pid},
            {u"since"_s, properties.value(u"Since"_s).toString()},
            {u"registry"_s, properties.value(u"Registry"_s).toString()},
            {u"bus_name"_s, bus.service()}, {u"version"_s, properties.value(u"Version"_s).toString()},
            {u"jobs_today"_s, today}, {u"suspended"_s, suspended},
            {u"next_start"_s, next.isValid() ? QJsonValue(WireTime::format(next)) : QJsonValue()},
            {u"next_start_cause"_s, first ? QJsonValue(first->cause) : QJsonValue()},
            {u"next_start_job"_s, first ? QJsonValue(first->name) : QJsonValue()}});
        return Done;
    }
    const QDateTime now = QDateTime::currentDateTime();
    QString text = program + u" (pid "_s + QString::number(pid) + u") runs the jobs of "_s
        + properties.value(u"Registry"_s).toString() + u"\n"_s;
    text += u"     Since: "_s + TimeText::when(since) + u" ("_s + TimeText::relative(since, now) + u")\n"_s;
    text += u"Jobs today: "_s + QString::number(today) + u'\n';
    text += u"Next start: "_s
        + (next.isValid() ? TimeText::when(next) + u" ("_s + TimeText::relative(next, now) + u')' : u"none"_s)
        + (catchUp ? u", the catch-up of "_s + first->name + u"'s missed start"_s : QString()) + u'\n';
    text += u" Suspended: "_s + (suspended ? u"yes, no job starts"_s : u"no"_s) + u'\n';
    context.print(text);
    return Done;
}
