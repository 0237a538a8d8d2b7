// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/historyfile.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/files.h"
#include "support/tempprofile.h"

#include <QFile>
#include <QProcess>
#include <QTime>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The job runs `script` (a file of ours, so no quoting reaches the command line) with /bin/sh.
void scriptJob(JobStore &store, const QString &job, const QString &script)
{
    store.writeString(job, u"sJobName"_s, job);
    store.writeInteger(job, u"iFrequency"_s, 1);
    store.writeString(job, u"sProgram"_s, u"/bin/sh"_s);
    store.writeString(job, u"sCommand Line"_s, script);
}

class VoltranedHistory : public ::testing::Test
{
protected:
    TempProfile profile;
    const QString history = profile.path(u"state/halvorn/history.db"_s);

    QString script(const QString &name, const QByteArray &text)
    {
        const QString path = profile.path(name);
        writeFile(path, text);
        return path;
    }
    QList<RunRecord> rows(const QString &job)
    {
        if (!QFile::exists(history))
            return {};
        HistoryFile file(history, HistoryFile::Access::Read);
        return file.runs(job);
    }
    // The job's only row once it has the result asked for.
    std::optional<RunRecord> waitForRow(const QString &job, RunResult result)
    {
        std::optional<RunRecord> row;
        waitFor([&] {
            const QList<RunRecord> r = rows(job);
            if (r.size() == 1 && r[0].result == result)
                row = r[0];
            return row.has_value();
        });
        return row;
    }
    void stop(QProcess &daemon)
    {
        ::kill(pid_t(daemon.processId()), SIGTERM);
        EXPECT_TRUE(daemon.waitForFinished(10000));
    }
};

// A failed program's output and errors land in its run's file in the order written, its row
// says why it failed, and the run ends at the program's exit though a child of it still holds
// the pipe: what the child writes soon after is kept, and after a few seconds what it writes
// is thrown away, its writes still succeeding.
TEST_F(VoltranedHistory, AFailedProgramsRowAndOutputAndAChildHoldingThePipe)
{
    const QString childPid = profile.path(u"child.pid"_s);
    const QString wrote = profile.path(u"wrote"_s);
    const QString backup = script(u"backup.sh"_s,
        "echo out1\necho err1 >&2\necho out2\n"
        "(trap : PIPE; sleep 0.5; echo late; sleep 6; echo gone && echo > '" + wrote.toUtf8()
            + "'; exec sleep 30) &\n"
              "echo $! > '" + childPid.toUtf8() + "'\nexit 1\n");
    // Due by the time of day, a few seconds from now.
    const QTime due = QTime::currentTime().addSecs(4);
    {
        Registry registry;
        JobStore store(registry);
        scriptJob(store, u"Backup"_s, backup);
        store.writeInteger(u"Backup"_s, u"iHour"_s, due.hour());
        store.writeInteger(u"Backup"_s, u"iMin"_s, due.minute());
        store.writeInteger(u"Backup"_s, u"iSec"_s, std::max(due.second(), 1));
    }
    QProcess daemon;
    daemon.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.waitForStarted());
    const std::optional<RunRecord> row = waitForRow(u"Backup"_s, RunResult::Failed);
    ASSERT_TRUE(row.has_value());
    const pid_t child = pid_t(readFile(childPid).trimmed().toInt());
    ASSERT_GT(child, 0);
    EXPECT_EQ(::kill(child, 0), 0) << "the run ended only when the child let go of the pipe";
    EXPECT_EQ(row->jobName, u"Backup"_s);
    EXPECT_EQ(row->cause, RunCause::Schedule);
    EXPECT_EQ(row->due.toLocalTime().time().second(), std::max(due.second(), 1));
    EXPECT_EQ(row->exitCode, 1);
    EXPECT_EQ(row->detail, u"exit code: 1"_s);
    EXPECT_TRUE(row->end.isValid());
    // Readable the moment the run ended, though the child's grace has not.
    EXPECT_TRUE(HistoryFile::readOutput(history, *row).value_or("kept no output").startsWith("out1\nerr1\nout2\n"));

    const QString output = HistoryFile::outputFile(history, row->id);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(wrote); }, 20000));
    const QByteArray printed = "out1\nerr1\nout2\nlate\n";
    EXPECT_TRUE(waitFor([&] { return rows(u"Backup"_s).value(0).outputBytes == printed.size(); }, 5000));
    EXPECT_EQ(readFile(output), printed);
    EXPECT_EQ(QFile(output).permissions() & 0x0077, 0) << "readable by others";
    ::kill(child, SIGKILL);
    stop(daemon);
    // Captured, so none of it went to the scheduler's own output.
    EXPECT_FALSE(daemon.readAllStandardOutput().contains("out1"));
}

// With bCaptureOutput 0 a program writes where the scheduler does, and its row has no output.
TEST_F(VoltranedHistory, WithoutCaptureAProgramWritesToTheSchedulersOutput)
{
    {
        Registry registry;
        Settings(registry).setBoolean(settings::CaptureOutput, false);
        JobStore store(registry);
        scriptJob(store, u"Loud"_s, script(u"loud.sh"_s, "echo inherited line\n"));
        // "1 minute after start-up": the first tick.
        store.writeInteger(u"Loud"_s, u"iCustomTimeType"_s, 4);
        store.writeInteger(u"Loud"_s, u"iCustomTimeHourMin"_s, 1);
    }
    QProcess daemon;
    daemon.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.waitForStarted());
    const std::optional<RunRecord> row = waitForRow(u"Loud"_s, RunResult::Succeeded);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->cause, RunCause::AfterStartUp);
    EXPECT_EQ(row->outputBytes, -1);
    EXPECT_FALSE(QFile::exists(HistoryFile::outputFile(history, row->id)));
    stop(daemon);
    EXPECT_TRUE(daemon.readAllStandardOutput().contains("inherited line\n"));
}

// A scheduler killed during a run leaves the row open; the next one completes it.
TEST_F(VoltranedHistory, ARunOfAKilledSchedulerIsInterruptedAtTheNextStart)
{
    const QString pidFile = profile.path(u"sleeper.pid"_s);
    {
        Registry registry;
        JobStore store(registry);
        scriptJob(store, u"Long"_s, script(u"long.sh"_s, "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 30\n"));
        store.writeInteger(u"Long"_s, u"iCustomTimeType"_s, 4);
        store.writeInteger(u"Long"_s, u"iCustomTimeHourMin"_s, 1);
    }
    QProcess first;
    first.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitForRow(u"Long"_s, RunResult::Running).has_value());
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(waitFor([&] { return !readFile(pidFile).trimmed().isEmpty(); }));
    ::kill(pid_t(readFile(pidFile).trimmed().toInt()), SIGKILL);
    EXPECT_EQ(rows(u"Long"_s).value(0).result, RunResult::Running);

    // Removed, so the next start runs nothing; its history stays.
    {
        Registry registry;
        ASSERT_TRUE(JobStore(registry).eraseJob(u"Long"_s));
    }
    QProcess second;
    second.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(second.waitForStarted());
    const std::optional<RunRecord> row = waitForRow(u"Long"_s, RunResult::Interrupted);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->detail, u"the scheduler ended"_s);
    stop(second);
}

} // namespace
