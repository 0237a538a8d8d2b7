// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/historytext.h"
#include "history/runhistory.h"
#include "platform/registryname.h"
#include "support/files.h"
#include "support/tempprofile.h"
#include "support/writelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QDateTime noon(QDate(2026, 12, 10), QTime(12, 0));

class RunHistoryTest : public ::testing::Test
{
protected:
    TempProfile profile;
    QString path = profile.path(u"state/halvorn/history.db"_s);
    QString registry = profile.registryPath();
    QStringList problems;

    std::unique_ptr<RunHistory> open()
    {
        return std::make_unique<RunHistory>(path, registry,
            [this](const QString &line) { problems << line; });
    }

    static RunRecord start(const QString &job, const QDateTime &when = noon)
    {
        RunRecord r;
        r.jobKey = job;
        r.jobName = job;
        r.start = when;
        return r;
    }

    QList<RunRecord> rows(const QString &ofRegistry = QString())
    {
        HistoryFile reader(path, HistoryFile::Access::Read, ofRegistry);
        return reader.runs();
    }
    // The condition, with the history's queued calls (the problem sink) delivered.
    static bool eventually(const std::function<bool()> &condition)
    {
        return waitFor([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }
    static RunEnd ended(RunResult result, const QDateTime &when = noon)
    {
        return RunEnd{when, result, {}, {}, {}, {}};
    }
};

TEST_F(RunHistoryTest, StartsEndsAndRefusalsAreWrittenInOrder)
{
    auto history = open();
    QList<qint64> recorded;
    QObject::connect(history.get(), &RunHistory::recorded, [&](qint64 id) { recorded << id; });
    const qint64 first = history->begin(start(u"A"_s));
    const qint64 refused = history->refused(start(u"B"_s),
        RunEnd{noon, RunResult::PrestartRefused, u"the program is running"_s, {}, {}, {}});
    history->end(first, RunEnd{noon.addSecs(3), RunResult::Failed, u"exit code: 2"_s, 2, {}, {}});
    history->noteOutput(first, 12);
    history->waitForIdle();
    EXPECT_GT(first, 0);
    EXPECT_EQ(refused, first + 1);

    const QList<RunRecord> all = rows();
    ASSERT_EQ(all.size(), 2);
    const RunRecord &a = all[1].id == first ? all[1] : all[0];
    EXPECT_EQ(a.result, RunResult::Failed);
    EXPECT_EQ(a.exitCode, 2);
    EXPECT_EQ(a.outputBytes, 12);
    EXPECT_EQ(a.duration(), 3000);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded, (QList<qint64>{first, refused, first}));
    EXPECT_TRUE(problems.isEmpty());

    // Ids go on after the highest given, also in a scheduler started later.
    history.reset();
    EXPECT_GT(open()->begin(start(u"A"_s)), refused);
}

TEST_F(RunHistoryTest, ARunLeftOpenIsInterruptedAtTheNextStart)
{
    auto history = open();
    const qint64 id = history->begin(start(u"A"_s));
    history->waitForIdle();
    history.reset(); // as if killed: the row has no end

    history = open();
    history->waitForIdle();
    const QList<RunRecord> all = rows();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].id, id);
    EXPECT_EQ(HistoryText::resultLine(all[0].result, all[0].detail),
        u"interrupted: the scheduler ended");
}

TEST_F(RunHistoryTest, ADamagedFileIsSaidOnceAndLeftAlone)
{
    QDir().mkpath(profile.path(u"state/halvorn"_s));
    writeFile(path, QByteArray(4096, '\x7f'));
    auto history = open();
    history->waitForIdle();
    EXPECT_FALSE(history->isRecording());
    EXPECT_FALSE(history->problem().isEmpty());
    // The run still gets an id for its output; its row waits for a usable file.
    EXPECT_LT(history->begin(start(u"A"_s)), 0);
    history->end(5, RunEnd{});
    history->waitForIdle();
    QCoreApplication::processEvents();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(u"The run history "_s + path));
    EXPECT_EQ(readFile(path), QByteArray(4096, '\x7f'));
}

TEST_F(RunHistoryTest, AnUnwritablePlaceIsSaidOnceAndWhatWaitedIsSaidLostAtTheEnd)
{
    writeFile(profile.path(u"blocker"_s), "a file where the folder should be");
    path = profile.path(u"blocker/history.db"_s);
    auto history = open();
    history->begin(start(u"A"_s));
    history->begin(start(u"B"_s));
    history->waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(problems.size(), 1);
    EXPECT_FALSE(history->isRecording());
    history.reset();
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[1], HistoryText::droppedLine(path, 2));
}

TEST_F(RunHistoryTest, PurgeRemovesRowsAndTheirOutputFiles)
{
    auto history = open();
    QDir().mkpath(HistoryFile::outputFolder(path));
    QList<qint64> ids;
    for (int day = 40; day >= 0; day -= 10) {
        const qint64 id = history->begin(start(u"A"_s, noon.addDays(-day)));
        history->end(id, RunEnd{noon.addDays(-day), RunResult::Succeeded, {}, 0, {}, {}});
        writeFile(history->outputFile(id), "out\n");
        history->noteOutput(id, 4);
        ids << id;
    }
    qsizetype purgedRows = -1;
    QObject::connect(history.get(), &RunHistory::purged, [&](qsizetype rows, qsizetype) { purgedRows = rows; });
    history->purge({30, 100, 256}, noon);
    history->waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(purgedRows, 1); // 40 days old; 30 days to the minute is kept
    EXPECT_FALSE(QFile::exists(history->outputFile(ids[0])));
    EXPECT_TRUE(QFile::exists(history->outputFile(ids[1])));
    EXPECT_EQ(rows().size(), 4);
}

// Two registries pointed at one file by hand: ids never repeat, though both take them
// from the file at once, and each reads, remembers and purges only its own rows.
TEST_F(RunHistoryTest, TwoRegistriesOnOneFileKeepTheirRunsApart)
{
    const QString other = profile.path(u"other/registry.db"_s);
    auto mine = open();
    auto theirs = std::make_unique<RunHistory>(path, other);
    QSet<qint64> ids;
    // More than a first block each: both go back to the file for more.
    for (int i = 0; i < 40; ++i) {
        const qint64 a = mine->begin(start(u"A"_s, noon.addSecs(i)));
        const qint64 b = theirs->begin(start(u"A"_s, noon.addSecs(i)));
        mine->end(a, ended(RunResult::Succeeded));
        theirs->end(b, ended(RunResult::Failed));
        ids << a << b;
    }
    RunRecord scheduled = start(u"A"_s, noon.addSecs(3600));
    scheduled.due = scheduled.start;
    theirs->begin(scheduled);
    mine->waitForIdle();
    theirs->waitForIdle();
    // An id is provisional (negative) only until its row takes one from the file.
    for (const qint64 id : std::as_const(ids))
        EXPECT_NE(id, 0);
    QSet<qint64> written;
    for (const RunRecord &r : rows())
        written << r.id;
    EXPECT_EQ(written.size(), 81);
    QCoreApplication::processEvents();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    const QString myRegistry = RegistryName::canonicalPath(registry);
    HistoryFile reader(path, HistoryFile::Access::Read, myRegistry);
    const QList<RunRecord> myRows = reader.runs();
    EXPECT_EQ(myRows.size(), 40);
    EXPECT_TRUE(std::all_of(myRows.begin(), myRows.end(),
        [](const RunRecord &r) { return r.result == RunResult::Succeeded; }));
    ASSERT_EQ(reader.lastRuns().size(), 1);
    EXPECT_EQ(reader.lastRuns()[0].result, RunResult::Succeeded);
    EXPECT_TRUE(reader.lastScheduledStarts().isEmpty());
    const QList<RunRecord> theirRows = rows(RegistryName::canonicalPath(other));
    ASSERT_EQ(theirRows.size(), 41);
    EXPECT_FALSE(reader.run(theirRows[0].id));
    EXPECT_EQ(theirs->lastScheduledStarts().value(u"A"_s), scheduled.due.toSecsSinceEpoch());

    // Read again at the next start, for each registry alone.
    mine = open();
    EXPECT_FALSE(mine->lastScheduledStarts().contains(u"A"_s));
    theirs = std::make_unique<RunHistory>(path, other);
    EXPECT_EQ(theirs->lastScheduledStarts().value(u"A"_s), scheduled.due.toSecsSinceEpoch());

    mine->purge({0, 1, 0}, noon);
    mine->waitForIdle();
    EXPECT_EQ(rows(myRegistry).size(), 1);
    EXPECT_EQ(rows(RegistryName::canonicalPath(other)).size(), 41);
}

// Another program holds the write lock: the history says so once, keeps what comes, and
// once the lock is gone writes it and says so. A run begun before any id could be taken
// from the file gets a provisional one, and its output is found under its row's id.
TEST_F(RunHistoryTest, ALockedHistoryIsTriedAgainAndRecordsWhatWaited)
{
    open()->waitForIdle();
    WriteLock lock(path);
    ASSERT_TRUE(lock.isHeld());
    auto history = open();
    history->setRetryDelays(100ms, 400ms);
    const qint64 id = history->begin(start(u"A"_s));
    EXPECT_LT(id, 0);
    QDir().mkpath(HistoryFile::outputFolder(path));
    writeFile(history->outputFile(id), "whole\n");
    history->end(id, ended(RunResult::Succeeded));
    history->noteOutput(id, 6);
    EXPECT_TRUE(eventually([&] { return !history->isRecording(); }));
    EXPECT_TRUE(rows().isEmpty());

    lock.release();
    EXPECT_TRUE(eventually([&] {
        const QList<RunRecord> all = rows();
        return history->isRecording() && all.size() == 1 && all[0].outputBytes == 6;
    }));
    const RunRecord row = rows().value(0);
    EXPECT_GT(row.id, 0);
    EXPECT_EQ(row.result, RunResult::Succeeded);
    EXPECT_EQ(readFile(HistoryFile::outputFile(path, row.id)), "whole\n");
    EXPECT_FALSE(QFile::exists(history->outputFile(id)));
    // The lines reach the loop's thread after the rows are in the file.
    EXPECT_TRUE(eventually([&] { return problems.size() >= 2; }));
    ASSERT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(u"The run history "_s + path + u" cannot be used ("_s));
    EXPECT_TRUE(problems[0].endsWith(u"runs are recorded again once it can be."_s));
    EXPECT_EQ(problems[1], HistoryText::resumedLine(path));
}

// Beyond the bound of new rows waiting for a history that cannot be used, starts are not
// recorded (their id is 0), and how many is said once it can be used again.
TEST_F(RunHistoryTest, StartsBeyondTheWaitingBoundAreCountedAndSaid)
{
    open()->waitForIdle();
    WriteLock lock(path);
    ASSERT_TRUE(lock.isHeld());
    auto history = open();
    history->setRetryDelays(100ms, 400ms);
    history->setWaitingBound(50);
    qsizetype numbered = 0;
    for (qsizetype i = 0; i < 50; ++i)
        numbered += history->begin(start(u"A"_s, noon.addMSecs(i))) != 0;
    EXPECT_EQ(numbered, 50);
    EXPECT_EQ(history->begin(start(u"B"_s)), 0);
    EXPECT_EQ(history->refused(start(u"B"_s), ended(RunResult::PrestartRefused)), 0);
    EXPECT_TRUE(eventually([&] { return !history->isRecording(); }));
    lock.release();
    EXPECT_TRUE(eventually([&] {
        return history->isRecording() && problems.contains(HistoryText::droppedLine(path, 2));
    })) << problems.join(u'\n').toStdString();
    EXPECT_EQ(rows().size(), 50);
}

// A file system filled by something else, then freed: the rows refused meanwhile are
// written once there is room.
TEST_F(RunHistoryTest, AFullFileSystemIsTriedAgainOnceThereIsRoom)
{
    const QString small = profile.path(u"small"_s);
    QDir().mkpath(small);
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=16m") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(small)};
    path = small + u"/history.db"_s;
    auto history = open();
    history->setRetryDelays(100ms, 400ms);
    history->waitForIdle();
    const QByteArray filler = QFile::encodeName(small + u"/filler"_s);
    {
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(64 * 1024, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(fd);
    }
    for (int i = 0; i < 50; ++i)
        history->refused(start(u"A"_s, noon.addSecs(i)),
            RunEnd{noon, RunResult::PrestartRefused, QString(1000, u'x'), {}, {}, {}});
    EXPECT_TRUE(eventually([&] { return !history->isRecording(); }));

    ::unlink(filler.constData());
    EXPECT_TRUE(eventually([&] { return history->isRecording() && rows().size() == 50; }))
        << history->problem().toStdString();
    // The lines reach the loop's thread after the rows are in the file.
    EXPECT_TRUE(eventually([&] { return problems.size() >= 2; }));
    ASSERT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_EQ(problems[1], HistoryText::resumedLine(path));
    history.reset();
}

// The file removed under the running scheduler: said, made anew, and the runs still going
// on are in the new one with the runs that come after, numbered after all earlier ones.
TEST_F(RunHistoryTest, AHistoryRemovedWhileInUseIsMadeAnew)
{
    auto history = open();
    const qint64 running = history->begin(start(u"A"_s));
    const qint64 done = history->begin(start(u"B"_s));
    history->end(done, ended(RunResult::Succeeded));
    history->waitForIdle();
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
    // The file is looked at again before a write, at most every two seconds.
    QThread::msleep(2100);
    const qint64 later = history->begin(start(u"C"_s));
    history->end(running, ended(RunResult::Succeeded, noon.addSecs(5)));
    history->waitForIdle();
    const QList<RunRecord> all = rows();
    ASSERT_EQ(all.size(), 2);
    QSet<qint64> ids;
    for (const RunRecord &r : all)
        ids << r.id;
    EXPECT_EQ(ids, (QSet<qint64>{running, later}));
    EXPECT_GT(later, done);
    QCoreApplication::processEvents();
    EXPECT_TRUE(problems.contains(HistoryText::replacedLine(path))) << problems.join(u'\n').toStdString();
}

// After each run the output files together are within the limit, the oldest going first.
TEST_F(RunHistoryTest, OutputIsHeldWithinTheLimitAfterEachRun)
{
    auto history = open();
    history->setRetention({0, 0, 1});
    QDir().mkpath(HistoryFile::outputFolder(path));
    const QByteArray output(600 * 1024, 'o');
    QList<qint64> ids;
    for (int i = 0; i < 3; ++i) {
        const qint64 id = history->begin(start(u"A"_s, noon.addSecs(i)));
        writeFile(history->outputFile(id), output);
        history->end(id, ended(RunResult::Succeeded, noon.addSecs(i)));
        history->noteOutput(id, output.size());
        ids << id;
    }
    history->waitForIdle();
    EXPECT_FALSE(QFile::exists(history->outputFile(ids[0])));
    EXPECT_FALSE(QFile::exists(history->outputFile(ids[1])));
    EXPECT_EQ(readFile(history->outputFile(ids[2])), output);
    const QList<RunRecord> all = rows();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].outputBytes, output.size());
    EXPECT_EQ(all[2].outputBytes, -1);
}

} // namespace
