// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/historyfile.h"
#include "history/historytext.h"
#include "support/files.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The fixed reference time. runOf starts at noon+2 s and endOf ends at noon+65 s, so every row
// lasts 63 s, checked as 63000 ms.
const QDateTime noon(QDate(2026, 12, 10), QTime(12, 0));

class HistoryFileTest : public ::testing::Test
{
protected:
    TempProfile profile;
    QString path = profile.path(u"state/halvorn/history.db"_s);
    // The registry path stored with each inserted row. completeInterrupted() picks rows by it.
    QString registry = u"/r/registry.db"_s;

    // A minimal row with only id, key, a name of key + " job", and start. Left otherwise as
    // constructed, it is a running row, like the one the retention test keeps.
    RunRecord started(qint64 id, const QString &job, const QDateTime &start)
    {
        RunRecord r;
        r.id = id;
        r.jobKey = job;
        r.jobName = job + u" job"_s;
        r.start = start;
        return r;
    }
};

// A row to insert, the end to complete it with, and the text HistoryText should make from the
// stored result and cause.
struct RowCase
{
    const char *name;
    RunRecord run;
    RunEnd end;
    QString resultLine;
    QString causeLine;
};

RunRecord runOf(int jobType, RunCause cause, const QString &causeJob = QString(),
    const QDateTime &due = QDateTime())
{
    RunRecord r;
    r.jobKey = u"Backup"_s;
    r.jobName = u"Nightly backup"_s;
    r.jobType = jobType;
    r.cause = cause;
    r.causeJob = causeJob;
    r.due = due;
    r.start = noon.addSecs(2);
    return r;
}

RunEnd endOf(RunResult result, const QString &detail, std::optional<int> code = std::nullopt,
    std::optional<int> signal = std::nullopt, const QString &mail = QString())
{
    return RunEnd{noon.addSecs(65), result, detail, code, signal, mail};
}

TEST_F(HistoryFileTest, EachResultAndCauseReadsBackAsWritten)
{
    // The cases cover each ending result and each cause. The e-mail row (job type 3) keeps a mail
    // outcome and no exit code.
    const std::vector<RowCase> cases = {
        {"scheduled success", runOf(0, RunCause::Schedule, {}, noon), endOf(RunResult::Succeeded, {}, 0),
            u"succeeded"_s, u"schedule"_s},
        {"run now, failed", runOf(0, RunCause::RunNow), endOf(RunResult::Failed, u"exit code: 1"_s, 1),
            u"failed: exit code: 1"_s, u"run now"_s},
        {"follow-up, terminated", runOf(0, RunCause::FollowUp, u"Fetch"_s, noon),
            endOf(RunResult::Terminated, u"ran longer than 10 minutes"_s, 143, 15),
            u"terminated: ran longer than 10 minutes"_s, u"follow-up of Fetch"_s},
        {"after start-up, could not start", runOf(0, RunCause::AfterStartUp),
            endOf(RunResult::CouldNotStart, u"No such file or directory"_s),
            u"could not start: No such file or directory"_s, u"after start-up"_s},
        {"prestart refused", runOf(0, RunCause::Schedule, {}, noon),
            endOf(RunResult::PrestartRefused, u"the program is running"_s),
            u"prestart refused: the program is running"_s, u"schedule"_s},
        {"e-mail job with its mail outcome", runOf(3, RunCause::Schedule, {}, noon),
            endOf(RunResult::Succeeded, {}, std::nullopt, std::nullopt, u"sent to 1 recipient"_s),
            u"succeeded"_s, u"schedule"_s},
    };
    HistoryFile file(path, HistoryFile::Access::Write);
    ASSERT_TRUE(file.isUsable()) << file.problem().toStdString();
    qint64 id = 0;
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.name);
        RunRecord run = c.run;
        run.id = ++id;
        ASSERT_TRUE(file.insert(run, registry));
        // An inserted row reads as Running until complete() gives it an end.
        EXPECT_EQ(file.run(id)->result, RunResult::Running);
        ASSERT_TRUE(file.complete(id, c.end));

        const RunRecord row = *file.run(id);
        EXPECT_EQ(row.jobKey, u"Backup");
        EXPECT_EQ(row.jobName, u"Nightly backup");
        EXPECT_EQ(row.jobType, c.run.jobType);
        EXPECT_EQ(HistoryText::causeLine(row.cause, row.causeJob), c.causeLine);
        EXPECT_EQ(row.due, c.run.due);
        EXPECT_EQ(row.start, c.run.start);
        EXPECT_EQ(row.end, c.end.end);
        // (65 − 2) s = 63 s, reported in milliseconds.
        EXPECT_EQ(row.duration(), 63000);
        EXPECT_EQ(HistoryText::resultLine(row.result, row.detail), c.resultLine);
        EXPECT_EQ(row.exitCode, c.end.exitCode);
        EXPECT_EQ(row.signal, c.end.signal);
        EXPECT_EQ(row.mail, c.end.mail);
    }
    // Newest first; job keys compare as the registry's do.
    const QList<RunRecord> rows = file.runs(u"BACKUP"_s);
    ASSERT_EQ(rows.size(), qsizetype(cases.size()));
    EXPECT_EQ(rows.front().id, id);
    EXPECT_TRUE(file.runs(u"Other"_s).isEmpty());
    EXPECT_EQ(file.lastRunId(), id);
    // 0x0077 covers the group and other permission bits, so none may be set.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
}

// Rows 1 and 3 belong to registry and row 2 to another; row 3 has ended. Row 1's stored 4 bytes
// are out of date once its file holds 14.
TEST_F(HistoryFileTest, RowsLeftRunningAreCompletedForTheirRegistryOnly)
{
    {
        HistoryFile file(path, HistoryFile::Access::Write);
        ASSERT_TRUE(file.insert(started(1, u"A"_s, noon), registry));
        ASSERT_TRUE(file.insert(started(2, u"B"_s, noon), u"/other/registry.db"_s));
        ASSERT_TRUE(file.insert(started(3, u"C"_s, noon), registry));
        ASSERT_TRUE(file.complete(3, endOf(RunResult::Succeeded, {}, 0)));
        ASSERT_TRUE(file.setOutputBytes(1, 4));
    }
    // The program outlived its scheduler and wrote on into its file.
    QDir().mkpath(HistoryFile::outputFolder(path));
    writeFile(HistoryFile::outputFile(path, 1), "tick 1\ntick 2\n");
    HistoryFile file(path, HistoryFile::Access::Write);
    // Only row 1 is completed. Row 2 has another registry and row 3 already has a result.
    EXPECT_EQ(file.completeInterrupted(registry), QList<qint64>{1});
    // The output size is taken from the file: "tick 1\ntick 2\n" is 14 bytes.
    EXPECT_EQ(file.run(1)->outputBytes, 14);
    EXPECT_EQ(HistoryText::resultLine(file.run(1)->result, file.run(1)->detail),
        u"interrupted: the scheduler ended");
    // No end time is recorded for an interrupted run.
    EXPECT_FALSE(file.run(1)->end.isValid());
    EXPECT_EQ(file.run(2)->result, RunResult::Running);
    EXPECT_EQ(file.run(3)->result, RunResult::Succeeded);
}

TEST_F(HistoryFileTest, TheNewestRunOfEachJobWhateverTheCaseOfItsKeyAndAReaderSeesWrites)
{
    HistoryFile writer(path, HistoryFile::Access::Write);
    HistoryFile reader(path, HistoryFile::Access::Read);
    ASSERT_TRUE(reader.isUsable()) << reader.problem().toStdString();
    EXPECT_TRUE(reader.lastRuns().isEmpty());
    // dataVersion() on the reader must change once the writer inserts.
    const qint64 before = reader.dataVersion();
    // Runs of four jobs interleaved; "backup" and "BACKUP" are one job. Two runs of "C"
    // share their start: the later row wins.
    const QList<std::pair<QString, int>> runs = {{u"Backup"_s, 0}, {u"A"_s, 5}, {u"C"_s, 30},
        {u"BACKUP"_s, 20}, {u"A"_s, 1}, {u"Zed"_s, 2}, {u"C"_s, 30}, {u"backup"_s, 10}};
    qint64 id = 0;
    for (const auto &[job, minute] : runs)
        ASSERT_TRUE(writer.insert(started(++id, job, noon.addSecs(60 * minute)), registry));
    EXPECT_NE(reader.dataVersion(), before);

    QList<RunRecord> newest = reader.lastRuns();
    // Sorted by id because lastRuns() order is not what is being tested.
    std::sort(newest.begin(), newest.end(), [](const RunRecord &a, const RunRecord &b) { return a.id < b.id; });
    QList<qint64> ids;
    for (const RunRecord &run : newest)
        ids.append(run.id);
    EXPECT_EQ(ids, (QList<qint64>{2, 4, 6, 7}));
    // The newest row keeps its key as written, "BACKUP".
    EXPECT_EQ(newest[1].jobKey, u"BACKUP"_s);
    EXPECT_EQ(newest[1].start, noon.addSecs(20 * 60));
}

// A running program's output file grows as it writes: what is there so far is its output.
TEST_F(HistoryFileTest, ARunsOutputIsReadWhileItRunsAndOnlyWhenCaptured)
{
    RunRecord run = started(7, u"Slow"_s, noon);
    ASSERT_TRUE(QDir().mkpath(HistoryFile::outputFolder(path)));
    // A running row whose file does not exist yet gives nullopt.
    EXPECT_EQ(HistoryFile::readOutput(path, run), std::nullopt); // running, nothing written yet
    writeFile(HistoryFile::outputFile(path, 7), "tick 1\n");
    EXPECT_EQ(HistoryFile::readOutput(path, run), QByteArray("tick 1\n"));
    run.result = RunResult::Succeeded;
    // An ended row whose outputBytes says nothing was kept gives nullopt, even though the file
    // exists.
    EXPECT_EQ(HistoryFile::readOutput(path, run), std::nullopt); // ended, and said nothing was kept
    run.outputBytes = 7;
    EXPECT_EQ(HistoryFile::readOutput(path, run), QByteArray("tick 1\n"));
    run.outputBytes = 0;
    writeFile(HistoryFile::outputFile(path, 7), QByteArray());
    // A recorded size of 0 with an empty file gives an empty array, not nullopt.
    EXPECT_EQ(HistoryFile::readOutput(path, run), QByteArray());
}

TEST_F(HistoryFileTest, ADamagedOrUnwritableFileIsNotUsedAndLeftAsItIs)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // 8192 bytes that are not a history database. They must stay byte for byte the same after the
    // failed open.
    const QByteArray garbage(8192, 'x');
    writeFile(path, garbage);
    {
        HistoryFile file(path, HistoryFile::Access::Write);
        EXPECT_FALSE(file.isUsable());
        EXPECT_FALSE(file.problem().isEmpty());
        EXPECT_FALSE(file.insert(started(1, u"A"_s, noon), registry));
        EXPECT_TRUE(file.runs().isEmpty());
    }
    EXPECT_EQ(readFile(path), garbage);

    // A file in place of its folder cannot be got round, also not by root.
    const QString blocked = path + u"/history.db"_s;
    // path is a file, so a folder cannot be made there. problem() gives this exact text.
    HistoryFile uncreatable(blocked, HistoryFile::Access::Write);
    EXPECT_FALSE(uncreatable.isUsable());
    EXPECT_EQ(uncreatable.problem(), u"it cannot be created");
}

TEST_F(HistoryFileTest, AFileOfModeReadOnlyIsNotWritten)
{
    { HistoryFile make(path, HistoryFile::Access::Write); }
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    // The mode does not bind root, so the test only means something when the file really is
    // read-only.
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "the file's mode does not bind root";
    HistoryFile file(path, HistoryFile::Access::Write);
    EXPECT_FALSE(file.isUsable());
    EXPECT_FALSE(file.problem().isEmpty());
}

TEST_F(HistoryFileTest, RetentionByAgeCountAndSizeOldestFirst)
{
    HistoryFile file(path, HistoryFile::Access::Write);
    qint64 id = 0;
    // Job A: one run a day for 10 days, each with 100 bytes of output; job B: 5 runs today.
    for (int day = 9; day >= 0; --day) {
        RunRecord r = started(++id, u"A"_s, noon.addDays(-day));
        r.result = RunResult::Succeeded;
        r.end = r.start.addSecs(1);
        r.outputBytes = 100;
        ASSERT_TRUE(file.insert(r, registry));
    }
    for (int i = 0; i < 5; ++i) {
        RunRecord r = started(++id, u"B"_s, noon.addSecs(i));
        r.result = RunResult::Failed;
        r.end = r.start;
        ASSERT_TRUE(file.insert(r, registry));
    }
    // A run still going is never purged.
    ASSERT_TRUE(file.insert(started(++id, u"A"_s, noon.addDays(-20)), registry));

    // The cutoff is one second before day 7's run. Rows 1 and 2 (days 9 and 8) are older and go.
    // Running row 16, twenty days old, stays.
    auto purged = file.purge({noon.addDays(-7).addSecs(-1), 0, 0});
    ASSERT_TRUE(purged);
    EXPECT_EQ(purged->rows, (QList<qint64>{1, 2})); // days 9 and 8
    // Keeping 3 per job: A's ended rows 3 to 10 keep 8, 9 and 10, and B's 11 to 15 keep 13 to 15.
    // Running row 16 is not counted.
    purged = file.purge({QDateTime(), 3, 0});
    ASSERT_TRUE(purged);
    std::sort(purged->rows.begin(), purged->rows.end());
    // A keeps its running row and its 3 newest; B its 3 newest.
    EXPECT_EQ(purged->rows, (QList<qint64>{3, 4, 5, 6, 7, 11, 12}));
    EXPECT_EQ(file.runs(u"A"_s).size(), 4);
    EXPECT_EQ(file.runs(u"B"_s).size(), 3);
    // A's kept rows hold 300 bytes, over 250. Dropping the oldest file, row 8's, leaves 200. The
    // row stays and its size becomes -1.
    purged = file.purge({QDateTime(), 0, 250});
    ASSERT_TRUE(purged);
    EXPECT_TRUE(purged->rows.isEmpty());
    EXPECT_EQ(purged->files, QList<qint64>{8}); // the oldest output goes, its row stays
    EXPECT_EQ(file.run(8)->outputBytes, -1);
    EXPECT_EQ(file.run(9)->outputBytes, 100);
}

} // namespace
