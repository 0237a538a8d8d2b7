// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"
#include "jobsource.h"
#include "timetext.h"

#include "control/jobinfo.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Formats milliseconds in three ranges: 1234 gives "1.2s", 125000 gives "2min 5s", and 3700000 (61
// minutes) gives "1h 1min". A negative value stands for no duration and gives "-".
QString duration(qint64 ms)
{
    if (ms < 0)
        return u"-"_s;
    if (ms < 60000)
        return QString::number(ms / 1000.0, 'f', 1) + u"s"_s;
    const qint64 minutes = ms / 60000;
    return minutes < 60 ? QString::number(minutes) + u"min "_s + QString::number(ms / 1000 % 60) + u"s"_s
                        : QString::number(minutes / 60) + u"h "_s + QString::number(minutes % 60) + u"min"_s;
}

} // namespace

int Commands::history(Context &context, const QStringList &arguments)
{
    QString job;
    int limit = 20;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == u"--limit"_s || arg.startsWith(u"--limit="_s)) {
            // Accepts both "--limit N" and "--limit=N"; mid(8) drops the eight characters of
            // "--limit=". A trailing --limit reads an empty value, which fails the number check
            // and gives the usage text.
            const QString value = arg == u"--limit"_s ? arguments.value(++i) : arg.mid(8);
            bool ok = false;
            limit = value.toInt(&ok);
            // 0 is allowed and passed on as "all runs"; a negative number is a usage error.
            if (!ok || limit < 0)
                return context.usage(u"history: --limit needs a number (0: all runs): "_s + value);
        } else if (arg.startsWith(u"--"_s) || !job.isEmpty()) {
            return context.usage(u"history: unexpected argument: "_s + arg);
        } else {
            job = arg;
        }
    }
    int status = Done;
    // Asks the running scheduler, or reads the files when none runs. On failure the message is
    // already out and status holds the exit status to return.
    const auto source = JobSource::history(context, job, limit, &status);
    if (!source)
        return status;
    // JSON mode prints the document even when no run is recorded, and its source field says
    // whether the scheduler or the files answered.
    if (context.json()) {
        QJsonArray runs;
        for (const QVariantMap &run : source->runs)
            runs.append(JobSource::toJson(run));
        context.printJson({{u"source"_s, JobSource::sourceName(source->fromFiles)}, {u"job"_s, job},
            {u"runs"_s, runs}});
        return Done;
    }
    if (source->runs.isEmpty()) {
        context.print(job.isEmpty() ? u"No run is recorded.\n"_s : u"No run of \""_s + job + u"\" is recorded.\n"_s);
        return Done;
    }
    // Taken once so that every AGO value is measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    QList<QStringList> rows{{u"RUN"_s, u"START"_s, u"AGO"_s, u"TOOK"_s, u"RESULT"_s, u"EXIT"_s, u"CAUSE"_s, u"JOB"_s}};
    for (const QVariantMap &run : source->runs) {
        const QDateTime start = WireTime::parse(run.value(u"start"_s).toString());
        // The EXIT column prefers a signal over the exit code, and a negative exit code means
        // none. So signal 9 shows "signal 9", exit 0 shows "0", and exit -1 with no signal shows
        // "-".
        const int exit = run.value(u"exit_code"_s).toInt();
        const int signal = run.value(u"signal"_s).toInt();
        QString result = run.value(u"result"_s).toString();
        if (const QString detail = run.value(u"detail"_s).toString(); !detail.isEmpty())
            result += u": "_s + detail;
        rows.append({run.value(u"id"_s).toString(), TimeText::when(start), TimeText::relative(start, now),
            duration(run.value(u"duration_ms"_s).toLongLong()), result,
            signal > 0 ? u"signal "_s + QString::number(signal) : exit >= 0 ? QString::number(exit) : u"-"_s,
            run.value(u"cause"_s).toString(), run.value(u"job"_s).toString()});
    }
    context.print(TimeText::table(rows));
    return Done;
}
