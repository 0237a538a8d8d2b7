// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"
#include "jobsource.h"
#include "timetext.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

// The count defaults to 10. A single argument must parse as a whole number from 1 to 100000, so
// "ten", "0" or "1.5" are usage errors.
int Commands::next(Context &context, const QStringList &arguments)
{
    int count = 10;
    if (arguments.size() > 1)
        return context.usage(u"next: too many arguments"_s);
    if (!arguments.isEmpty()) {
        bool ok = false;
        count = arguments.first().toInt(&ok);
        if (!ok || count < 1 || count > 100000)
            return context.usage(u"next: N must be a number from 1 to 100000: "_s + arguments.first());
    }
    int status = Done;
    const auto source = JobSource::nextStarts(context, count, &status);
    if (!source)
        return status;
    if (context.json()) {
        QJsonArray starts;
        for (const StartInfo &start : source->starts)
            starts.append(JobSource::toJson(start.toMap()));
        context.printJson({{u"source"_s, JobSource::sourceName(source->fromFiles)},
            {u"registry"_s, context.registryPath()}, {u"starts"_s, starts}});
        return Done;
    }
    const QDateTime now = QDateTime::currentDateTime();
    QList<QStringList> rows{{u"NEXT"_s, u"LEFT"_s, u"JOB"_s}};
    // Catch-up starts are marked after the job's name so they are told apart from scheduled ones.
    for (const StartInfo &start : source->starts)
        rows.append({TimeText::when(start.at), TimeText::relative(start.at, now),
            start.isCatchUp() ? start.name + u" (catch-up of a missed start)"_s : start.name});
    // With no starts a sentence is printed instead of a table holding only the header.
    QString text = source->starts.isEmpty() ? u"No job starts by its schedule.\n"_s : TimeText::table(rows);
    if (source->fromFiles)
        text += JobSource::filesNote(context.registryPath());
    context.print(text);
    return Done;
}
