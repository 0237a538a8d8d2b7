// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// A start missed while no scheduler ran, caught up by the real headless scheduler.

#include "platform/registry.h"
#include "history/historyfile.h"
#include "store/jobstore.h"
#include "store/missedstartbook.h"
#include "store/settings.h"
#include "support/tempprofile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Returns the file's bytes, or an empty array when it cannot be opened, so polling the marker
// before the job has created it reads as not yet run.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CatchUp, VoltranedCatchesUpAStartMissedWhileItWasNotRunning)
{
    // A time of day that has passed today and was yesterday's last start.
    const QDateTime now = QDateTime::currentDateTime();
    // The due time is five minutes back, and near midnight that would fall on the previous day, so
    // the test skips rather than set up a start that has not passed today.
    if (now.time() < QTime(0, 10))
        GTEST_SKIP() << "too close to midnight for a start that passed today";
    const QTime due = now.time().addSecs(-5 * 60);
    // Yesterday at the due hour and minute with zero seconds, matching the iSec 0 written below.
    const QDateTime lastRun(now.date().addDays(-1), QTime(due.hour(), due.minute()));

    TempProfile profile;
    const QString marker = profile.path(u"ran"_s);
    {
        Registry registry;
        JobStore store(registry);
        Settings settings(registry);
        // Two seconds keeps the catch-up start well within the 20-second wait below.
        settings.setInteger(settings::CatchUpDelaySec, 2);
        const QString job = u"Nightly"_s;
        store.writeString(job, u"sJobName"_s, job);
        store.writeInteger(job, u"iJobType"_s, 0);
        store.writeInteger(job, u"iFrequency"_s, 1);
        store.writeInteger(job, u"iHour"_s, due.hour());
        store.writeInteger(job, u"iMin"_s, due.minute());
        store.writeInteger(job, u"iSec"_s, 0);
        store.writeString(job, u"sProgram"_s, u"/bin/sh"_s);
        // Each start appends one line to the marker, so a single start leaves exactly one "ran"
        // line.
        store.writeString(job, u"sCommand Line"_s, u"-c 'echo ran >> "_s + marker + u"'"_s);
        store.writeBoolean(job, u"bCatchUp"_s, true);
        // Its last run, yesterday at its time, as the scheduler then recorded it.
        HistoryFile history(HistoryFile::defaultPath(), HistoryFile::Access::Write);
        RunRecord run;
        run.jobKey = job;
        run.jobName = job;
        run.due = lastRun;
        run.start = lastRun;
        run.end = lastRun.addSecs(1);
        run.result = RunResult::Succeeded;
        ASSERT_TRUE(history.insert(run, registry.path()));
        // What yesterday's scheduler left in its book: it knew the job as it is, and ran
        // until a minute after that start.
        MissedStartBook book(store);
        QList<std::pair<QString, QString>> schedule;
        const JobValues values = store.values(job);
        // Only the schedule fields go into the fingerprint, taken from the values just written, so
        // the book's fingerprint matches the job as it now stands.
        for (const auto &[name, value] : values.values())
            if (name == u"iFrequency"_s || name == u"iHour"_s || name == u"iMin"_s || name == u"iSec"_s)
                schedule.append({name, value});
        ASSERT_TRUE(book.update({{job, {lastRun.addDays(-1).toSecsSinceEpoch(), MissedStartBook::fingerprint(schedule)}}}, {}));
        // The scheduler counts as running until one minute past yesterday's start, so today's due
        // time falls in a stretch when none ran.
        ASSERT_TRUE(book.setRunningUntil(lastRun.addSecs(60).toSecsSinceEpoch()));
    }

    QProcess daemon;
    daemon.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.waitForStarted());
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && readAll(marker).isEmpty())
        QThread::msleep(50);
    // Long enough for a second start, were there one.
    QThread::msleep(3000);
    ::kill(pid_t(daemon.processId()), SIGTERM);
    ASSERT_TRUE(daemon.waitForFinished(10000));
    const QString out = QString::fromUtf8(daemon.readAllStandardOutput());

    EXPECT_EQ(readAll(marker), "ran\n") << out.toStdString();
    // Today's date, a space, then the due hour and minute with zero seconds; a due of 14:07 gives
    // a text ending in " 14:07:00".
    const QString dueText = now.date().toString(Qt::ISODate) + u' ' + due.toString(u"hh:mm"_s) + u":00"_s;
    EXPECT_TRUE(out.contains(u"Job: Nightly missed its start at "_s + dueText + u" (the scheduler was not running)"_s))
        << out.toStdString();
    EXPECT_TRUE(out.contains(u"Job: Nightly catch-up start for its missed start at "_s + dueText)) << out.toStdString();
    HistoryFile history(HistoryFile::defaultPath(), HistoryFile::Access::Read);
    const QList<RunRecord> rows = history.runs(u"Nightly"_s);
    // Three rows, newest first as the checks read them: the catch-up run, the entry for the missed
    // start, and yesterday's record inserted above.
    ASSERT_EQ(rows.size(), 3);
    const QDateTime dueToday(now.date(), QTime(due.hour(), due.minute()));
    EXPECT_EQ(rows[0].cause, RunCause::CatchUp);
    EXPECT_EQ(rows[0].result, RunResult::Succeeded);
    // Both of today's rows carry today's due time, not the moment the catch-up actually began.
    EXPECT_EQ(rows[0].due, dueToday);
    EXPECT_EQ(rows[1].cause, RunCause::Missed);
    EXPECT_EQ(rows[1].result, RunResult::Missed);
    EXPECT_EQ(rows[1].due, dueToday);
}

} // namespace
