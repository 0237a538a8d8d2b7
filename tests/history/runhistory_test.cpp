// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/historytext.h"
#include "history/runhistory.h"
#include "support/files.h"
#include "support/tempprofile.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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

    QList<RunRecord> rows()
    {
        HistoryFile reader(path, HistoryFile::Access::Read);
        return reader.runs();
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

    // Ids go on after the highest recorded, also in a scheduler started later.
    history.reset();
    EXPECT_EQ(open()->begin(start(u"A"_s)), refused + 1);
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

TEST_F(RunHistoryTest, ADamagedFileIsSaidOnceAndNothingIsRecorded)
{
    QDir().mkpath(profile.path(u"state/halvorn"_s));
    writeFile(path, QByteArray(4096, '\x7f'));
    auto history = open();
    history->waitForIdle();
    EXPECT_FALSE(history->isRecording());
    EXPECT_EQ(history->begin(start(u"A"_s)), 0);
    history->end(5, RunEnd{});
    history->waitForIdle();
    QCoreApplication::processEvents();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(u"The run history "_s + path));
    EXPECT_EQ(readFile(path), QByteArray(4096, '\x7f'));
}

TEST_F(RunHistoryTest, AnUnwritablePlaceIsSaidOnce)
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

} // namespace
