// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "interchange/crontabimport.h"

#include "interchange/crontab.h"
#include "interchange/crontabtext.h"
#include "store/jobstore.h"
#include "store/settings.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace CrontabImport {

namespace {

// Runs "crontab -l" and returns its output; on failure `why` is the start error, the program's
// standard error, or a fixed text when that is empty.
std::optional<QString> userCrontab(QString *why)
{
    QProcess crontab;
    crontab.start(u"crontab"_s, {u"-l"_s});
    if (!crontab.waitForStarted()) {
        *why = crontab.errorString();
        return std::nullopt;
    }
    // Nothing is sent; closing the channel lets the program see the end of its input.
    crontab.closeWriteChannel();
    // Waits at most 30 seconds; a timeout, a crash or a non-zero exit all fail.
    if (!crontab.waitForFinished(30000) || crontab.exitStatus() != QProcess::NormalExit
        || crontab.exitCode() != 0) {
        *why = QString::fromLocal8Bit(crontab.readAllStandardError()).trimmed();
        if (why->isEmpty())
            *why = u"crontab -l failed"_s;
        return std::nullopt;
    }
    return QString::fromLocal8Bit(crontab.readAllStandardOutput());
}

std::optional<QString> readFile(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// A name no job has yet, nor one made before it in this import.
QString freeName(JobStore &store, const QString &wanted, QSet<QString> &taken)
{
    QString base = wanted;
    // A "\" would name a nested key.
    base.replace(u'\\', u'/');
    QString name = base;
    // Names are compared case-insensitively within this import through the upper-cased set;
    // numbering starts at 2, so a second "cron 3: ls" becomes "cron 3: ls (2)".
    for (int n = 2; taken.contains(name.toUpper()) || store.jobExists(name); ++n)
        name = base + u" ("_s + QString::number(n) + u')';
    taken.insert(name.toUpper());
    return name;
}

void show(QTextStream &out, const Crontab::MappedJob &job)
{
    out << job.name << u"  <-  line "_s << job.line << u": "_s << job.text.trimmed() << u'\n';
    for (const auto &[name, data] : job.values) {
        // sJobName is skipped because the name already heads the entry.
        if (name != u"sJobName"_s)
            out << u"    "_s << name << u" = "_s << data << u'\n';
    }
    for (const QString &note : job.notes)
        out << u"    note: "_s << note << u'\n';
}

} // namespace

int run(const QStringList &arguments, JobStore &store, Settings &settings, const Io &io)
{
    bool dryRun = false;
    QStringList files;
    // "-" alone is a file meaning standard input; any other word starting with "-" except
    // --dry-run is a usage error.
    for (const QString &a : arguments) {
        if (a == u"--dry-run"_s)
            dryRun = true;
        else if (a.startsWith(u"--"_s) || (a.startsWith(u'-') && a != u"-"_s))
            return io.err << CrontabText::usage() << u'\n', usageError;
        else
            files << a;
    }
    if (files.size() > 1)
        return io.err << CrontabText::usage() << u'\n', usageError;

    QString why;
    std::optional<QString> text;
    QString what;
    if (files.isEmpty()) {
        what = u"crontab -l"_s;
        // Io may supply its own source for crontab -l; otherwise the real command runs.
        text = io.userCrontab ? io.userCrontab(&why) : userCrontab(&why);
    } else if (files[0] == u"-"_s) {
        what = u"standard input"_s;
        text = io.standardInput(&why);
    } else {
        what = files[0];
        text = readFile(files[0], &why);
    }
    if (!text) {
        io.err << CrontabText::cannotRead(what, why) << u'\n';
        return failed;
    }

    Crontab::Options options;
    // A non-blank SMTP server setting turns each MAILTO into an end notification.
    options.smtpMail = !settings.text(settings::SMTPServer).trimmed().isEmpty();
    Crontab::Mapping mapping = Crontab::map(*text, options);

    QSet<QString> taken;
    for (Crontab::MappedJob &job : mapping.jobs) {
        job.name = freeName(store, job.name, taken);
        // values[0] is sJobName, since map() writes it first, so the stored name follows the
        // renaming.
        job.values[0].second = job.name;
    }
    for (const Crontab::MappedJob &job : std::as_const(mapping.jobs))
        show(io.out, job);
    for (const Crontab::Refusal &r : std::as_const(mapping.refused))
        io.err << CrontabText::refusedLine(r.line, r.text.trimmed(), r.reason) << u'\n';

    const int count = int(mapping.jobs.size());
    // Reached for a crontab holding only comments, blank lines and variables.
    if (mapping.jobs.isEmpty() && mapping.refused.isEmpty()) {
        io.out << CrontabText::nothingToImport() << u'\n';
        return ok;
    }
    // A dry run writes nothing and reports the count even when it is zero.
    if (dryRun) {
        io.out << CrontabText::wouldMake(count) << u'\n';
    } else if (count > 0) {
        // Every job or none.
        JobStore::Transaction transaction(store);
        bool written = transaction.isActive();
        // Once a write fails, `written` stays false, later jobs are not written, and commit is not
        // called.
        for (const Crontab::MappedJob &job : std::as_const(mapping.jobs))
            written = written && store.replaceJob(job.name, job.values);
        if (!written || !transaction.commit()) {
            io.err << CrontabText::nothingWritten() << u'\n';
            return failed;
        }
        io.out << CrontabText::made(count) << u'\n';
    }
    // When every line was refused nothing is written and the result is someRefused.
    return mapping.refused.isEmpty() ? ok : someRefused;
}

} // namespace CrontabImport
