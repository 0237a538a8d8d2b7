// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"

#include "control/jobfilecheck.h"

#include <QFile>
#include <QJsonArray>

using namespace Qt::StringLiterals;

int Commands::check(Context &context, const QStringList &arguments)
{
    // Exactly one argument is accepted; none, or two, gives the usage text and status 2.
    if (arguments.size() != 1)
        return context.usage(u"check: give one file"_s);
    const QString path = arguments.first();
    QFile file(path);
    // An unreadable file fails with status 1 and the code CannotRead before any check is made.
    if (!file.open(QIODevice::ReadOnly))
        return context.fail(Failed, u"CannotRead"_s, path + u": "_s + file.errorString());
    JobFileCheck check;
    check.check(file.readAll());
    const auto &problems = check.problems();
    // In JSON mode each problem becomes one object, and the document always carries the file, its
    // format and the job count.
    if (context.json()) {
        QJsonArray list;
        for (const JobFileCheck::Problem &p : problems)
            list.append(QJsonObject{{u"line"_s, p.line}, {u"job"_s, p.job}, {u"value"_s, p.value},
                {u"message"_s, p.message}});
        const QString format = check.format() == JobFileCheck::Format::JobList ? u"job list"_s
            : check.format() == JobFileCheck::Format::RegistryExport         ? u"registry export"_s
                                                                             : u"unknown"_s;
        context.printJson({{u"file"_s, path}, {u"format"_s, format}, {u"jobs"_s, check.jobCount()},
            {u"problems"_s, list}});
        // The exit status tells the result in both modes: 0 only when there is no problem, 1
        // otherwise.
        return problems.isEmpty() ? Done : Failed;
    }
    QString text;
    // Each problem becomes one line, such as "jobs.txt:12: job "backup": " followed by the value
    // and the message. The job and value parts are left out when they are empty.
    for (const JobFileCheck::Problem &p : problems) {
        text += path + u':' + QString::number(p.line) + u": "_s;
        if (!p.job.isEmpty())
            text += u"job \""_s + p.job + u"\": "_s;
        if (!p.value.isEmpty())
            text += p.value + u": "_s;
        text += p.message + u'\n';
    }
    // With no problems the whole text is one summary line, e.g. "jobs.txt: 1 job, no problems
    // found."; any other count, 0 included, uses "jobs".
    if (problems.isEmpty())
        text = path + u": "_s + QString::number(check.jobCount())
            + (check.jobCount() == 1 ? u" job, no problems found.\n"_s : u" jobs, no problems found.\n"_s);
    context.print(text);
    return problems.isEmpty() ? Done : Failed;
}
