// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/engine.h"
#include "engine/enginetext.h"
#include "history/historyfile.h"
#include "history/runhistory.h"
#include "store/missedstartbook.h"
#include "support/localzone.h"
#include "platform/desktopnotifier.h"
#include "support/schedulerfixture.h"
#include "support/writelock.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDate yesterday(2026, 12, 12);
const QDate today(2026, 12, 13);

QDateTime at(const QDate &date, int h, int m, int s = 0) { return QDateTime(date, QTime(h, m, s)); }

// A scheduler that ran yesterday evening and stopped, and one that starts today: what
// the second finds missed, says and catches up.
class CatchUpTest : public EngineFixture
{
protected:
    CatchUpTest() : EngineFixture(at(yesterday, 20, 0)) {}

    LocalZone zone{"Europe/Berlin"};

    QString historyPath() const { return profile.path(u"history.db"_s); }

    // As the programs start it: settings, history, Start of Day, then the missed starts.
    void start()
    {
        settings.setText(settings::HistoryFile, historyPath());
        Engine::Services services{store, settings, log, clock, launcher, host,
            [](const QString &) { return std::optional<qint64>(qint64(1) << 40); }};
        services.notifier = notifier;
        engine = std::make_unique<Engine>(services);
        engine->readSettings();
        engine->openHistory();
        engine->startOfDay(Engine::StartOfDayKind::StartUp);
        engine->setFirstShow(false);
        engine->schedulerStarted();
    }
    QList<RunRecord> rows(const QString &jobKey)
    {
        engine->history()->waitForIdle();
        HistoryFile file(historyPath(), HistoryFile::Access::Read);
        return file.runs(jobKey);
    }
    // Yesterday's scheduler: it sees the jobs at 20:00 and runs until 23:00.
    void ranYesterday()
    {
        start();
        clock.set(at(yesterday, 23, 0));
        engine->tick();
        engine.reset();
    }
    void program(const QString &job, int h, int m, QList<std::pair<QString, QString>> extra = {})
    {
        store.writeString(job, u"sJobName"_s, job);
        store.writeInteger(job, u"iJobType"_s, 0);
        store.writeInteger(job, u"iFrequency"_s, 1);
        store.writeInteger(job, u"iHour"_s, h);
        store.writeInteger(job, u"iMin"_s, m);
        store.writeInteger(job, u"iSec"_s, 0);
        store.writeString(job, u"sProgram"_s, u"/bin/prog-"_s + job);
        for (const auto &[name, value] : extra)
            store.writeString(job, name, value);
    }
    int startsOf(const QString &job) const
    {
        int n = 0;
        for (const auto &p : launcher.processes())
            n += p.request.arguments.value(0) == u"/bin/prog-"_s + job;
        return n;
    }
    QStringList linesWith(const QString &part) const { return logLines().filter(part); }
    void tickUntil(const QDateTime &until)
    {
        while (clock.now() < until) {
            clock.advanceMs(1000);
            engine->tick();
        }
    }
};

const QString nightlyMissed = u"Job: Nightly missed its start at 2026-12-13 02:30:00 (the scheduler was not running)"_s;

TEST_F(CatchUpTest, AMissedStartIsSaidAndNotStartedByDefault)
{
    program(u"Nightly"_s, 2, 30);
    ranYesterday();
    clock.set(at(today, 8, 0));
    start();
    EXPECT_EQ(linesWith(u"missed"_s), QStringList{nightlyMissed});
    EXPECT_EQ(host.statuses.last(), EngineText::missedSummary(1, 0));
    EXPECT_EQ(host.statuses.last(), u"1 missed start; 0 caught up"_s);
    tickUntil(at(today, 8, 3));
    EXPECT_EQ(startsOf(u"Nightly"_s), 0);

    // Said once: the next start of the scheduler finds nothing new.
    engine.reset();
    clock.set(at(today, 9, 0));
    start();
    EXPECT_EQ(linesWith(u"missed"_s).size(), 1);
}

TEST_F(CatchUpTest, CatchUpStartsOnceAfterTheDelay)
{
    program(u"Nightly"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    ranYesterday();
    clock.set(at(today, 8, 0));
    start();
    EXPECT_EQ(host.statuses.last(), u"1 missed start; 1 to catch up"_s);
    ASSERT_EQ(engine->catchUp().planned().size(), 1);
    EXPECT_EQ(engine->nextWake(), at(today, 8, 1).toMSecsSinceEpoch());
    tickUntil(at(today, 8, 0, 59));
    EXPECT_EQ(startsOf(u"Nightly"_s), 0);
    tickUntil(at(today, 8, 1, 0));
    EXPECT_EQ(startsOf(u"Nightly"_s), 1);
    EXPECT_EQ(linesWith(u"catch-up"_s),
        QStringList{u"Job: Nightly catch-up start for its missed start at 2026-12-13 02:30:00"_s});
    EXPECT_EQ(host.statuses.filter(u"missed"_s).last(), u"1 missed start; 1 caught up"_s);
    launcher.finishLast(0);
    tickUntil(at(today, 8, 5));
    EXPECT_EQ(startsOf(u"Nightly"_s), 1);
}

// A catch-up still to be made is the job's next start in its Next Run cell, marked, until
// it has started.
TEST_F(CatchUpTest, APendingCatchUpIsTheNextRun)
{
    program(u"Nightly"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    ranYesterday();
    clock.set(at(today, 8, 0));
    start();
    const QString catchUpCell = u"2026-12-13 08:01:00 "_s + EngineText::nextRunCatchUpMark();
    EXPECT_EQ(catchUpCell, u"2026-12-13 08:01:00 (catch-up)"_s);
    EXPECT_EQ(engine->nextRunCell(u"Nightly"_s), catchUpCell);
    ASSERT_FALSE(host.rowUpdates.isEmpty());
    EXPECT_EQ(host.rowUpdates.last().first, u"Nightly"_s);
    EXPECT_EQ(host.rowUpdates.last().second.nextRun, catchUpCell);
    EXPECT_EQ(engine->firstNextStart()->start.utc, at(today, 8, 1).toSecsSinceEpoch());
    // Held, it would be dropped: not shown.
    engine->holdByUser(u"Nightly"_s, true);
    EXPECT_EQ(engine->nextRunCell(u"Nightly"_s), QString());
    engine->holdByUser(u"Nightly"_s, false);
    EXPECT_EQ(engine->nextRunCell(u"Nightly"_s), catchUpCell);
    tickUntil(at(today, 8, 1, 1));
    ASSERT_EQ(startsOf(u"Nightly"_s), 1);
    EXPECT_EQ(engine->nextRunCell(u"Nightly"_s), u"2026-12-14 02:30:00"_s);
}

struct RecordingDesk : DesktopNotifier
{
    QList<DesktopNotice> shown;
    void show(const DesktopNotice &notice) override { shown.append(notice); }
};

// One desktop notice per batch, once its catch-ups have started.
TEST_F(CatchUpTest, ABatchOfMissedStartsIsOneNoticeWhenItsCatchUpsHaveStarted)
{
    RecordingDesk desk;
    notifier = &desk;
    program(u"Nightly"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    program(u"Early"_s, 5, 0);
    program(u"Quiet"_s, 6, 0, {{u"bDesktopNotify"_s, u"0"_s}});
    ranYesterday();
    clock.set(at(today, 8, 0));
    start();
    EXPECT_TRUE(desk.shown.isEmpty());
    tickUntil(at(today, 8, 1, 1));
    ASSERT_EQ(desk.shown.size(), 1);
    EXPECT_EQ(desk.shown[0].summary, u"2 missed starts; 1 caught up"_s);
    EXPECT_TRUE(desk.shown[0].critical);
    EXPECT_TRUE(desk.shown[0].body.contains(u"Nightly"_s));
    EXPECT_FALSE(desk.shown[0].body.contains(u"Quiet"_s));
    engine.reset();
    notifier = nullptr;
}

// Nothing to catch up: the notice comes with the look.
TEST_F(CatchUpTest, MissedStartsWithNothingToCatchUpAreOneNoticeAtOnce)
{
    RecordingDesk desk;
    notifier = &desk;
    program(u"Nightly"_s, 2, 30);
    program(u"Early"_s, 5, 0);
    ranYesterday();
    clock.set(at(today, 8, 0));
    start();
    ASSERT_EQ(desk.shown.size(), 1);
    EXPECT_EQ(desk.shown[0].summary, u"2 missed starts; 0 caught up"_s);
    engine.reset();
    notifier = nullptr;
}

TEST_F(CatchUpTest, WhatIsNotMissedOrNotCaughtUp)
{
    // Older than its hours: only said.
    program(u"Short"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}, {u"iCatchUpHours"_s, u"4"_s}});
    // Ran today at its time (the store says so).
    program(u"Ran"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    // Next regular start within the delay: runs then.
    program(u"Soon"_s, 0, 0, {{u"bCatchUp"_s, u"1"_s}, {u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"0"_s}});
    // Held: said, not started.
    program(u"Held"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}, {u"bHold"_s, u"1"_s}});
    // Edited after its missed time, while no scheduler ran.
    program(u"Edited"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    ranYesterday();
    store.writeString(u"Ran"_s, u"sLastStartDate"_s, u"2026-12-13"_s);
    store.writeString(u"Ran"_s, u"sLastStartTime"_s, u"02:30:00"_s);
    store.writeInteger(u"Edited"_s, u"iHour"_s, 3);
    // A job nobody had seen has missed nothing.
    program(u"New"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    clock.set(at(today, 7, 59, 30));
    start();
    const QStringList missed = linesWith(u"missed its start"_s);
    EXPECT_EQ(missed.size(), 3) << missed.join(u'\n').toStdString();
    EXPECT_EQ(missed.filter(u"Short"_s).size(), 1);
    EXPECT_EQ(missed.filter(u"Soon missed its start at 2026-12-13 07:00:00"_s).size(), 1);
    EXPECT_EQ(missed.filter(u"Held"_s).size(), 1);
    EXPECT_TRUE(engine->catchUp().planned().isEmpty());
}

TEST_F(CatchUpTest, ThirtyJobsOnePerSpacingOldestFirst)
{
    settings.setInteger(settings::CatchUpDelaySec, 2);
    for (int i = 0; i < 30; ++i)
        program(u"Job%1"_s.arg(29 - i, 2, 10, QLatin1Char('0')), 1, 29 - i, {{u"bCatchUp"_s, u"1"_s}});
    ranYesterday();
    clock.set(at(today, 8, 0));
    start();
    tickUntil(at(today, 8, 0, 2));
    EXPECT_EQ(launcher.processes().size(), 1);
    tickUntil(at(today, 8, 0, 11));
    EXPECT_EQ(launcher.processes().size(), 1);
    tickUntil(at(today, 8, 5));
    ASSERT_EQ(launcher.processes().size(), 30);
    // Job00 was due at 01:00, the oldest; Job29 at 01:29.
    EXPECT_EQ(launcher.processes().front().request.arguments.value(0), u"/bin/prog-Job00"_s);
    EXPECT_EQ(launcher.processes().back().request.arguments.value(0), u"/bin/prog-Job29"_s);
}

TEST_F(CatchUpTest, AResumeAcrossMidnightRunsStartOfDayThenSaysWhatWasMissed)
{
    program(u"Nightly"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    start();
    clock.set(at(yesterday, 23, 50));
    engine->tick();
    engine->sleeping();
    clock.set(at(today, 8, 0));
    engine->resumed();
    const QStringList lines = logLines();
    const qsizetype startOfDay = lines.indexOf(u"Auto Start of day procedure. There are 1 jobs for this day."_s);
    const qsizetype missed = lines.indexOf(u"Job: Nightly missed its start at 2026-12-13 02:30:00 (the computer was asleep)"_s);
    ASSERT_GE(startOfDay, 0);
    EXPECT_GT(missed, startOfDay);
    // Not started late by the loop's first look after the sleep, but once, after the delay.
    engine->tick();
    EXPECT_EQ(startsOf(u"Nightly"_s), 0);
    tickUntil(at(today, 8, 1, 1));
    EXPECT_EQ(startsOf(u"Nightly"_s), 1);
}

TEST_F(CatchUpTest, AJumpForwardMissesAndAJumpBackDoesNot)
{
    program(u"Nightly"_s, 2, 30);
    clock.set(at(today, 1, 0));
    start();
    clock.set(at(today, 4, 0));
    engine->clockSet(3 * 3600 * 1000);
    EXPECT_EQ(linesWith(u"missed"_s),
        QStringList{u"Job: Nightly missed its start at 2026-12-13 02:30:00 (the clock moved forward)"_s});
    clock.set(at(today, 1, 0));
    engine->clockSet(-3 * 3600 * 1000);
    clock.set(at(today, 4, 0));
    engine->clockSet(3 * 3600 * 1000);
    // The start was said already; the jump back made nothing missed.
    EXPECT_EQ(linesWith(u"missed"_s).size(), 1);
}

TEST_F(CatchUpTest, ATerminationTimeThatPassedInTheSleepFiresAtOnce)
{
    program(u"Long"_s, 22, 0, {{u"iTerminationType"_s, u"2"_s}, {u"iTerminationHour"_s, u"23"_s},
        {u"iTerminationMin"_s, u"30"_s}, {u"iTerminationSec"_s, u"0"_s}});
    clock.set(at(yesterday, 21, 59, 59));
    start();
    tickUntil(at(yesterday, 22, 0, 1));
    ASSERT_EQ(startsOf(u"Long"_s), 1);
    engine->sleeping();
    clock.set(at(today, 1, 0));
    engine->resumed();
    engine->tick();
    EXPECT_TRUE(launcher.processes().front().terminated);
}

TEST_F(CatchUpTest, TheHistorySaysMissedAndCatchUpAndItsLastScheduledStartCounts)
{
    program(u"Nightly"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    program(u"Ran"_s, 2, 30);
    ranYesterday();
    {
        // Today's 02:30 start of "Ran" as another scheduler of this registry recorded it.
        HistoryFile file(historyPath(), HistoryFile::Access::Write);
        RunRecord run;
        run.jobKey = u"Ran"_s;
        run.jobName = u"Ran"_s;
        run.due = at(today, 2, 30);
        run.start = run.due;
        run.end = run.due.addSecs(5);
        run.result = RunResult::Succeeded;
        ASSERT_TRUE(file.insert(run, store.registryPath()));
    }
    clock.set(at(today, 8, 0));
    start();
    EXPECT_EQ(linesWith(u"missed its start"_s), QStringList{nightlyMissed});
    tickUntil(at(today, 8, 1, 1));
    const QList<RunRecord> nightly = rows(u"Nightly"_s);
    ASSERT_EQ(nightly.size(), 2);
    // Newest first: the catch-up run, then the row that says it was missed.
    EXPECT_EQ(nightly[0].cause, RunCause::CatchUp);
    EXPECT_EQ(nightly[0].due, at(today, 2, 30));
    EXPECT_EQ(nightly[0].result, RunResult::Running);
    EXPECT_EQ(nightly[1].cause, RunCause::Missed);
    EXPECT_EQ(nightly[1].result, RunResult::Missed);
    EXPECT_EQ(nightly[1].due, at(today, 2, 30));
    EXPECT_EQ(nightly[1].detail, u"the scheduler was not running"_s);
    EXPECT_EQ(rows(u"Ran"_s).size(), 1);
}

TEST_F(CatchUpTest, TheBookForgetsRemovedJobs)
{
    program(u"Nightly"_s, 2, 30);
    program(u"Gone"_s, 2, 30);
    start();
    MissedStartBook book(store);
    EXPECT_EQ(book.entries().size(), 2);
    store.eraseJob(u"Gone"_s);
    engine.reset();
    clock.set(at(today, 8, 0));
    start();
    EXPECT_EQ(book.entries().keys(), QStringList{u"NIGHTLY"_s});
    EXPECT_EQ(book.runningUntil(), at(today, 8, 0).toSecsSinceEpoch());
}

// An edit saved shortly before the scheduler ends is answered for from the edit on: the
// next scheduler says the start the edited schedule missed and catches it up. The edit comes
// from this program (its refresh after the save) or from another (seen at the next tick).
class EditBeforeTheEndTest : public CatchUpTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(EditBeforeTheEndTest, IsRecordedAtOnce)
{
    const bool elsewhere = GetParam();
    program(u"Nightly"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    start();
    clock.set(at(yesterday, 22, 0));
    engine->tick(); // the book's 5-minute checkpoint
    clock.set(at(yesterday, 22, 0, 30));
    if (elsewhere) {
        Registry other;
        JobStore otherStore(other);
        ASSERT_TRUE(otherStore.writeInteger(u"Nightly"_s, u"iHour"_s, 3));
        engine->tick();
    } else {
        store.writeInteger(u"Nightly"_s, u"iHour"_s, 3);
        engine->refreshJobList();
    }
    clock.set(at(yesterday, 22, 0, 50));
    engine.reset();

    clock.set(at(today, 8, 0));
    start();
    EXPECT_EQ(linesWith(u"missed its start"_s),
        QStringList{u"Job: Nightly missed its start at 2026-12-13 03:30:00 (the scheduler was not running)"_s})
        << logLines().join(u'\n').toStdString();
    EXPECT_EQ(engine->catchUp().planned().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(ByWhom, EditBeforeTheEndTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Elsewhere" : "HereAndRefreshed"; });

// The book never waits for a registry another program holds: the edit is kept back and
// written at a later tick once the lock is gone.
TEST_F(CatchUpTest, AnEditIsWrittenToTheBookAfterAnotherProgramsLock)
{
    program(u"Nightly"_s, 2, 30, {{u"bCatchUp"_s, u"1"_s}});
    start();
    clock.set(at(yesterday, 22, 0));
    engine->tick();
    store.writeInteger(u"Nightly"_s, u"iHour"_s, 3);
    {
        WriteLock lock(registry.path());
        ASSERT_TRUE(lock.isHeld());
        QElapsedTimer elapsed;
        elapsed.start();
        clock.set(at(yesterday, 22, 0, 30));
        engine->refreshJobList();
        clock.set(at(yesterday, 22, 0, 31));
        engine->tick();
        // Far below the registry's busy wait of 10 s.
        EXPECT_LT(elapsed.elapsed(), 5000);
    }
    clock.set(at(yesterday, 22, 0, 32));
    engine->tick();
    // Written: a crash now loses nothing of it.
    const QHash<QString, MissedStartBook::Entry> entries = MissedStartBook(store).entries();
    EXPECT_EQ(entries.value(u"NIGHTLY"_s).sinceUtc, at(yesterday, 22, 0, 30).toSecsSinceEpoch());
    engine.reset();
    clock.set(at(today, 8, 0));
    start();
    EXPECT_EQ(linesWith(u"missed its start"_s),
        QStringList{u"Job: Nightly missed its start at 2026-12-13 03:30:00 (the scheduler was not running)"_s});
}

// Catch-ups not made when the scheduler ends are made by the next one, oldest first after
// its own delay and spacing; one made is not made again, and one whose job was changed,
// held or removed in between is dropped, said as at its moment.
TEST_F(CatchUpTest, PendingCatchUpsSurviveARestart)
{
    const QStringList jobs = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s};
    for (int i = 0; i < jobs.size(); ++i)
        program(jobs[i], 1, 10 * i, {{u"bCatchUp"_s, u"1"_s}});
    ranYesterday();
    clock.set(at(today, 8, 0));
    start();
    ASSERT_EQ(engine->catchUp().planned().size(), 6);
    tickUntil(at(today, 8, 1, 0));
    EXPECT_EQ(launcher.processes().size(), 1);
    clock.set(at(today, 8, 1, 5));
    engine.reset();

    // While no scheduler runs: C changed, D held, E removed.
    store.writeInteger(u"C"_s, u"iMin"_s, 25);
    store.writeBoolean(u"D"_s, u"bHold"_s, true);
    store.eraseJob(u"E"_s);
    clock.set(at(today, 8, 2));
    const qsizetype before = logLines().size();
    start();
    const QStringList lines = logLines().mid(before);
    // Said by the first scheduler, not again.
    EXPECT_TRUE(lines.filter(u"missed its start"_s).isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(u"catch-up not started"_s),
        (QStringList{u"Job: C catch-up not started: "_s + EngineText::catchUpScheduleChanged(),
            u"Job: D catch-up not started: hold"_s}));
    const QList<CatchUpPlanner::Start> planned = engine->catchUp().planned();
    ASSERT_EQ(planned.size(), 2);
    EXPECT_EQ(planned[0].key, u"B"_s);
    EXPECT_EQ(planned[0].atUtc, at(today, 8, 3).toSecsSinceEpoch());
    EXPECT_EQ(planned[1].key, u"F"_s);
    EXPECT_EQ(planned[1].atUtc, at(today, 8, 3, 10).toSecsSinceEpoch());
    tickUntil(at(today, 8, 4));
    EXPECT_EQ(startsOf(u"A"_s), 1);
    EXPECT_EQ(startsOf(u"B"_s), 1);
    EXPECT_EQ(startsOf(u"F"_s), 1);
    EXPECT_EQ(launcher.processes().size(), 3);
    EXPECT_EQ(logLines().mid(before).filter(u"catch-up start"_s),
        (QStringList{u"Job: B catch-up start for its missed start at 2026-12-13 01:10:00"_s,
            u"Job: F catch-up start for its missed start at 2026-12-13 01:50:00"_s}));
    EXPECT_TRUE(MissedStartBook(store).pending().isEmpty());

    // Nothing is left for a third scheduler.
    engine.reset();
    clock.set(at(today, 8, 10));
    start();
    EXPECT_TRUE(engine->catchUp().planned().isEmpty());
}

} // namespace
