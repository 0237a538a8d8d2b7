// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"
#include "jobsource.h"

#include "control/controltext.h"

#include <cstdio>

using namespace Qt::StringLiterals;

// The run id is given as "--run N" or "--run=N". When "--run" is the last argument,
// arguments.value(++i) gives an empty string, which fails toLongLong and becomes a usage error.
int Commands::output(Context &context, const QStringList &arguments)
{
    QString job;
    std::optional<qint64> wanted;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == u"--run"_s || arg.startsWith(u"--run="_s)) {
            const QString value = arg == u"--run"_s ? arguments.value(++i) : arg.mid(6);
            bool ok = false;
            wanted = value.toLongLong(&ok);
            if (!ok || *wanted <= 0)
                return context.usage(u"output: --run needs a run id: "_s + value);
        } else if (arg.startsWith(u"--"_s) || !job.isEmpty()) {
            return context.usage(u"output: unexpected argument: "_s + arg);
        } else {
            job = arg;
        }
    }
    if (job.isEmpty())
        return context.usage(u"output: give a job name (quote a name with blanks)"_s);
    int status = Done;
    // The job's runs name the one asked for; the newest when none is.
    const auto runs = JobSource::history(context, job, wanted ? 0 : 1, &status);
    if (!runs)
        return status;
    std::optional<qint64> run;
    for (const QVariantMap &map : runs->runs)
        if (!wanted || map.value(u"id"_s).toLongLong() == *wanted) {
            run = map.value(u"id"_s).toLongLong();
            break;
        }
    if (!run) {
        if (wanted)
            return context.fail(Failed, u"NoSuchRun"_s, ControlText::noSuchRun(*wanted) + u" of \""_s + job + u'"');
        return context.fail(Failed, u"NoSuchRun"_s, u"no run of \""_s + job + u"\" is recorded"_s);
    }
    const auto bytes = JobSource::output(context, *run, &status);
    if (!bytes)
        return status;
    // JSON carries the output decoded as UTF-8. Plain output writes the captured bytes to standard
    // output unchanged.
    if (context.json()) {
        context.printJson({{u"job"_s, job}, {u"run"_s, *run}, {u"bytes"_s, bytes->size()},
            {u"output"_s, QString::fromUtf8(*bytes)}});
        return Done;
    }
    std::fwrite(bytes->constData(), 1, size_t(bytes->size()), stdout);
    return Done;
}
