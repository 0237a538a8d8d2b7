// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// The real programs beside another program's write lock, a kill and a restart, and
// registry files that are empty or hostile.

#include "e2e/programrun.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/tempprofile.h"
#include "support/writelock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Checks voltraned and voltrane-reg against a registry file that another writer holds under a
// WriteLock, against a kill followed by a restart within one minute, and against registry files
// that are empty or fail to import. Jobs are written first through a Registry and JobStore in an
// inner scope that closes them before any program starts. The sleeper jobs append their shell's
// pid to a file, so linesOf(pids) counts how many times a job started, and killAll() ends those
// sleeps afterwards. waitFor polls a condition every 50 ms until it holds or the deadline passes.
// Tests that depend on the clock wait for room in the current minute and skip when the minute ends
// too early.
bool waitFor(const std::function<bool()> &condition, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Returns the file's non-empty lines; a file that cannot be opened gives an empty list, which
// counts as no starts yet.
QList<QByteArray> linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// A program job whose script appends its pid to `pids` and then sleeps.
void sleeperJob(JobStore &store, const QString &job, const QString &pids)
{
    // The job runs every day, and it has no time of its own until the caller adds one.
    store.writeString(job, u"sJobName"_s, job);
    store.writeInteger(job, u"iFrequency"_s, 1);
    store.writeString(job, u"sProgram"_s, u"/bin/sh"_s);
    // exec keeps the shell's pid, so the pid written by echo $$ is the pid of the sleeping process
    // that killAll() ends.
    store.writeString(job, u"sCommand Line"_s, u"-c 'echo $$ >> "_s + pids + u"; exec sleep 30'"_s);
}

void killAll(const QString &pids)
{
    // Lines that do not parse as a positive number are skipped.
    for (const QByteArray &pid : linesOf(pids))
        if (pid.toInt() > 0)
            ::kill(pid_t(pid.toInt()), SIGKILL);
}

// The wait result is not checked here; the tests read the output afterwards.
void stop(QProcess &daemon)
{
    ::kill(pid_t(daemon.processId()), SIGTERM);
    daemon.waitForFinished(15000);
}

// jobsKey is the parent key of all jobs; the tests below add one name under it.
const QString jobsKey = u"Software\\Tarnwick\\Halvorn\\TimedJobs"_s;

TEST(SharedRegistry, ASchedulerStartedUnderAnotherWritersLockRunsItsJobs)
{
    TempProfile profile;
    const QString pids = profile.path(u"pids"_s);
    {
        // The inner scope closes this Registry before the WriteLock is taken on the same file.
        Registry registry;
        JobStore store(registry);
        sleeperJob(store, u"Startup"_s, pids);
        // Custom time type 4 with hour-min 1 is the start-up time that the ticker test documents
        // as one minute after start-up.
        store.writeInteger(u"Startup"_s, u"iCustomTimeType"_s, 4);
        store.writeInteger(u"Startup"_s, u"iCustomTimeHourMin"_s, 1);
    }
    WriteLock lock(profile.registryPath());
    ASSERT_TRUE(lock.isHeld());
    QProcess daemon;
    daemon.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.waitForStarted());
    // The job starts while the lock is still held: reading the registry waits for no one.
    EXPECT_TRUE(waitFor([&] { return linesOf(pids).size() == 1; }));
    // The write of the start record can only land once this lock is released.
    lock.release();
    // Its start is recorded once the lock is gone.
    EXPECT_TRUE(waitFor([&] {
        Registry registry;
        // A 10-character sLastStartDate shows that the start was recorded, since an unset value
        // reads as empty.
        return JobStore(registry).readString(u"Startup"_s, u"sLastStartDate"_s).size() == 10;
    }));
    stop(daemon);
    killAll(pids);
    const QByteArray out = daemon.readAllStandardOutput() + daemon.readAllStandardError();
    EXPECT_FALSE(out.contains("cannot be used")) << out.constData();
    // Neither a refused registry nor an empty schedule may show up in anything the daemon printed.
    EXPECT_FALSE(out.contains("There are no jobs today")) << out.constData();
}

TEST(SharedRegistry, TheToolReadsUnderAnotherWritersLockAndAWriteSaysItIsBusy)
{
    TempProfile profile;
    const QString job = jobsKey + u"\\Backup"_s;
    ASSERT_EQ(run(VOLTRANE_REG, {u"set"_s, job, u"sJobName"_s, u"Backup"_s}).status, 0);
    WriteLock lock(profile.registryPath());
    ASSERT_TRUE(lock.isHeld());

    // Reads, listing and a full export (an empty key) succeed while the lock is held.
    const Result got = run(VOLTRANE_REG, {u"get"_s, job, u"sJobName"_s});
    EXPECT_EQ(got.status, 0) << got.err.constData();
    EXPECT_EQ(got.out, "Backup\n");
    const Result listed = run(VOLTRANE_REG, {u"list"_s, job});
    EXPECT_EQ(listed.status, 0) << listed.err.constData();
    EXPECT_EQ(listed.out, "sJobName=Backup\n");
    const Result exported = run(VOLTRANE_REG, {u"export"_s, u""_s});
    EXPECT_EQ(exported.status, 0) << exported.err.constData();
    EXPECT_TRUE(exported.out.contains("sJobName=Backup\n"));

    // A write under the lock fails with 1 and says the registry is busy; it must not fall back to
    // default settings.
    const Result set = run(VOLTRANE_REG, {u"set"_s, job, u"iHour"_s, u"3"_s});
    EXPECT_EQ(set.status, 1);
    EXPECT_TRUE(set.err.contains("busy")) << set.err.constData();
    EXPECT_FALSE(set.err.contains("default settings")) << set.err.constData();
    lock.release();
    // After the lock is released, iHour is still missing, so the refused set really wrote nothing.
    EXPECT_EQ(run(VOLTRANE_REG, {u"get"_s, job, u"iHour"_s}).status, 1);
}

// Killed right after the starts of a minute and restarted at once, as the user unit
// restarts it: nothing due in that minute starts twice.
TEST(SharedRegistry, ARestartWithinTheDueMinuteStartsNoJobAgain)
{
    TempProfile profile;
    const QString pids = profile.path(u"pids"_s);
    // Far enough from the next minute for both schedulers to look at this one.
    while (QTime::currentTime().second() > 40)
        QThread::msleep(200);
    const QTime now = QTime::currentTime();
    {
        Registry registry;
        JobStore store(registry);
        for (const QString &job : {u"First"_s, u"Second"_s}) {
            sleeperJob(store, job, pids);
            store.writeInteger(job, u"iHour"_s, now.hour());
            store.writeInteger(job, u"iMin"_s, now.minute());
            store.writeInteger(job, u"iSec"_s, 0); // the whole minute
        }
    }
    QProcess first;
    first.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(first.waitForStarted());
    // Both jobs have started once, each with its own pid in the file.
    ASSERT_TRUE(waitFor([&] { return linesOf(pids).size() == 2; }));
    ::kill(pid_t(first.processId()), SIGKILL);
    first.waitForFinished(10000);

    QProcess second;
    second.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(second.waitForStarted());
    const QString log = profile.path(u"state/halvorn/voltrane.log"_s);
    // Two "startup procedure" lines in the log show that the second scheduler has looked at its
    // jobs.
    EXPECT_TRUE(waitFor([&] {
        int starts = 0;
        for (const QByteArray &line : linesOf(log))
            starts += line.contains("startup procedure");
        return starts == 2;
    }));
    const bool sameMinute = QTime::currentTime().minute() == now.minute();
    QThread::msleep(2000);
    stop(second);
    // Still two pids: neither job started again in the same minute.
    EXPECT_EQ(linesOf(pids).size(), 2);
    killAll(pids);
    if (!sameMinute)
        GTEST_SKIP() << "the minute ended before the second scheduler looked at it";
}

// Stopped before a job's second and started again after it in the same minute, as a crash
// and the user unit's restart land: the start is said missed and caught up, not lost.
TEST(SharedRegistry, ARestartAfterADueSecondInItsMinuteSaysTheStartMissed)
{
    TempProfile profile;
    const QString pids = profile.path(u"pids"_s);
    // Room in this minute for a start, the job's second and a restart after it.
    while (QTime::currentTime().second() > 40)
        QThread::msleep(200);
    // The job is due 4 s from now; since the second is at most 40, this stays in the same minute,
    // for example 12:00:40 gives 12:00:44.
    const QTime due = QTime::currentTime().addSecs(4);
    {
        Registry registry;
        JobStore store(registry);
        Settings settings(registry);
        // A catch-up delay of 0 lets the missed start be made at once, inside the short wait
        // below.
        settings.setInteger(settings::CatchUpDelaySec, 0);
        sleeperJob(store, u"Late"_s, pids);
        store.writeInteger(u"Late"_s, u"iHour"_s, due.hour());
        store.writeInteger(u"Late"_s, u"iMin"_s, due.minute());
        store.writeInteger(u"Late"_s, u"iSec"_s, due.second());
        store.writeBoolean(u"Late"_s, u"bCatchUp"_s, true);
    }
    const QString log = profile.path(u"state/halvorn/voltrane.log"_s);
    const auto startups = [&] {
        int starts = 0;
        for (const QByteArray &line : linesOf(log))
            starts += line.contains("startup procedure");
        return starts;
    };
    QProcess first;
    first.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return startups() == 1; }));
    stop(first);
    // If the first scheduler ran up to one second before the due time, it may have started the job
    // itself, so the case is skipped.
    if (QTime::currentTime() >= due.addSecs(-1))
        GTEST_SKIP() << "the first scheduler was still running at the job's second";
    // The second scheduler starts only after the due second has passed, so the start counts as
    // missed.
    ASSERT_TRUE(waitFor([&] { return QTime::currentTime() >= due.addSecs(1); }));

    QProcess second;
    second.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return startups() == 2; }));
    const bool sameMinute = QTime::currentTime().minute() == due.minute();
    // Up to 5 s for the catch-up start, then 1 s more, so that any second start would also show
    // up.
    waitFor([&] { return !linesOf(pids).isEmpty(); }, 5000);
    QThread::msleep(1000);
    stop(second);
    killAll(pids);
    if (!sameMinute)
        GTEST_SKIP() << "the minute ended before the second scheduler looked at it";
    QByteArray said;
    for (const QByteArray &line : linesOf(log))
        if (line.contains("missed its start"))
            said += line + '\n';
    EXPECT_TRUE(said.contains("Job: Late missed its start at")) << said.constData();
    EXPECT_TRUE(said.contains("(the scheduler was not running)")) << said.constData();
    // Exactly one pid: the caught-up start, and nothing more.
    EXPECT_EQ(linesOf(pids).size(), 1);
}

TEST(RegistryFiles, AnEmptyFileIsReplacedByANewRegistryAndTheUserIsTold)
{
    TempProfile profile;
    QFile empty(profile.registryPath());
    ASSERT_TRUE(QDir().mkpath(profile.path(u"config/halvorn"_s)));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const Result set = run(VOLTRANE_REG, {u"set"_s, u"A"_s, u"v"_s, u"1"_s});
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.err.count("was empty; a new registry was started in its place"), 1) << set.err.constData();
    const Result got = run(VOLTRANE_REG, {u"get"_s, u"A"_s, u"v"_s});
    EXPECT_EQ(got.out, "1\n");
    EXPECT_TRUE(got.err.isEmpty()) << got.err.constData();
}

// A file with a fault changes nothing and names the line.
TEST(RegistryFiles, AnImportWithBadUtf8OrATooDeepKeyIsRefusedWhole)
{
    TempProfile profile;
    const QByteArray header = "Halvorn registry export 1\n";
    QByteArray deep = "[";
    // This loop runs maxDepth + 1 times, so the key is k\k\... with one name more than allowed.
    for (int i = 0; i <= Registry::maxDepth; ++i)
        deep += i ? "\\k" : "k";
    deep += "]\n";
    struct Case
    {
        const char *name;
        QByteArray text;
        QByteArray line;
    };
    const Case cases[] = {
        {"raw bytes", header + "[Good]\nv=1\n[Bad]\nw=\xff\xfe\n", "line 5"},
        {"escaped bytes", header + "[Good]\nv=1\nw=%FF\n", "line 4"},
        {"bad name", header + "[Good]\n[B\xc3]\n", "line 3"},
        {"too deep", header + "[Good]\nv=1\n" + deep, "line 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(VOLTRANE_REG, {u"import"_s}, c.text);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.contains(c.line)) << result.err.constData();
        // [Good] comes before the fault in every case, yet it must not exist afterwards, so a
        // faulty import changes nothing at all.
        EXPECT_EQ(run(VOLTRANE_REG, {u"list"_s, u"Good"_s}).status, 1);
    }
    // mid(1, size - 3) strips the leading "[" and the trailing "]\n", so set is given the same
    // key, one name too deep.
    const Result set = run(VOLTRANE_REG, {u"set"_s, QString::fromLatin1(deep.mid(1, deep.size() - 3)), u"v"_s, u"1"_s});
    EXPECT_EQ(set.status, 1);
    EXPECT_TRUE(set.err.contains("more than 512 names")) << set.err.constData();
}

// An export is written as it is read: the deepest tree allowed comes out whole.
TEST(RegistryFiles, TheDeepestTreeExportsAndReadsBack)
{
    TempProfile profile;
    QString key = u"k0"_s;
    // This builds a key with exactly maxDepth names, k0 through k(maxDepth-1), the deepest key
    // allowed.
    for (int i = 1; i < Registry::maxDepth; ++i)
        key += u"\\k"_s + QString::number(i);
    ASSERT_EQ(run(VOLTRANE_REG, {u"set"_s, key, u"v"_s, u"deep"_s}).status, 0);
    const QString file = profile.path(u"backup.txt"_s);
    ASSERT_EQ(run(VOLTRANE_REG, {u"export"_s, u""_s, file}).status, 0);
    // The expected count is the header, a section line for each of the maxDepth keys on the path,
    // and the one value line.
    EXPECT_EQ(linesOf(file).size(), 1 + Registry::maxDepth + 1);
    ASSERT_EQ(run(VOLTRANE_REG, {u"delete"_s, u"k0"_s}).status, 0);
    // The import is read from the file argument after the whole tree was deleted.
    ASSERT_EQ(run(VOLTRANE_REG, {u"import"_s, file}).status, 0);
    EXPECT_EQ(run(VOLTRANE_REG, {u"get"_s, key, u"v"_s}).out, "deep\n");
}

} // namespace
