// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/jobactivity.h"
#include "engine/localtimeline.h"
#include "engine/nextstart.h"
#include "engine/schedule.h"
#include "support/localzone.h"
#include "support/schedulerfixture.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Joins the start's date and time as wall text; two starts in the repeated autumn hour give the
// same text, as the rows listing 02:15 twice expect.
QString wallText(const NextStart &start)
{
    return start.date().toString(u"yyyy-MM-dd"_s) + u' ' + start.time().toString(u"hh:mm:ss"_s);
}

// Reads a row's values through Schedule::fromValues, the same entry point the finder test uses.
Schedule scheduleOf(const QList<Registry::Value> &values)
{
    return Schedule::fromValues(values);
}

// The cases the rules of a schedule name, and the turns of the local clock.
struct Case
{
    const char *name;
    // Zone name handed to LocalZone for the row, so the from text and the expected starts are read
    // in it.
    const char *zone;
    QList<Registry::Value> values;
    const char *from; // local time
    QStringList expected; // up to three starts, local time
    // Defaults to a state built with no changes; rows that need a held, suspended, counted or
    // finished job set it through with().
    NextStartState state = {};
};

// Appends more after the four daily values, so a later iFrequency replaces the 1:
// OddDaysRunOnThe31stAndThe1stAfter expects the odd-day rule from its appended 2.
QList<Registry::Value> daily(int h, int m, int s, QList<Registry::Value> more = {})
{
    QList<Registry::Value> values = {{u"iFrequency"_s, u"1"_s}, {u"iHour"_s, QString::number(h)},
        {u"iMin"_s, QString::number(m)}, {u"iSec"_s, QString::number(s)}};
    return values + more;
}

// Starts from a default state and applies one change, so a row sets only the fields it is about.
NextStartState with(std::function<void(NextStartState &)> change)
{
    NextStartState state;
    change(state);
    return state;
}

// Worked rows: from 10:00:31, a 10:00:30 start waits a day, while from 10:00:20 a 10:00:00 start
// is due at once. With every 10 minutes and waitCounter 4, the next start is 6 minutes away. Day
// 31 skips the months without one, and the x adds no day. In Berlin's spring gap 02:30 starts at
// 03:30, and on Lord Howe 02:10 moves half an hour to 02:40. In FourHundredDaysAhead a date 383
// days ahead is found, but one 415 days ahead is not.
const Case cases[] = {
    {"ADateListMatchesItsDayOnly", "Europe/Berlin",
        {{u"iFrequency"_s, u"5"_s}, {u"sFreq0"_s, u"1997/06/13"_s}, {u"iHour"_s, u"10"_s}},
        "1997-06-01 00:00:00", {u"1997-06-13 10:00:00"_s}},
    {"OtherSeparatorsMatchTheSameDay", "Europe/Berlin",
        {{u"iFrequency"_s, u"5"_s}, {u"sFreq0"_s, u"1997-06-13"_s}, {u"iHour"_s, u"10"_s}},
        "1997-06-01 00:00:00", {u"1997-06-13 10:00:00"_s}},
    {"DatesAllPastAreNone", "Europe/Berlin",
        {{u"iFrequency"_s, u"5"_s}, {u"sFreq0"_s, u"2020/06/13"_s}, {u"sFreq1"_s, u"2026/01/02"_s}},
        "2026-06-01 00:00:00", {}},
    {"OddDaysRunOnThe31stAndThe1stAfter", "Europe/Berlin", daily(10, 0, 0, {{u"iFrequency"_s, u"2"_s}}),
        "2026-01-30 12:00:00", {u"2026-01-31 10:00:00"_s, u"2026-02-01 10:00:00"_s, u"2026-02-03 10:00:00"_s}},
    {"EvenDaysSkipTheLeapDayOnlyWhenOdd", "Europe/Berlin", daily(10, 0, 0, {{u"iFrequency"_s, u"3"_s}}),
        "2028-02-27 12:00:00", {u"2028-02-28 10:00:00"_s, u"2028-03-02 10:00:00"_s, u"2028-03-04 10:00:00"_s}},
    {"NoWeekdaySelectedIsNeverDue", "Europe/Berlin",
        daily(10, 0, 0, {{u"iFrequency"_s, u"4"_s}, {u"sFrequency Data"_s, u"0000000"_s}}),
        "2026-06-01 00:00:00", {}},
    {"MondaysAndFridays", "Europe/Berlin",
        daily(0, 30, 15, {{u"iFrequency"_s, u"4"_s}, {u"sFrequency Data"_s, u"0100010"_s}}),
        "2026-12-13 12:00:00", {u"2026-12-14 00:30:15"_s, u"2026-12-18 00:30:15"_s, u"2026-12-21 00:30:15"_s}},
    {"DaysOfTheMonthSkipMonthsWithoutThem", "Europe/Berlin",
        daily(8, 0, 0, {{u"iFrequency"_s, u"6"_s}, {u"sFreq0"_s, u"31"_s}, {u"sFreq1"_s, u"x"_s}}),
        "2026-01-31 09:00:00", {u"2026-03-31 08:00:00"_s, u"2026-05-31 08:00:00"_s, u"2026-07-31 08:00:00"_s}},
    {"AFixedTimeStartsAtTheFirstTickOfItsMinuteOnce", "Europe/Berlin", daily(10, 0, 0),
        "2026-03-10 09:59:00", {u"2026-03-10 10:00:00"_s, u"2026-03-11 10:00:00"_s, u"2026-03-12 10:00:00"_s}},
    {"AWaitingFixedTimeStartsWithinItsMinute", "Europe/Berlin", daily(10, 0, 0),
        "2026-03-10 10:00:20", {u"2026-03-10 10:00:20"_s, u"2026-03-11 10:00:00"_s, u"2026-03-12 10:00:00"_s}},
    {"ATimeWithSecondsOnlyAtThatSecond", "Europe/Berlin", daily(10, 0, 30),
        "2026-03-10 10:00:31", {u"2026-03-11 10:00:30"_s, u"2026-03-12 10:00:30"_s, u"2026-03-13 10:00:30"_s}},
    {"AListedTimeIsDueUpToItsSecond", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"10:15:30"_s}}),
        "2026-03-10 10:15:20", {u"2026-03-10 10:15:20"_s, u"2026-03-11 10:15:00"_s, u"2026-03-12 10:15:00"_s}},
    {"AListedTimePastItsSecondWaitsForTomorrow", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"10:15:30"_s},
                           {u"sCustomTime1"_s, u"25:00:00"_s}}),
        "2026-03-10 10:15:31", {u"2026-03-11 10:15:00"_s, u"2026-03-12 10:15:00"_s, u"2026-03-13 10:15:00"_s}},
    {"ListedMinutesEveryFullAndHalfHour", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"0"_s}, {u"sCustomTime1"_s, u"30"_s}}),
        "2026-03-10 09:10:00", {u"2026-03-10 09:30:00"_s, u"2026-03-10 10:00:00"_s, u"2026-03-10 10:30:00"_s}},
    {"ACompleteEntryWaitsForTheNextMinute", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"10"_s}, {u"sCustomTime1"_s, u"11"_s}}),
        "2026-03-10 10:10:05", {u"2026-03-10 10:11:00"_s, u"2026-03-10 11:10:00"_s, u"2026-03-10 11:11:00"_s},
        with([](NextStartState &s) { s.runState = QueueEntry::Complete; })},
    {"AbsentFrequencyIsNeverDue", "Europe/Berlin", {{u"iHour"_s, u"10"_s}}, "2026-03-10 09:00:00", {}},
    {"OnDemandIsNone", "Europe/Berlin", daily(10, 0, 0, {{u"iCustomTimeType"_s, u"-1"_s}}),
        "2026-03-10 09:00:00", {}},
    {"FrequencyZeroIsNone", "Europe/Berlin", daily(10, 0, 0, {{u"iFrequency"_s, u"0"_s}}),
        "2026-03-10 09:00:00", {}},
    {"HeldIsNone", "Europe/Berlin", daily(10, 0, 0), "2026-03-10 09:00:00", {},
        with([](NextStartState &s) { s.hold = true; })},
    {"SuspendedIsNone", "Europe/Berlin", daily(10, 0, 0), "2026-03-10 09:00:00", {},
        with([](NextStartState &s) { s.suspended = true; })},
    {"NotQueuedTodayStartsTomorrow", "Europe/Berlin", daily(10, 0, 0), "2026-03-10 09:00:00",
        {u"2026-03-11 10:00:00"_s, u"2026-03-12 10:00:00"_s, u"2026-03-13 10:00:00"_s}, with([](NextStartState &s) { s.queued = false; })},
    {"EveryNMinutesFromTheWaitCounter", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"3"_s}, {u"iCustomTimeHourMin"_s, u"10"_s}}),
        "2026-03-10 10:00:30", {u"2026-03-10 10:06:00"_s, u"2026-03-10 10:16:00"_s, u"2026-03-10 10:26:00"_s},
        with([](NextStartState &s) { s.waitCounter = 4; })},
    {"EveryNMinutesStartsAfreshAtStartOfDay", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"3"_s}, {u"iCustomTimeHourMin"_s, u"25"_s}}),
        "2026-03-10 23:40:10", {u"2026-03-11 00:25:00"_s, u"2026-03-11 00:50:00"_s, u"2026-03-11 01:15:00"_s}},
    {"ACreateFileJobKeepsItsCountAcrossStartOfDay", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"3"_s}, {u"iCustomTimeHourMin"_s, u"25"_s}}),
        "2026-03-10 23:40:10", {u"2026-03-11 00:05:00"_s, u"2026-03-11 00:30:00"_s, u"2026-03-11 00:55:00"_s},
        with([](NextStartState &s) { s.jobType = 3; })},
    {"AfterStartUpAtTheMinuteChangeThatMakesN", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"4"_s}, {u"iCustomTimeHourMin"_s, u"5"_s}}),
        "2026-03-10 10:00:10", {u"2026-03-10 10:03:00"_s},
        with([](NextStartState &s) { s.startupMinutes = 2; })},
    {"AfterStartUpOncePerRun", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"4"_s}, {u"iCustomTimeHourMin"_s, u"5"_s}}),
        "2026-03-10 10:00:10", {}, with([](NextStartState &s) {
            // Two minutes since start-up with N = 5 would start at 10:03:00, as in the row above;
            // the flag below is the only difference.
            s.startupMinutes = 2;
            // Marks the after-start-up run as already done, which leaves no start at all.
            s.startedAfterStartup = true;
        })},
    {"AfterStartUpPassedIsNone", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"4"_s}, {u"iCustomTimeHourMin"_s, u"5"_s}}),
        "2026-03-10 10:00:10", {}, with([](NextStartState &s) { s.startupMinutes = 6; })},
    {"FourHundredDaysAhead", "Europe/Berlin",
        daily(7, 0, 0, {{u"iFrequency"_s, u"5"_s}, {u"sFreq0"_s, u"2028/02/01"_s}, {u"sFreq1"_s, u"2027/12/31"_s}}),
        "2026-12-13 12:00:00", {u"2027-12-31 07:00:00"_s}},
    // Clocks go forward: 02:30 CET, which no tick reads, is 03:30 CEST.
    {"ATimeInTheSpringGapStartsTheGapsLengthLater", "Europe/Berlin", daily(2, 30, 0), "2026-03-28 12:00:00",
        {u"2026-03-29 03:30:00"_s, u"2026-03-30 02:30:00"_s, u"2026-03-31 02:30:00"_s}},
    {"ASecondInTheSpringGapAtThatSecond", "Europe/Berlin", daily(2, 59, 45), "2026-03-29 03:00:00",
        {u"2026-03-29 03:59:45"_s, u"2026-03-30 02:59:45"_s, u"2026-03-31 02:59:45"_s}},
    {"AMovedTimeAndARealOneOfItsMinuteStartOnce", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"02:30:10"_s}, {u"sCustomTime1"_s, u"03:30:00"_s}}),
        "2026-03-29 01:00:00", {u"2026-03-29 03:30:00"_s, u"2026-03-30 02:30:00"_s, u"2026-03-30 03:30:00"_s}},
    {"AfterTheMovedStartTheDayGoesOn", "Europe/Berlin", daily(2, 30, 0), "2026-03-29 03:30:01",
        {u"2026-03-30 02:30:00"_s, u"2026-03-31 02:30:00"_s, u"2026-04-01 02:30:00"_s},
        with([](NextStartState &s) { s.ruleMinutes = {QDate(2026, 3, 29).toJulianDay() * 1440 + 3 * 60 + 30}; })},
    {"AMidnightGapInSantiago", "America/Santiago", daily(0, 30, 0), "2026-09-05 12:00:00",
        {u"2026-09-06 01:30:00"_s, u"2026-09-07 00:30:00"_s, u"2026-09-08 00:30:00"_s}},
    {"TheSpringGapInNewYork", "America/New_York",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"15"_s}}),
        "2026-03-08 01:20:00", {u"2026-03-08 03:15:00"_s, u"2026-03-08 04:15:00"_s, u"2026-03-08 05:15:00"_s}},
    // Clocks go back: a fixed time once, listed minutes in every real hour.
    {"TheRepeatedHourStartsAFixedTimeOnce", "Europe/Berlin", daily(2, 30, 0), "2026-10-25 01:00:00",
        {u"2026-10-25 02:30:00"_s, u"2026-10-26 02:30:00"_s, u"2026-10-27 02:30:00"_s}},
    {"TheRepeatedHourRunsListedMinutesTwice", "Europe/Berlin",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"15"_s}}),
        "2026-10-25 01:50:00", {u"2026-10-25 02:15:00"_s, u"2026-10-25 02:15:00"_s, u"2026-10-25 03:15:00"_s}},
    {"HalfAnHourBackOnLordHowe", "Australia/Lord_Howe",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"45"_s}}),
        "2026-04-05 01:00:00", {u"2026-04-05 01:45:00"_s, u"2026-04-05 01:45:00"_s, u"2026-04-05 02:45:00"_s}},
    {"HalfAnHourForwardOnLordHowe", "Australia/Lord_Howe", daily(2, 10, 0), "2026-10-03 12:00:00",
        {u"2026-10-04 02:40:00"_s, u"2026-10-05 02:10:00"_s, u"2026-10-06 02:10:00"_s}},
    // Listed minutes name no hour: the clock reads each of them again within the hour.
    {"ListedMinutesAreNotMovedOnLordHowe", "Australia/Lord_Howe",
        daily(0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"15"_s}}),
        "2026-10-04 01:20:00", {u"2026-10-04 03:15:00"_s, u"2026-10-04 04:15:00"_s, u"2026-10-04 05:15:00"_s}},
    // A whole date skipped: its times are not moved into the next one.
    {"ADayThatDidNotHappenInApia", "Pacific/Apia", daily(10, 0, 0), "2011-12-29 12:00:00",
        {u"2011-12-31 10:00:00"_s, u"2012-01-01 10:00:00"_s, u"2012-01-02 10:00:00"_s}},
    {"ADateThatDidNotHappenIsNone", "Pacific/Apia",
        daily(10, 0, 0, {{u"iFrequency"_s, u"5"_s}, {u"sFreq0"_s, u"2011/12/30"_s}}), "2011-12-29 12:00:00", {}},
};

// Lets Google Test print a failing parameter by its name instead of its raw bytes.
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class NextStartRules : public ::testing::TestWithParam<Case>
{
};

// Lists the first three starts from the row's local time and compares them with the expected wall
// times.
TEST_P(NextStartRules, StartsAsTheLoopWould)
{
    const Case &c = GetParam();
    // Built before the from text is parsed, because fromString reads that text as local time in
    // the zone in force.
    const LocalZone zone(c.zone);
    const QDateTime from = QDateTime::fromString(QString::fromLatin1(c.from), u"yyyy-MM-dd hh:mm:ss"_s);
    // A malformed from text stops the test here instead of starting the search from an invalid
    // time.
    ASSERT_TRUE(from.isValid());
    // Built from the from time alone, unlike the finder test's timeline; FourHundredDaysAhead
    // shows it reaches 383 days ahead but not 415.
    const LocalTimeline timeline(from);
    QStringList starts;
    // Asks for at most three starts; a schedule that never comes due yields none, which matches an
    // empty expected list.
    for (const NextStart &start : nextStarts(scheduleOf(c.values), c.state, timeline, 3))
        starts.append(wallText(start));
    // Comparing the joined text shows the whole sequence of starts on a mismatch.
    EXPECT_EQ(starts.join(u", "_s).toStdString(), c.expected.join(u", "_s).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, NextStartRules, ::testing::ValuesIn(cases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
