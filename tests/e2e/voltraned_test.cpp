// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/registry.h"
#include "store/jobstore.h"
#include "support/files.h"
#include "support/tempprofile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// A job "1 minute after start-up" runs at the first tick, as the first tick counts a minute.
void writeStartupJob(JobStore &store, const QString &job, const QString &script)
{
    // The job's name is also its key, so every later write for this job goes to the same entry.
    store.writeString(job, u"sJobName"_s, job);
    store.writeInteger(job, u"iFrequency"_s, 1);
    store.writeInteger(job, u"iCustomTimeType"_s, 4);
    store.writeInteger(job, u"iCustomTimeHourMin"_s, 1);
    store.writeString(job, u"sProgram"_s, u"/bin/sh"_s);
    // The script goes inside single quotes after -c, so "true" becomes -c 'true' and an empty
    // script becomes -c ''.
    store.writeString(job, u"sCommand Line"_s, u"-c '"_s + script + u'\'');
}

// The registry file removed under a running scheduler is said at once, as a failure: the
// scheduler's jobs and records are no longer in any file another program can read.
TEST(Voltraned, SaysWhenItsRegistryFileIsRemovedWhileItRuns)
{
    TempProfile profile;
    {
        // Registry and store live only inside this block, so they are gone before the scheduler
        // starts.
        Registry registry;
        JobStore store(registry);
        writeStartupJob(store, u"Quick"_s, u"true"_s);
    }
    QProcess daemon;
    daemon.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.waitForStarted());
    QByteArray out;
    // Each read drains the pipe, so output is added to out; waiting for the start-up line ensures
    // the scheduler has loaded the registry before the file is removed.
    ASSERT_TRUE(waitFor([&] {
        daemon.waitForReadyRead(50);
        out += daemon.readAllStandardOutput();
        return out.contains("Halvorn startup procedure");
    })) << out.constData();
    // unlink removes the path directly and must return 0.
    ASSERT_EQ(::unlink(QFile::encodeName(profile.registryPath()).constData()), 0);
    const QByteArray said = "The registry file " + QFile::encodeName(profile.registryPath())
        + " was removed or replaced while the scheduler ran.";
    EXPECT_TRUE(waitFor([&] {
        daemon.waitForReadyRead(50);
        out += daemon.readAllStandardOutput();
        return out.contains(said);
    })) << out.constData();
    ::kill(pid_t(daemon.processId()), SIGTERM);
    ASSERT_TRUE(daemon.waitForFinished(10000));
    out += daemon.readAllStandardOutput();
    // Still exactly one line after shutdown, so the removal is reported once, not on each later
    // tick.
    EXPECT_EQ(out.count(said), 1) << out.constData();
}

TEST(Voltraned, RunsAJobRecordsItAndLeavesARunningProgramRunning)
{
    TempProfile profile;
    const QString marker = profile.path(u"ran"_s);
    const QString pidFile = profile.path(u"sleeper.pid"_s);
    {
        Registry registry;
        JobStore store(registry);
        // Quick writes the marker and then exits 4, which is expected back as a failure with exit
        // code 4.
        writeStartupJob(store, u"Quick"_s, u"echo ran > "_s + marker + u"; exit 4"_s);
        // exec keeps the shell's pid, so the pid written by $$ is the pid of the sleep itself.
        writeStartupJob(store, u"Sleeper"_s, u"echo $$ > "_s + pidFile + u"; exec sleep 30"_s);
        writeStartupJob(store, u"Missing"_s, QString());
        // An empty script is replaced by a program path that cannot start and an empty command
        // line.
        store.writeString(u"Missing"_s, u"sProgram"_s, u"/nonexistent/program"_s);
        store.writeString(u"Missing"_s, u"sCommand Line"_s, QString());
        writeStartupJob(store, u"Stopper"_s, u"exec sleep 30"_s);
        // Stopper is expected to be reported as a scheduled termination with exit code 9.
        store.writeInteger(u"Stopper"_s, u"iTerminationType"_s, 1);
        store.writeInteger(u"Stopper"_s, u"iTerminationDur"_s, 0);
        store.writeInteger(u"Stopper"_s, u"iTerminationLevel"_s, 9);
    }
    QProcess daemon;
    daemon.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.waitForStarted());
    // The file can exist before echo has written to it, so the wait also needs it to be non-empty.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pidFile) && !readFile(pidFile).isEmpty(); }));
    ASSERT_TRUE(waitFor([&] {
        // A fresh Registry on each poll reads what the scheduler has written since.
        Registry registry;
        // A 10-character end date means Quick's run has been recorded.
        return JobStore(registry).readString(u"Quick"_s, u"sLastEndDate"_s).size() == 10;
    }));
    EXPECT_EQ(readFile(marker), "ran\n");

    // A second scheduler ends at once, silently, with status 0.
    QProcess second;
    second.start(QStringLiteral(VOLTRANED), {});
    // While the first scheduler runs, a second one must exit with status 0 and print nothing.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());

    ::kill(pid_t(daemon.processId()), SIGTERM);
    ASSERT_TRUE(daemon.waitForFinished(10000));
    EXPECT_EQ(daemon.exitCode(), 0);
    const QByteArray out = daemon.readAllStandardOutput();
    EXPECT_TRUE(out.contains("Halvorn startup procedure. There are 4 jobs for this day.")) << out.constData();
    EXPECT_TRUE(out.contains("Job: Missing failed to start \"/nonexistent/program\"")) << out.constData();
    EXPECT_TRUE(out.contains("Job: Stopper scheduled termination, exit code: 9")) << out.constData();
    EXPECT_TRUE(out.contains("Job: Quick failed, exit code: 4")) << out.constData();
    // Sleeper's start line is checked in the log file under the profile, not in stdout.
    EXPECT_TRUE(readFile(profile.path(u"state/halvorn/voltrane.log"_s)).contains("Job: Sleeper started ok"));

    const pid_t sleeper = pid_t(readFile(pidFile).trimmed().toInt());
    ASSERT_GT(sleeper, 0);
    // Signal 0 only checks that the pid exists, so a return of 0 means the sleep outlived the
    // scheduler.
    EXPECT_EQ(::kill(sleeper, 0), 0) << "the program ended with the scheduler";
    ::kill(-sleeper, SIGKILL);
    ::kill(sleeper, SIGKILL);
}

} // namespace
