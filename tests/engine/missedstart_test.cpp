// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/catchupplanner.h"
#include "engine/engine.h"
#include "engine/localtimeline.h"
#include "engine/missedstart.h"
#include "engine/schedule.h"
#include "support/localzone.h"
#include "support/schedulerfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds the values of a job that starts every day at h:m:s, frequency 1 with hour, minute and
// second; the second defaults to 0, so daily(2, 30) is 02:30:00.
QList<Registry::Value> daily(int h, int m, int s = 0)
{
    return {{u"iFrequency"_s, u"1"_s}, {u"iHour"_s, QString::number(h)},
        {u"iMin"_s, QString::number(m)}, {u"iSec"_s, QString::number(s)}};
}

// Reads the text as local wall time, which is Qt's default for fromString, and returns epoch
// seconds. The result therefore depends on the zone in force, and the test below builds its
// LocalZone before any call.
qint64 utcOf(const char *local)
{
    return QDateTime::fromString(QString::fromLatin1(local), u"yyyy-MM-dd hh:mm:ss"_s).toSecsSinceEpoch();
}

// Turns epoch seconds back into local wall text in the same format, so a result can be compared
// with a row's expected string.
QString localText(qint64 utc)
{
    return QDateTime::fromSecsSinceEpoch(utc).toString(u"yyyy-MM-dd hh:mm:ss"_s);
}

struct FinderCase
{
    const char *name;
    // Registry values handed to Schedule::fromValues; a value listed later in the list is appended
    // after the daily ones.
    QList<Registry::Value> values;
    const char *since; // last scheduled start or the moment a scheduler was answerable
    const char *now;
    const char *expected; // nullptr: nothing missed
};

// Worked rows: with since twelve days back and now at 08:00, twelve nightly 02:30 slots lie in the
// window, but only today's is reported. A since at or after the slot, such as 02:30:10, leaves
// nothing. With now at 08:00:30, a slot at second 0 or 30, or a listed 08:00:40, is left to the
// loop, while 08:00:10 is missed. With sFrequency Data 0100000 and now on a Sunday, the latest
// start is the Monday before.
const FinderCase finderCases[] = {
    {"NightlyMissedWhileOff", daily(2, 30), "2026-12-12 02:30:00", "2026-12-13 08:00:00", "2026-12-13 02:30:00"},
    {"OnlyTheMostRecentOfManySlots", daily(2, 30), "2026-12-01 02:30:00", "2026-12-13 08:00:00", "2026-12-13 02:30:00"},
    {"YesterdaysSlotWhenTodaysIsAhead", daily(9, 0), "2026-12-10 09:00:00", "2026-12-13 08:00:00", "2026-12-12 09:00:00"},
    {"ItDidRun", daily(2, 30), "2026-12-13 02:30:00", "2026-12-13 08:00:00", nullptr},
    {"EditedAfterItsMissedTime", daily(2, 30), "2026-12-13 05:00:00", "2026-12-13 08:00:00", nullptr},
    {"FirstSeenInItsMinute", daily(2, 30), "2026-12-13 02:30:10", "2026-12-13 08:00:00", nullptr},
    {"ClockSetBack", daily(2, 30), "2026-12-13 09:00:00", "2026-12-13 08:00:00", nullptr},
    {"TheMinuteOfNowIsTheLoops", daily(8, 0), "2026-12-11 08:00:00", "2026-12-13 08:00:30", "2026-12-12 08:00:00"},
    {"ListedMinutes", {{u"iFrequency"_s, u"1"_s}, {u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"15"_s}, {u"sCustomTime1"_s, u"45"_s}},
        "2026-12-12 23:45:00", "2026-12-13 08:00:00", "2026-12-13 07:45:00"},
    {"ListedTimes", {{u"iFrequency"_s, u"1"_s}, {u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"06:10:00"_s}, {u"sCustomTime1"_s, u"12:00:00"_s}},
        "2026-12-12 12:00:00", "2026-12-13 08:00:00", "2026-12-13 06:10:00"},
    {"WeekdaysOnly", daily(2, 30) + QList<Registry::Value>{{u"iFrequency"_s, u"4"_s}, {u"sFrequency Data"_s, u"0100000"_s}},
        "2026-11-01 00:00:00", "2026-12-13 08:00:00", "2026-12-07 02:30:00"},
    {"EveryNMinutesMissesNothing", {{u"iFrequency"_s, u"1"_s}, {u"iCustomTimeType"_s, u"3"_s}, {u"iCustomTimeHourMin"_s, u"5"_s}},
        "2026-12-12 00:00:00", "2026-12-13 08:00:00", nullptr},
    {"AfterStartUpMissesNothing", {{u"iFrequency"_s, u"1"_s}, {u"iCustomTimeType"_s, u"4"_s}, {u"iCustomTimeHourMin"_s, u"5"_s}},
        "2026-12-12 00:00:00", "2026-12-13 08:00:00", nullptr},
    {"OnDemandMissesNothing", daily(2, 30) + QList<Registry::Value>{{u"iCustomTimeType"_s, u"-1"_s}},
        "2026-12-12 00:00:00", "2026-12-13 08:00:00", nullptr},
    {"ADateLongAgo", daily(2, 30) + QList<Registry::Value>{{u"iFrequency"_s, u"5"_s}, {u"sFreq0"_s, u"2026/03/01"_s}},
        "2026-01-01 00:00:00", "2026-12-13 08:00:00", "2026-03-01 02:30:00"},
    // 02:30 does not exist on 28 March 2027 in Berlin: it is 03:30 CEST.
    {"InTheSpringGap", daily(2, 30), "2027-03-27 02:30:00", "2027-03-28 10:00:00", "2027-03-28 03:30:00"},
    // Earlier in the minute of now: missed unless the loop still starts the job in it.
    {"AnEarlierSecondOfTheMinuteOfNow", daily(8, 0, 10), "2026-12-13 07:00:00", "2026-12-13 08:00:30", "2026-12-13 08:00:10"},
    {"ItsSecondIsNowTheLoops", daily(8, 0, 30), "2026-12-13 07:00:00", "2026-12-13 08:00:30", nullptr},
    {"AListedTimeStillDueIsTheLoops",
        {{u"iFrequency"_s, u"1"_s}, {u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"08:00:40"_s}},
        "2026-12-13 07:00:00", "2026-12-13 08:00:30", nullptr},
    {"RunningUntilEarlierInItsMinute", daily(8, 0, 10), "2026-12-13 08:00:05", "2026-12-13 08:00:30", "2026-12-13 08:00:10"},
    {"RunningUntilAfterItsSecond", daily(8, 0, 10), "2026-12-13 08:00:12", "2026-12-13 08:00:30", nullptr},
    {"AfterTheAutumnRepeat", daily(2, 30), "2026-10-24 02:30:00", "2026-10-25 10:00:00", "2026-10-25 02:30:00"},
};

class Finder : public ::testing::TestWithParam<FinderCase>
{
};

// Asks lastMissedStart for the one start the schedule missed between since and now, and compares
// it as local text with the row.
TEST_P(Finder, MostRecentMissedStart)
{
    // Kept alive for the whole test, so utcOf and localText work in Berlin wall time, which the
    // spring-gap and autumn-repeat rows depend on.
    const LocalZone zone("Europe/Berlin");
    const FinderCase &c = GetParam();
    const qint64 now = utcOf(c.now);
    // The timeline starts 400 days before now, far enough back for the oldest since in the table,
    // which is in ADateLongAgo, 346 days before now.
    const LocalTimeline timeline(QDateTime::fromSecsSinceEpoch(now - 400 * 86400), 402);
    const auto missed = lastMissedStart(Schedule::fromValues(c.values), utcOf(c.since), now, timeline);
    if (!c.expected) {
        // Google Test evaluates the streamed message only when the expectation fails, that is only
        // when missed holds a value, so this dereference never runs on an empty result.
        EXPECT_FALSE(missed) << localText(missed->utc).toStdString();
        return;
    }
    ASSERT_TRUE(missed);
    EXPECT_EQ(localText(missed->utc), QString::fromLatin1(c.expected));
}

// Names each instance after its row, so every name in finderCases must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Finder, ::testing::ValuesIn(finderCases),
    [](const auto &info) { return std::string(info.param.name); });

using CatchUpPlanner::Missed;

// Builds a missed job whose key and name are both the given name; catchUp defaults to on, and
// every other field keeps Missed's default.
Missed missedJob(const QString &name, qint64 missedUtc, bool catchUp = true)
{
    Missed m;
    m.key = name;
    m.name = name;
    m.missedUtc = missedUtc;
    m.catchUp = catchUp;
    return m;
}

struct PlanCase
{
    const char *name;
    Missed job;
    // A row that names only its job is not suspended and expects exactly one start.
    bool suspended = false;
    bool started = true;
};

constexpr qint64 startUtc = 1'800'000'000;

Missed with(Missed m, std::function<void(Missed &)> change)
{
    change(m);
    return m;
}

// Worked limits: with catchUpHours 4, a start missed 5 hours before startUtc is dropped, while one
// missed exactly 4 hours before is caught up, so the limit includes its end. A regular start at
// startUtc + 30 or + 60 drops the catch-up, while one at + 61 keeps it.
const PlanCase planCases[] = {
    {"CaughtUpAfterTheDelay", missedJob(u"Nightly"_s, startUtc - 5 * 3600)},
    {"OffByDefault", missedJob(u"Nightly"_s, startUtc - 5 * 3600, false), false, false},
    {"OlderThanItsHours", with(missedJob(u"Nightly"_s, startUtc - 5 * 3600), [](Missed &m) { m.catchUpHours = 4; }), false, false},
    {"JustWithinItsHours", with(missedJob(u"Nightly"_s, startUtc - 4 * 3600), [](Missed &m) { m.catchUpHours = 4; })},
    {"Held", with(missedJob(u"Nightly"_s, startUtc - 3600), [](Missed &m) { m.held = true; }), false, false},
    {"OnDemand", with(missedJob(u"Nightly"_s, startUtc - 3600), [](Missed &m) { m.onDemand = true; }), false, false},
    {"Suspended", missedJob(u"Nightly"_s, startUtc - 3600), true, false},
    {"RegularStartWithinTheDelay", with(missedJob(u"Hourly"_s, startUtc - 3600), [](Missed &m) { m.nextRegularUtc = startUtc + 30; }), false, false},
    {"RegularStartAtTheDelaysEnd", with(missedJob(u"Hourly"_s, startUtc - 3600), [](Missed &m) { m.nextRegularUtc = startUtc + 60; }), false, false},
    {"RegularStartAfterTheDelay", with(missedJob(u"Hourly"_s, startUtc - 3600), [](Missed &m) { m.nextRegularUtc = startUtc + 61; })},
};

class Planner : public ::testing::TestWithParam<PlanCase>
{
};

// Plans one job with the default options; a started job must come out once, at startUtc plus the
// default delay.
TEST_P(Planner, OneJob)
{
    const PlanCase &c = GetParam();
    const auto starts = CatchUpPlanner::plan({c.job}, startUtc, {}, c.suspended);
    if (!c.started) {
        EXPECT_TRUE(starts.isEmpty());
        return;
    }
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].key, c.job.key);
    EXPECT_EQ(starts[0].atUtc, startUtc + CatchUpPlanner::defaultDelaySec);
}

INSTANTIATE_TEST_SUITE_P(Cases, Planner, ::testing::ValuesIn(planCases),
    [](const auto &info) { return std::string(info.param.name); });

// Thirty catch-up jobs missed a minute apart, mixed with three that have catch-up off: the plan
// keeps only the thirty, oldest first. The first starts at startUtc + 2 and each next one 10
// seconds later, so Job29 starts at startUtc + 292.
TEST(Planner, ThirtyJobsOnePerSpacingOldestFirst)
{
    QList<Missed> missed;
    // Handed in newest first, with some that are not caught up between them.
    for (int i = 29; i >= 0; --i) {
        // Job i missed its start i minutes after startUtc - 8 h, and its name is zero-padded, so i
        // = 7 gives Job07 and name order is age order.
        missed.append(missedJob(u"Job%1"_s.arg(i, 2, 10, QLatin1Char('0')), startUtc - 8 * 3600 + i * 60));
        // At i = 0, 10 and 20 an older job with catch-up off is added, and none of these may
        // appear in the plan.
        if (i % 10 == 0)
            missed.append(missedJob(u"Off%1"_s.arg(i), startUtc - 9 * 3600, false));
    }
    const auto starts = CatchUpPlanner::plan(missed, startUtc, {.delaySec = 2, .spacingSec = 10}, false);
    ASSERT_EQ(starts.size(), 30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(starts[i].name, u"Job%1"_s.arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(starts[i].atUtc, startUtc + 2 + i * 10);
    }
}

// Traced with delay 60 and spacing 10: A, the oldest, starts at startUtc + 60. B would take + 70,
// but its regular start at + 65 comes first, so B is dropped and C takes + 70.
TEST(Planner, AJobWhoseRegularStartComesFirstLeavesItsPlaceToTheNext)
{
    Missed early = missedJob(u"A"_s, startUtc - 300);
    Missed soon = with(missedJob(u"B"_s, startUtc - 200), [](Missed &m) { m.nextRegularUtc = startUtc + 65; });
    Missed late = missedJob(u"C"_s, startUtc - 100);
    const auto starts = CatchUpPlanner::plan({late, soon, early}, startUtc, {.delaySec = 60, .spacingSec = 10}, false);
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0].name, u"A"_s);
    EXPECT_EQ(starts[1].name, u"C"_s);
    EXPECT_EQ(starts[1].atUtc, startUtc + 70);
}

// A scheduler stopped at 08:00:05 and started again at 08:00:30 (a crash and a restart by
// systemd land so): the job due at 08:00:10 is said missed and caught up; what the first
// scheduler started in that minute, or what the loop still starts in it, runs once.
class RestartInTheDueMinute : public EngineFixture
{
protected:
    // Both scheduler runs share this fixture's clock, store and launcher; the clock begins at
    // 07:59:00, a minute before the jobs' 08:00 starts.
    RestartInTheDueMinute() : EngineFixture(QDateTime(QDate(2026, 12, 13), QTime(7, 59, 0))) {}

    LocalZone zone{"Europe/Berlin"};

    // Builds a new engine over the fixture's store, settings, clock and launcher, so a second call
    // after engine.reset() is a restart that sees the same jobs and history file. The tests read
    // the missed-start log right after this returns.
    void start()
    {
        settings.setText(settings::HistoryFile, profile.path(u"history.db"_s));
        Engine::Services services{store, settings, log, clock, launcher, host,
            [](const QString &) { return std::optional<qint64>(qint64(1) << 40); }};
        engine = std::make_unique<Engine>(services);
        engine->readSettings();
        engine->openHistory();
        engine->startOfDay(Engine::StartOfDayKind::StartUp);
        engine->setFirstShow(false);
        engine->schedulerStarted();
    }
    // Writes a daily job at h:m:s with catch-up on and program /bin/prog-<job>; the extra pairs
    // are written last, so they can add or replace fields such as iCustomTimeType.
    void program(const QString &job, int h, int m, int s, QList<std::pair<QString, QString>> extra = {})
    {
        store.writeString(job, u"sJobName"_s, job);
        store.writeInteger(job, u"iFrequency"_s, 1);
        store.writeInteger(job, u"iHour"_s, h);
        store.writeInteger(job, u"iMin"_s, m);
        store.writeInteger(job, u"iSec"_s, s);
        store.writeString(job, u"sProgram"_s, u"/bin/prog-"_s + job);
        store.writeString(job, u"bCatchUp"_s, u"1"_s);
        for (const auto &[name, value] : extra)
            store.writeString(job, name, value);
    }
    // Counts every process the launcher recorded over both engine runs whose first argument is the
    // job's program; each match adds the bool as 1.
    int startsOf(const QString &job) const
    {
        int n = 0;
        for (const auto &p : launcher.processes())
            n += p.request.arguments.value(0) == u"/bin/prog-"_s + job;
        return n;
    }
    // Advances the clock 500 ms before each tick, so it ticks twice per second, and finishes every
    // running process with exit code 0 so that no job is still running at the next tick. The last
    // tick falls exactly on until.
    void tickUntil(const QTime &until)
    {
        while (clock.now().time() < until) {
            clock.advanceMs(500);
            engine->tick();
            for (const auto &p : launcher.processes())
                if (p.running)
                    launcher.finish(p.handle, 0);
        }
    }
};

// First run, 07:59:00 to 08:00:05: Whole (08:00:00), Done (08:00:03), StillDue (listed 08:00:45)
// and Hourly (minute 0) start, and Late (08:00:10) does not. After the restart at 08:00:30, Late
// must be logged as missed and started once, and the others must not start again.
TEST_F(RestartInTheDueMinute, AnEarlierSecondIsMissedAndCaughtUpAndNothingStartsTwice)
{
    program(u"Late"_s, 8, 0, 10);
    program(u"Done"_s, 8, 0, 3);
    program(u"Whole"_s, 8, 0, 0);
    program(u"StillDue"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"08:00:45"_s}});
    program(u"Hourly"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"0"_s}});
    start();
    tickUntil(QTime(8, 0, 5));
    for (const QString &job : {u"Done"_s, u"Whole"_s, u"StillDue"_s, u"Hourly"_s})
        ASSERT_EQ(startsOf(job), 1) << job.toStdString();
    engine.reset();

    clock.set(QDateTime(QDate(2026, 12, 13), QTime(8, 0, 30)));
    start();
    EXPECT_EQ(logLines().filter(u"missed"_s),
        QStringList{u"Job: Late missed its start at 2026-12-13 08:00:10 (the scheduler was not running)"_s});
    // Runs 70 seconds past the restart, which gives Late time to be caught up and leaves no
    // regular start pending in the minute.
    tickUntil(QTime(8, 1, 40));
    EXPECT_EQ(startsOf(u"Late"_s), 1);
    for (const QString &job : {u"Done"_s, u"Whole"_s, u"StillDue"_s, u"Hourly"_s})
        EXPECT_EQ(startsOf(job), 1) << job.toStdString();
}

// A job the first scheduler never started in that minute, still due at the restart: the
// loop starts it, and it is not said missed.
TEST_F(RestartInTheDueMinute, WhatTheLoopStillStartsIsNotMissed)
{
    // The first run stops at 07:59:50, before the 08:00 minute. After the restart at 08:00:30,
    // Whole at second 0 and StillDue listed for 08:00:45 are still the loop's, so neither is
    // logged missed and each starts once.
    program(u"StillDue"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"08:00:45"_s}});
    program(u"Whole"_s, 8, 0, 0);
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(7, 59, 0)));
    start();
    tickUntil(QTime(7, 59, 50));
    engine.reset();
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(8, 0, 30)));
    start();
    EXPECT_TRUE(logLines().filter(u"missed"_s).isEmpty());
    tickUntil(QTime(8, 1, 40));
    EXPECT_EQ(startsOf(u"StillDue"_s), 1);
    EXPECT_EQ(startsOf(u"Whole"_s), 1);
}

// The finder looks up to the second of the scheduler's start; the loop's first walk may come
// in a later second, and still starts what came due at that one.
TEST_F(RestartInTheDueMinute, TheSecondOfTheStartIsTheLoopsEvenWhenItsFirstWalkComesLater)
{
    program(u"AtThirty"_s, 8, 0, 30);
    // The engine starts 600 ms into 08:00:30, which is the job's own second.
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(8, 0, 30, 600)));
    start();
    // The first tick comes in the next second, at 08:00:31.100; the job must still start from it
    // and must not be logged missed.
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(8, 0, 31, 100)));
    engine->tick();
    EXPECT_EQ(startsOf(u"AtThirty"_s), 1);
    EXPECT_TRUE(logLines().filter(u"missed"_s).isEmpty());
}

} // namespace
