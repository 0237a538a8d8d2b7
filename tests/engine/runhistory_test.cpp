// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/engine.h"
#include "engine/historystartrecords.h"
#include "history/historyfile.h"
#include "history/runhistory.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/fakeprocesslauncher.h"
#include "support/files.h"
#include "support/schedulerfixture.h"
#include "support/tempprofile.h"
#include "support/writelock.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 12, 10), QTime(h, m, s, ms));
}

class EngineHistoryTest : public EngineFixture
{
protected:
    EngineHistoryTest() : EngineFixture(at(9, 59, 59, 500)) {}

    QString historyPath() const { return profile.path(u"history.db"_s); }

    void start()
    {
        settings.setText(settings::HistoryFile, historyPath());
        engine = std::make_unique<Engine>(Engine::Services{store, settings, log, clock, launcher,
            host, [](const QString &) { return std::optional<qint64>(qint64(1) << 40); }});
        engine->readSettings();
        engine->openHistory();
        engine->startOfDay(Engine::StartOfDayKind::StartUp);
        engine->setFirstShow(false);
    }
    void job(const QString &name, int type, std::initializer_list<std::pair<QString, QString>> extra = {})
    {
        store.writeString(name, u"sJobName"_s, name);
        store.writeInteger(name, u"iJobType"_s, type);
        store.writeInteger(name, u"iFrequency"_s, 1);
        store.writeInteger(name, u"iHour"_s, 10);
        store.writeInteger(name, u"iMin"_s, 0);
        store.writeInteger(name, u"iSec"_s, 0);
        store.writeString(name, u"sProgram"_s, u"/bin/prog-"_s + name);
        for (const auto &[key, value] : extra)
            store.writeString(name, key, value);
    }
    QList<RunRecord> rows(const QString &jobKey = QString())
    {
        engine->history()->waitForIdle();
        HistoryFile file(historyPath(), HistoryFile::Access::Read);
        return file.runs(jobKey);
    }
};

// A program's end as the launcher reports it, and what its row then holds.
struct ProgramEnd
{
    const char *name;
    int exitCode; // -1: killed by signal 9
    RunResult result;
    const char *detail;
};

class ProgramEnds : public EngineHistoryTest, public ::testing::WithParamInterface<ProgramEnd>
{
};

TEST_P(ProgramEnds, RowHoldsCauseDueResultAndExit)
{
    const ProgramEnd &c = GetParam();
    job(u"P"_s, 0);
    start();
    runUntil(at(10, 0, 0));
    ASSERT_EQ(launcher.processes().size(), 1);
    const QList<RunRecord> running = rows();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0].result, RunResult::Running);
    if (c.exitCode < 0)
        launcher.killBySignal(launcher.last()->handle, 9);
    else
        launcher.finishLast(c.exitCode);
    runUntil(at(10, 0, 2));
    const QList<RunRecord> done = rows();
    ASSERT_EQ(done.size(), 1);
    const RunRecord &r = done[0];
    EXPECT_EQ(r.jobKey, u"P"_s);
    EXPECT_EQ(r.jobType, 0);
    EXPECT_EQ(r.cause, RunCause::Schedule);
    EXPECT_EQ(r.due, at(10, 0, 0));
    EXPECT_EQ(r.start, at(10, 0, 0));
    EXPECT_TRUE(r.end.isValid());
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.detail, QString::fromUtf8(c.detail));
    if (c.exitCode < 0) {
        EXPECT_EQ(r.signal, 9);
        EXPECT_FALSE(r.exitCode.has_value());
    } else {
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_FALSE(r.signal.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Results, ProgramEnds,
    ::testing::Values(ProgramEnd{"Succeeded", 0, RunResult::Succeeded, ""},
        ProgramEnd{"ExitCode", 3, RunResult::Failed, "exit code: 3"},
        ProgramEnd{"Signal", -1, RunResult::Failed, "killed by signal 9"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineHistoryTest, ProgramThatCannotStartSaysWhy)
{
    job(u"P"_s, 0);
    launcher.setStartFailure(u"No such file or directory"_s);
    start();
    runUntil(at(10, 0, 1));
    const QList<RunRecord> r = rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].result, RunResult::CouldNotStart);
    EXPECT_EQ(r[0].detail, u"No such file or directory"_s);
}

TEST_F(EngineHistoryTest, TerminationNamesItsRule)
{
    job(u"P"_s, 0, {{u"iTerminationType"_s, u"1"_s}, {u"iTerminationDur"_s, u"1"_s}});
    start();
    runUntil(at(10, 1, 2));
    const QList<RunRecord> r = rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].result, RunResult::Terminated);
    EXPECT_EQ(r[0].detail, u"after 1 minute"_s);
}

TEST_F(EngineHistoryTest, RunNowAndItsFollowUpNameTheirCause)
{
    job(u"A"_s, 0, {{u"iPostSuccessCode"_s, u"1"_s}, {u"sPostSuccessFile"_s, u"B"_s}});
    job(u"B"_s, 0);
    store.writeInteger(u"A"_s, u"iHour"_s, 20);
    store.writeInteger(u"B"_s, u"iHour"_s, 20);
    start();
    ASSERT_TRUE(engine->startOnRequest(u"A"_s));
    runUntil(at(10, 0, 0));
    launcher.finishLast(0);
    runUntil(at(10, 0, 1));
    ASSERT_EQ(launcher.processes().size(), 2);
    const QList<RunRecord> a = rows(u"A"_s);
    const QList<RunRecord> b = rows(u"B"_s);
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(a[0].cause, RunCause::RunNow);
    EXPECT_FALSE(a[0].due.isValid());
    EXPECT_EQ(a[0].result, RunResult::Succeeded);
    EXPECT_EQ(b[0].cause, RunCause::FollowUp);
    EXPECT_EQ(b[0].causeJob, u"A"_s);
    EXPECT_EQ(b[0].result, RunResult::Running);
}

TEST_F(EngineHistoryTest, FileJobsAndRefusedStartsHaveRows)
{
    // A file job without a source fails; a prestart that is never met refuses its start once
    // for the minute, though the loop asks at every tick.
    job(u"F"_s, 2);
    job(u"R"_s, 0, {{u"bCheckPreStart"_s, u"1"_s}, {u"bCheckDiskFree"_s, u"1"_s},
                       {u"iDiskFreeMb"_s, u"2000000000"_s}});
    start();
    runUntil(at(10, 0, 1));
    const QList<RunRecord> f = rows(u"F"_s);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].jobType, 2);
    EXPECT_EQ(f[0].result, RunResult::Failed);
    EXPECT_TRUE(f[0].end.isValid());
    const QList<RunRecord> r = rows(u"R"_s);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].result, RunResult::PrestartRefused);
    EXPECT_EQ(launcher.processes().size(), 0);
}

TEST_F(EngineHistoryTest, RunLeftOpenIsInterruptedAtTheNextStart)
{
    job(u"P"_s, 0);
    start();
    runUntil(at(10, 0, 0));
    ASSERT_EQ(rows().value(0).result, RunResult::Running);
    // The scheduler goes without seeing the end; the next one completes the row.
    engine.reset();
    start();
    const QList<RunRecord> r = rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].result, RunResult::Interrupted);
    EXPECT_EQ(r[0].detail, u"the scheduler ended"_s);
    EXPECT_FALSE(r[0].end.isValid());
}

// A reload never reopens the history under a run going on (that would mark it interrupted
// and make a second writer of the file). A changed history file takes the runs started
// after the change, while a run going on ends in the file it began in; going back to that
// file takes up the history still open for it rather than open the file again.
TEST_F(EngineHistoryTest, ARunEndsInTheHistoryItBeganInAcrossReloads)
{
    const QString other = profile.path(u"other/history.db"_s);
    const auto rowsOf = [](const QString &path) {
        return QFile::exists(path) ? HistoryFile(path, HistoryFile::Access::Read).runs() : QList<RunRecord>();
    };
    job(u"P"_s, 0);
    job(u"Q"_s, 0, {{u"iSec"_s, u"5"_s}});
    start();
    runUntil(at(10, 0, 0));
    ASSERT_EQ(launcher.processes().size(), 1);
    const ProcessHandle p = launcher.last()->handle;
    RunHistory *const first = engine->history();

    // As the configuration dialog's OK does, and as SIGHUP and the bus do.
    engine->readSettings();
    engine->openHistory();
    engine->reloadSettingsAndRefresh();
    EXPECT_EQ(engine->history(), first);

    settings.setText(settings::HistoryFile, other);
    engine->reloadSettingsAndRefresh();
    ASSERT_NE(engine->history(), first);
    EXPECT_EQ(engine->history()->path(), other);
    runUntil(at(10, 0, 5));
    ASSERT_EQ(launcher.processes().size(), 2);
    const ProcessHandle q = launcher.last()->handle;
    EXPECT_TRUE(waitFor([&] {
        const QList<RunRecord> r = rowsOf(other);
        return r.size() == 1 && r[0].jobKey == u"Q"_s && r[0].result == RunResult::Running;
    }));

    settings.setText(settings::HistoryFile, historyPath());
    engine->reloadSettingsAndRefresh();
    EXPECT_EQ(engine->history(), first);

    launcher.finish(p, 0);
    launcher.finish(q, 2);
    runUntil(at(10, 0, 7));
    EXPECT_TRUE(waitFor([&] {
        const QList<RunRecord> r = rowsOf(historyPath());
        return r.size() == 1 && r[0].jobKey == u"P"_s && r[0].result == RunResult::Succeeded;
    })) << "P's run ended in the history it began in";
    EXPECT_TRUE(waitFor([&] {
        const QList<RunRecord> r = rowsOf(other);
        return r.size() == 1 && r[0].result == RunResult::Failed && r[0].exitCode == 2;
    })) << "Q's history stays open for its end";
}

// A resume asks for the last scheduled starts without waiting for the history's thread:
// with that thread held up by another program's lock, the answer is there at once, with the
// start just made, which is not in the file yet.
TEST(HistoryStartRecords, AnswerWithoutWaitingForTheHistory)
{
    TempProfile profile;
    const QString path = profile.path(u"history.db"_s);
    RunHistory(path, profile.registryPath()).waitForIdle();
    WriteLock lock(path);
    ASSERT_TRUE(lock.isHeld());
    RunHistory history(path, profile.registryPath());
    RunRecord run;
    run.jobKey = u"Backup"_s;
    run.jobName = u"Backup"_s;
    run.due = at(10, 0, 0);
    run.start = run.due.addSecs(1);
    history.begin(run);
    HistoryStartRecords records(history);
    EXPECT_EQ(records.lastScheduledStarts().value(u"BACKUP"_s), run.due.toSecsSinceEpoch());
    EXPECT_TRUE(HistoryFile(path, HistoryFile::Access::Read).runs().isEmpty());
}

} // namespace
