// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"
#include "jobsource.h"
#include "timetext.h"

#include "history/historytext.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

// Flags may come in any order and repeat; any other argument is a usage error. The jobs come from
// JobSource::jobs, which fills `status` only when it gives nothing back, and that status is then
// the command's result.
int Commands::list(Context &context, const QStringList &arguments)
{
    bool all = false;
    bool names = false;
    for (const QString &arg : arguments) {
        if (arg == u"--all"_s)
            all = true;
        else if (arg == u"--names"_s)
            names = true;
        else
            return context.usage(u"list: unexpected argument: "_s + arg);
    }
    int status = Done;
    const auto source = JobSource::jobs(context, &status);
    if (!source)
        return status;
    // For shell completion: every job's name, one a line.
    if (names) {
        QString text;
        for (const JobInfo &job : source->jobs)
            text += job.name + u'\n';
        context.print(text);
        return Done;
    }

    // Jobs that start by their schedule, soonest first; on-demand and held jobs last.
    QList<JobInfo> shown;
    QList<JobInfo> resting;
    // On-demand and held jobs are set aside unsorted, in the order the source gave them.
    for (const JobInfo &job : source->jobs)
        (job.onDemand || job.held ? resting : shown).append(job);
    // A job with a next start sorts before one without, whatever its time; among those with one,
    // the earlier start comes first. The stable sort keeps equal entries in their source order.
    std::stable_sort(shown.begin(), shown.end(), [](const JobInfo &a, const JobInfo &b) {
        if (a.nextStart.isValid() != b.nextStart.isValid())
            return a.nextStart.isValid();
        return a.nextStart < b.nextStart;
    });
    // `hidden` is taken before the resting jobs are appended. With --all nothing is hidden, and
    // the resting jobs follow the sorted ones.
    const qsizetype hidden = all ? 0 : resting.size();
    if (all)
        shown += resting;

    if (context.json()) {
        QJsonArray jobs;
        for (const JobInfo &job : std::as_const(shown))
            jobs.append(JobSource::toJson(job.toMap()));
        QJsonObject document{{u"source"_s, JobSource::sourceName(source->fromFiles)},
            {u"registry"_s, context.registryPath()}, {u"jobs"_s, jobs}};
        // The key is present only when the last runs came from the jobs' stored values.
        if (!source->historyProblem.isEmpty())
            document.insert(u"history_problem"_s, source->historyProblem);
        context.printJson(document);
        return Done;
    }
    // One `now` for every row, so all relative times are measured from the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    QList<QStringList> rows{{u"NEXT"_s, u"LEFT"_s, u"LAST"_s, u"RESULT"_s, u"JOB"_s, u"SCHEDULE"_s}};
    for (const JobInfo &job : std::as_const(shown)) {
        QString last = TimeText::when(job.lastStart);
        if (job.lastStart.isValid())
            last += u" ("_s + TimeText::relative(job.lastStart, now) + u')';
        QString left = TimeText::relative(job.nextStart, now);
        // Without a next start, LEFT says why. A job that is both on demand and held shows "on
        // demand", because that test comes first.
        if (!job.nextStart.isValid())
            left = job.onDemand ? u"on demand"_s : job.held ? u"held"_s : u"-"_s;
        // A job whose status is "active" shows "running" whatever its last result was; no recorded
        // result shows "-".
        rows.append({TimeText::when(job.nextStart), left, last,
            job.status == u"active"_s ? u"running"_s
                                      : (job.lastResult.isEmpty() ? u"-"_s : job.lastResult),
            job.name, job.schedule});
    }
    QString text = TimeText::table(rows);
    // For example, 3 shown and 2 hidden gives "3 jobs listed; 2 on demand or held (--all shows
    // them)."; 1 shown and none hidden gives "1 job listed.".
    text += u"\n"_s + QString::number(shown.size()) + (shown.size() == 1 ? u" job listed"_s : u" jobs listed"_s);
    if (hidden > 0)
        text += u"; "_s + QString::number(hidden) + u" on demand or held (--all shows them)"_s;
    text += u".\n"_s;
    if (source->fromFiles)
        text += JobSource::filesNote(context.registryPath());
    if (!source->historyProblem.isEmpty())
        text += HistoryText::unavailable(source->historyProblem) + u'\n';
    context.print(text);
    return Done;
}
