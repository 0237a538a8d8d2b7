// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/runnotices.h"

#include "engine/noticetext.h"
#include "log/activitylog.h"
#include "log/logcategories.h"
#include "platform/clock.h"
#include "platform/desktopnotifier.h"
#include "store/jobstore.h"
#include "store/settings.h"

#include <QStringList>

using namespace Qt::StringLiterals;

// The job-level switch that jobWanted reads. A job without the value gets jobDefault, so its
// notices stay on.
const QString RunNotices::jobValue = u"bDesktopNotify"_s;

namespace {

// A batch of missed starts has a notice of its own, beside the jobs' ones.
const QString missedTag = u"\x01missed"_s;
// A job's mail failure does not hide its run's notice.
QString mailTag(const QString &key) { return key + u"\x01mail"_s; }

} // namespace

RunNotices::RunNotices(JobStore &store, Settings &settings, ActivityLog &log, const Clock &clock,
    const LogCategories &categories)
    : m_store(store), m_settings(settings), m_log(log), m_clock(clock), m_categories(categories)
{
}

// A missing notifier answers false before the setting is read. Level 1 lets failures through but
// not successes (1 >= 2 is false). Level 2 lets both through. Level 0, or any negative level, lets
// nothing through.
bool RunNotices::wanted(bool failure) const
{
    if (!m_notifier)
        return false;
    const int level = m_settings.integer(settings::DesktopNotify);
    return failure ? level >= failures : level >= everyEnd;
}

bool RunNotices::jobWanted(const QString &key) const
{
    return m_store.readBoolean(key, jobValue, jobDefault);
}

void RunNotices::runEnded(const Job &job, const Run &run)
{
    // Every outcome but Succeeded counts as a failure, MailFailed included. So a mail failure
    // needs level 1 and gets a critical notice.
    const bool failure = run.outcome != Outcome::Succeeded;
    if (!wanted(failure) || !jobWanted(job.key))
        return;
    // A refused start is told at most once per job per clock minute, because the loop reports it
    // on every tick. For example, refusals at 125 s and 170 s both fall in minute 2, so only the
    // first is shown; a refusal at 185 s falls in minute 3 and is shown. The -1 default never
    // equals a real minute.
    if (run.outcome == Outcome::PrestartRefused) {
        const qint64 minute = m_clock.now().toSecsSinceEpoch() / 60;
        if (m_refusedMinute.value(job.key, -1) == minute)
            return;
        m_refusedMinute.insert(job.key, minute);
    }
    DesktopNotice notice;
    // The tag is what lets a new notice of the job replace its previous one. Mail failures get a
    // separate tag, so they stand beside the run's notice instead of replacing it.
    notice.tag = run.outcome == Outcome::MailFailed ? mailTag(job.key) : job.key;
    notice.critical = failure;
    switch (run.outcome) {
    case Outcome::Succeeded: notice.summary = NoticeText::ended(job.name); break;
    case Outcome::Failed: notice.summary = NoticeText::failed(job.name); break;
    case Outcome::Terminated: notice.summary = NoticeText::terminated(job.name); break;
    case Outcome::CouldNotStart: notice.summary = NoticeText::couldNotStart(job.name); break;
    case Outcome::PrestartRefused: notice.summary = NoticeText::prestartRefused(job.name); break;
    case Outcome::MailFailed: notice.summary = NoticeText::mailFailed(job.name); break;
    }
    QStringList body;
    // Only a success with no reason gets the stock "ended successfully" text. A failure with an
    // empty reason contributes an empty line, which the next steps drop.
    body << (run.reason.isEmpty() && !failure ? NoticeText::endedSuccessfully() : run.reason);
    body << run.lastLine;
    // Dropping the empty strings keeps a missing reason or output line from leaving a blank line
    // in the body.
    body.removeAll(QString());
    notice.body = body.join(u'\n');
    // The action is offered only when the program can show output and the run has a history id. An
    // id of 0 means the run was not recorded.
    if (m_outputAction && run.historyRun != 0) {
        notice.actionLabel = NoticeText::showOutput();
        notice.actionData = actionData(run.historyRun, job.key);
    }
    m_notifier->show(notice);
}

void RunNotices::missedStarts(const QList<MissedStart> &batch)
{
    // Missed starts count as failures, so setting level 1 is enough to see them.
    if (!wanted(true))
        return;
    int missed = 0;
    int caughtUp = 0;
    QStringList names;
    for (const MissedStart &m : batch) {
        if (!jobWanted(m.job.key))
            continue;
        // Every entry is counted, even when its job repeats, but each job name is listed once.
        ++missed;
        caughtUp += m.caughtUp ? 1 : 0;
        if (!names.contains(m.job.name))
            names << m.job.name;
    }
    // A batch made only of silenced jobs shows nothing.
    if (missed == 0)
        return;
    DesktopNotice notice;
    notice.tag = missedTag;
    notice.critical = true;
    notice.summary = NoticeText::missedStarts(missed, caughtUp);
    notice.body = names.join(u", "_s);
    m_notifier->show(notice);
}

void RunNotices::serviceProblem(const QString &why)
{
    // A notifier problem never becomes a notice; it is logged only while debug information is on.
    if (m_categories.debugInfo)
        m_log.logMessage(NoticeText::serviceProblem(why), LogLevel::Debug);
}

QString RunNotices::lastLine(const QByteArray &output)
{
    constexpr qsizetype maxLength = 200;
    const QStringList lines = QString::fromUtf8(output).split(u'\n');
    // The scan walks back from the end. Trimming drops a trailing "\r" and blank lines are
    // skipped, so trailing newlines do not hide the output's last words.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = it->trimmed();
        if (line.isEmpty())
            continue;
        for (QChar &c : line)
            if (c.category() == QChar::Other_Control)
                c = QChar::ReplacementCharacter;
        // The result keeps the 200-character limit, ellipsis included: a 250-character line
        // becomes 199 characters plus "…".
        return line.size() > maxLength ? line.left(maxLength - 1) + QChar(0x2026) : line;
    }
    return {};
}

QString RunNotices::actionData(qint64 historyRun, const QString &key)
{
    // The format is "<run> <key>", for example 42 and "nightly" give "42 nightly".
    return QString::number(historyRun) + u' ' + key;
}

bool RunNotices::parseActionData(const QString &data, qint64 *historyRun, QString *key)
{
    // The text is split at the first blank, so a key that contains blanks survives. For example,
    // "42 my job" gives 42 and "my job".
    const qsizetype blank = data.indexOf(u' ');
    bool ok = false;
    const qint64 run = data.left(blank).toLongLong(&ok);
    // Text without a blank, or with a non-number before it, is rejected. The outputs are then left
    // untouched.
    if (blank < 0 || !ok)
        return false;
    *historyRun = run;
    *key = data.mid(blank + 1);
    return true;
}
