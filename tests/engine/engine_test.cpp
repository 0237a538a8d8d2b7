// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/engine.h"
#include "engine/enginetext.h"
#include "engine/jobactivity.h"
#include "engine/schedule.h"
#include "log/activitylog.h"
#include "log/logsink.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/fakeclock.h"
#include "support/fakeprocesslauncher.h"
#include "support/localzone.h"
#include "support/schedulerfixture.h"
#include "support/fakesessioncontrol.h"
#include "engine/processlister.h"
#include "support/recordinghost.h"
#include "support/registrytables.h"
#include "support/tempprofile.h"
#include "support/writelock.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>


using namespace Qt::StringLiterals;

namespace {

// Builds a local date and time from the time of day alone, on 2026-12-10 unless another date is
// passed, with milliseconds at 0 by default. It carries no zone, so it is read in whatever local
// zone the test has set, which the daylight saving tests rely on.
QDateTime at(int h, int m, int s, int ms = 0, QDate date = QDate(2026, 12, 10))
{
    return QDateTime(date, QTime(h, m, s, ms));
}

// Fixture whose clock starts at 09:59:59.500, half a second before the 10:00:00 most jobs here are
// programmed for. The first runUntil therefore crosses the due second from the minute before it.
class EngineTest : public EngineFixture
{
protected:
    EngineTest() : EngineFixture(at(9, 59, 59, 500)) {}

    // What the free-space probe reports for any folder: 100 MiB, that is 100 * 1048576 = 104857600
    // bytes. Tests lower it to make a disk check fail. Leaving it empty would report no reading.
    std::optional<qint64> freeBytes = qint64(100) * 1048576;

    // The probe captures this and reads freeBytes at every call, not once. A test may therefore
    // change freeBytes after start and the next check sees the new value, as the free space test
    // does between its failing and passing ticks.
    void start(Engine::StartOfDayKind kind = Engine::StartOfDayKind::StartUp)
    {
        startEngine(kind, [this](const QString &) { return freeBytes; });
    }
    // Writes a program job (type 0, frequency 1) due at h:m:s that runs "/bin/prog-<job>". The
    // extra pairs are written last, as strings, so they override what came before. For example,
    // {"sJobName", "Nightly backup"} gives the key "nightly" another job name.
    void program(const QString &job, int h, int m, int s, std::initializer_list<std::pair<QString, QString>> extra = {})
    {
        store.writeString(job, u"sJobName"_s, job);
        store.writeInteger(job, u"iJobType"_s, 0);
        store.writeInteger(job, u"iFrequency"_s, 1);
        store.writeInteger(job, u"iHour"_s, h);
        store.writeInteger(job, u"iMin"_s, m);
        store.writeInteger(job, u"iSec"_s, s);
        store.writeString(job, u"sProgram"_s, u"/bin/prog-"_s + job);
        for (const auto &[name, value] : extra)
            store.writeString(job, name, value);
    }
    // Counts launcher processes whose first argument is this job's program path. Finished
    // processes still count, since tests check the total after finishing runs. Each match adds the
    // bool 1 and each other process adds 0.
    int startsOf(const QString &job) const
    {
        int n = 0;
        for (const auto &p : launcher.processes())
            n += p.request.arguments.value(0) == u"/bin/prog-"_s + job;
        return n;
    }
    // Looks the job up by its name in the queue. Callers pass only jobs that are queued, because a
    // missing job gives an index of -1.
    const QueueEntry &entry(const QString &job) { return engine->queue()[engine->find(job)]; }
};

// Checks the start-of-day log lines and the status text. The first start sees an empty store, so
// its line says there are no jobs. Three jobs are then written: A is due at 10:00, Demand has
// iCustomTimeType -1, and Never has only a name. Only A counts toward "1 jobs".
TEST_F(EngineTest, StartOfDayLinesAndTheQueueCountTexts)
{
    start();
    EXPECT_EQ(logLines().value(0), u"Halvorn startup procedure. There are no jobs today"_s);
    program(u"A"_s, 10, 0, 0);
    store.writeString(u"Demand"_s, u"sJobName"_s, u"Demand"_s);
    store.writeInteger(u"Demand"_s, u"iFrequency"_s, 1);
    store.writeInteger(u"Demand"_s, u"iCustomTimeType"_s, -1);
    store.writeString(u"Never"_s, u"sJobName"_s, u"Never"_s);
    engine->startOfDay(Engine::StartOfDayKind::Automatic); // same day: nothing
    EXPECT_EQ(engine->queue().count(), 0);
    // A forced start of day rebuilds the queue on the same date, where the automatic one above did
    // nothing. It counts only A.
    engine->startOfDay(Engine::StartOfDayKind::Forced);
    EXPECT_EQ(logLines().value(1), u"Forced Start of day procedure. There are 1 jobs for this day."_s);
    // With the day's first start after the Part's count.
    EXPECT_EQ(host.statuses.last(), u"1 job in todays timer queue, first: A at 10:00:00"_s);
    // The job list shows all three stored jobs, queued or not. Demand's first cell reads "demand".
    ASSERT_EQ(host.jobRowSets.last().size(), 3);
    EXPECT_EQ(host.jobRowSets.last()[1].cells.value(0), u"demand"_s);

    // The tick at 23:59:59.900 and the one at 00:00:00.100 on the 11th cross the date. The engine
    // then runs an Auto start of day on its own, with no call from the test.
    clock.set(at(23, 59, 59, 900));
    engine->tick();
    clock.set(at(0, 0, 0, 100, QDate(2026, 12, 11)));
    engine->tick();
    EXPECT_EQ(logLines().last(), u"Auto Start of day procedure. There are 1 jobs for this day."_s);
}

// The messages of the log lines, also while the log's settings cannot be read.
struct MessageRecorder : LogSink
{
    // QString::section(' ', 2) drops the first two space-separated fields of each log line and
    // keeps the rest. The recorder thus compares messages alone, for example "Auto Start of day
    // procedure. ..." without what precedes it.
    QStringList messages;
    void logLineAdded(const QString &line, LogLevel) override { messages.append(line.section(u' ', 2)); }
};

// Renaming the registry table "vals" makes the job store unreadable. The midnight start of day
// then keeps the one queued entry, logs its message once over two ticks, and logs no "no jobs
// today". Once the table is back, the next tick runs the postponed Auto start of day.
TEST_F(EngineTest, AStoreThatCannotBeReadAtStartOfDayKeepsTheQueueAndIsReadAgain)
{
    program(u"A"_s, 10, 0, 0);
    settings.setBoolean(settings::LogDebugInfo, true);
    MessageRecorder recorder;
    log.setSink(&recorder);
    start();
    ASSERT_EQ(engine->queue().count(), 1);

    renameRegistryTable(registry.path(), "vals", "vals_away");
    clock.set(at(0, 0, 0, 100, QDate(2026, 12, 11)));
    engine->tick();
    // The second tick, still unreadable, adds no second message. The filter below expects exactly
    // one "Start of day" line.
    engine->tick();
    EXPECT_EQ(engine->queue().count(), 1);
    EXPECT_EQ(recorder.messages.filter(u"Start of day"_s),
        QStringList(u"Start of day: the job store could not be read; the queue is kept and read "
                    "again at the next tick"_s));
    EXPECT_TRUE(recorder.messages.filter(u"no jobs today"_s).isEmpty());

    renameRegistryTable(registry.path(), "vals_away", "vals");
    engine->tick();
    EXPECT_EQ(recorder.messages.filter(u"procedure"_s).last(),
        u"Auto Start of day procedure. There are 1 jobs for this day."_s);
    EXPECT_EQ(engine->queue().count(), 1);
}

// A start of day that fails because the store is unreadable is retried at later ticks. The retry
// logs the kind first asked for: "Halvorn startup" for StartUp and "Forced" for Forced, never
// "Auto".
TEST_F(EngineTest, ARetriedStartOfDayLogsTheKindThatWasAskedFor)
{
    program(u"A"_s, 10, 0, 0);
    MessageRecorder recorder;
    log.setSink(&recorder);
    const auto procedureLines = [&recorder] { return recorder.messages.filter(u"procedure"_s); };

    renameRegistryTable(registry.path(), "vals", "vals_away");
    // The store is unreadable during the start-up call. The first readable tick then performs the
    // postponed startup procedure.
    start(Engine::StartOfDayKind::StartUp);
    renameRegistryTable(registry.path(), "vals_away", "vals");
    engine->tick();
    EXPECT_EQ(procedureLines(), QStringList(u"Halvorn startup procedure. There are 1 jobs for this day."_s));

    renameRegistryTable(registry.path(), "vals", "vals_away");
    engine->startOfDay(Engine::StartOfDayKind::Forced);
    engine->tick(); // still unreadable: the request stays a forced one
    renameRegistryTable(registry.path(), "vals_away", "vals");
    engine->tick();
    EXPECT_EQ(procedureLines(), (QStringList{u"Halvorn startup procedure. There are 1 jobs for this day."_s,
        u"Forced Start of day procedure. There are 1 jobs for this day."_s}));
}

// Hands out the readings it is given, one per look, then keeps the last.
class ReadingsClock final : public Clock
{
public:
    mutable QList<QDateTime> readings;
    QDateTime now() const override
    {
        return readings.size() > 1 ? readings.takeFirst() : readings.first();
    }
};

// A is due only on the 11th (iFrequency 6 with sFreq0 "11"). In one tick the first reading is
// 00:00:00.100 on the 11th and the second is 23:59:59.900 on the 10th. A queued A shows the queue
// was built for the date of the first reading.
TEST_F(EngineTest, StartOfDayBuildsTheQueueForTheDateTheTickRead)
{
    // Due on the 11th only; the clock is stepped back across midnight within the tick.
    program(u"A"_s, 10, 0, 0, {{u"iFrequency"_s, u"6"_s}, {u"sFreq0"_s, u"11"_s}});
    ReadingsClock stepped;
    stepped.readings = {at(12, 0, 0)};
    // This engine reads the stepped clock instead of the fixture's clock. It shares the fixture's
    // log, so logLines() sees its lines.
    Engine engine(Engine::Services{store, settings, log, stepped, launcher, host,
        [this](const QString &) { return freeBytes; }});
    engine.readSettings();
    engine.startOfDay(Engine::StartOfDayKind::StartUp);
    engine.setFirstShow(false);
    ASSERT_EQ(engine.queue().count(), 0);

    stepped.readings = {at(0, 0, 0, 100, QDate(2026, 12, 11)), at(23, 59, 59, 900)};
    engine.tick();
    EXPECT_EQ(engine.queue().count(), 1);
    EXPECT_EQ(logLines().last(), u"Auto Start of day procedure. There are 1 jobs for this day."_s);
}

// Three kinds of row. Backup is held and its last start failed. Kill is a type-1 job with
// iShutdownType 6, shown by its action's text. Odd has unknown type 9 and is run on demand.
TEST_F(EngineTest, RowsShowTheJobsAsTheListDoes)
{
    program(u"Backup"_s, 2, 30, 0, {{u"sLastStartDate"_s, u"2026-12-09"_s}, {u"sLastStartTime"_s, u"02:30:00"_s},
                                       {u"bLastStartStatus"_s, u"0"_s}, {u"bHold"_s, u"1"_s}});
    store.writeString(u"Kill"_s, u"sJobName"_s, u"Kill"_s);
    store.writeInteger(u"Kill"_s, u"iJobType"_s, 1);
    store.writeInteger(u"Kill"_s, u"iShutdownType"_s, 6);
    store.writeString(u"Odd"_s, u"sJobName"_s, u"Odd"_s);
    store.writeInteger(u"Odd"_s, u"iJobType"_s, 9);
    store.writeInteger(u"Odd"_s, u"iCustomTimeType"_s, -1);
    start();
    const QList<JobRow> rows = host.jobRowSets.last();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].caption, u"Backup"_s);
    EXPECT_EQ(rows[0].cells.value(0), u"hold"_s);
    EXPECT_EQ(rows[0].cells.value(1), scheduleText(Schedule::read(store, u"Backup"_s)));
    // From the third cell on: the program, the last start as date and time, a single space for the
    // cell that has nothing recorded here, and "failed" from bLastStartStatus 0.
    EXPECT_EQ(rows[0].cells.mid(2), (QStringList{u"/bin/prog-Backup"_s, u"2026-12-09 02:30:00"_s, u" "_s, u"failed"_s}));
    EXPECT_EQ(rows[1].cells.value(2), u"Terminate a Process"_s);
    // No Program cell for an unknown type: the later cells move one place to the left.
    EXPECT_EQ(rows[2].cells.value(0), u"demand"_s);
    // Odd has no bLastStartStatus written, and its last status reads "successful".
    EXPECT_EQ(rows[2].cells.mid(2), (QStringList{u" "_s, u" "_s, u"successful"_s}));
    // rowOf builds the same row for one job as the full list does.
    EXPECT_EQ(engine->rowOf(u"Backup"_s), rows[0]);
}

// The queue grows to every job due today: more than the 256 of a fixed table are all
// queued and all start, and a request for a job not queued is not refused.
TEST_F(EngineTest, EveryJobDueTodayIsQueuedAndStarts)
{
    // 300 jobs, more than 256, all due at 10:00.
    constexpr int jobs = 300;
    {
        // The 301 jobs are written inside one transaction and committed together.
        Registry::Transaction t(registry);
        for (int i = 0; i < jobs; ++i)
            program(u"J"_s + QString::number(1000 + i), 10, 0, 0);
        program(u"Demand"_s, 23, 0, 0, {{u"iCustomTimeType"_s, u"-1"_s}});
        t.commit();
    }
    // With the mini window shown, the host is also given the mini window's job count text.
    host.miniWindowVisible = true;
    start();
    EXPECT_EQ(engine->queue().count(), jobs);
    EXPECT_TRUE(host.statuses.last().startsWith(u"300 jobs in todays timer queue, first: J1"_s))
        << host.statuses.last().toStdString();
    EXPECT_EQ(host.miniJobCounts.last(), u"300 jobs today"_s);
    EXPECT_EQ(logLines().value(0), u"Halvorn startup procedure. There are 300 jobs for this day."_s)
        << logLines().value(0).toStdString();
    // By 10:00:01 every one of the 300 jobs has been started.
    runUntil(at(10, 0, 1));
    EXPECT_EQ(launcher.processes().size(), jobs);
    // Every 37th job is sampled: J1000, J1037, and so on to J1296, nine in all. Each has exactly
    // one start.
    for (int i = 0; i < jobs; i += 37)
        EXPECT_EQ(startsOf(u"J"_s + QString::number(1000 + i)), 1) << i;
    // A job not queued today is appended on request.
    EXPECT_TRUE(engine->startOnRequest(u"Demand"_s));
    EXPECT_EQ(engine->queue().count(), jobs + 1);
}

// A rebuild of a large queue: running entries keep their place and state, whatever new
// jobs come first in the list, and every job is queued once.
TEST_F(EngineTest, ARebuildNeverOverwritesARunningEntry)
{
    {
        // 257 jobs, J1000 to J1256, all due at 23:00, so none starts during the test.
        Registry::Transaction t(registry);
        for (int i = 0; i < 257; ++i)
            program(u"J"_s + QString::number(1000 + i), 23, 0, 0);
        t.commit();
    }
    start();
    ASSERT_EQ(engine->queue().count(), 257);
    // Marks queue slots from to to-1 as Active, with runMinutes 1000 + i. A freshly loaded entry
    // would not carry that value, so finding it after a rebuild shows the entry itself was kept.
    const auto markRunning = [this](int from, int to) {
        for (int i = from; i < to; ++i) {
            QueueEntry &e = engine->queue()[i];
            e.runState = QueueEntry::Active;
            e.runMinutes = 1000 + i; // what a reload would lose
        }
    };
    // Looks each job up by name, because a rebuild may place the new jobs differently.
    const auto expectRunning = [this](int from, int to) {
        for (int i = from; i < to; ++i) {
            const int at = engine->find(u"J"_s + QString::number(1000 + i));
            ASSERT_GE(at, 0) << i;
            EXPECT_EQ(engine->queue()[at].runState, QueueEntry::Active) << i;
            EXPECT_EQ(engine->queue()[at].runMinutes, 1000 + i) << i;
        }
    };
    // If the set of names is as large as the queue, no job is queued twice.
    const auto expectNamesOnce = [this] {
        QSet<QString> names;
        for (int i = 0; i < engine->queue().count(); ++i)
            names.insert(engine->queue()[i].jobName);
        EXPECT_EQ(names.size(), engine->queue().count());
    };

    // New jobs that sort before every queued one.
    {
        Registry::Transaction t(registry);
        for (int i = 0; i < 10; ++i)
            program(u"A"_s + QString::number(100 + i), 23, 0, 0);
        t.commit();
    }
    // The last seven entries, slots 250 to 256, run during the first rebuild.
    markRunning(250, 257);
    engine->refreshJobList();
    // 257 earlier jobs plus the 10 new A jobs give 267 entries.
    EXPECT_EQ(engine->queue().count(), 267);
    expectRunning(250, 257);
    EXPECT_GE(engine->find(u"A100"_s), 0);
    expectNamesOnce();

    // Every entry running, and a new job first in the list: nothing is replaced.
    program(u"A000"_s, 23, 0, 0);
    QSet<QString> running;
    for (int i = 0; i < engine->queue().count(); ++i) {
        QueueEntry &e = engine->queue()[i];
        e.runState = QueueEntry::Active;
        e.runMinutes = 7;
        running.insert(e.jobName);
    }
    engine->refreshJobList();
    // With every entry running, the 267 old entries keep slots 0 to 266 with their state. A000
    // goes to slot 267, the end, not to its sorted place.
    ASSERT_EQ(engine->queue().count(), 268);
    for (int i = 0; i < 267; ++i) {
        const QueueEntry &e = engine->queue()[i];
        EXPECT_TRUE(running.contains(e.jobName)) << e.jobName.toStdString();
        EXPECT_EQ(e.runState, QueueEntry::Active) << i;
        EXPECT_EQ(e.runMinutes, 7) << i;
    }
    EXPECT_EQ(engine->queue()[267].jobName, u"A000"_s);
    expectNamesOnce();
}

// A job at 10:00:00 starts once and ends at 10:00:20, and its entry is Complete at 10:00:30. At
// 10:01:00 the entry is Waiting again, yet there is no second start, since its time does not come
// again that day.
TEST_F(EngineTest, AFixedTimeJobRunsOnceInItsMinuteAndWaitsAgainAtTheNext)
{
    program(u"Ten"_s, 10, 0, 0);
    start();
    runUntil(at(10, 0, 0));
    ASSERT_EQ(startsOf(u"Ten"_s), 1);
    EXPECT_EQ(entry(u"Ten"_s).runState, QueueEntry::Active);
    EXPECT_EQ(host.rowUpdates.last().second.status, u"active"_s);
    runUntil(at(10, 0, 20));
    launcher.finishLast(0);
    runUntil(at(10, 0, 30));
    EXPECT_EQ(entry(u"Ten"_s).runState, QueueEntry::Complete);
    EXPECT_EQ(startsOf(u"Ten"_s), 1);
    runUntil(at(10, 1, 0));
    EXPECT_EQ(entry(u"Ten"_s).runState, QueueEntry::Waiting);
    EXPECT_EQ(startsOf(u"Ten"_s), 1);
    EXPECT_TRUE(logLines().contains(u"Job: Ten started ok \"/bin/prog-Ten\""_s));
    EXPECT_TRUE(logLines().contains(u"Job: Ten ended successfully, exit code: 0"_s));
    // The store records the start time and the end date.
    EXPECT_EQ(store.readString(u"Ten"_s, u"sLastStartTime"_s), u"10:00:00"_s);
    EXPECT_EQ(store.readString(u"Ten"_s, u"sLastEndDate"_s), u"2026-12-10"_s);
    EXPECT_EQ(host.rowUpdates.last().second.lastStatus, u"successful"_s);
}

// After3 is type 4 with 3 minutes and Every5 is type 3 with 5 minutes, with the clock at 10:17:30.
// The first tick counts 1. For After3, 10:18 makes 2 and 10:19 makes 3, so 10:19:00. For Every5
// the count reaches 5 at 10:21, so 10:21:00.
TEST_F(EngineTest, StartUpMinutesAndEveryNMinutesCountAsTheLoopSeesThem)
{
    program(u"After3"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"4"_s}, {u"iCustomTimeHourMin"_s, u"3"_s}});
    program(u"Every5"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"3"_s}, {u"iCustomTimeHourMin"_s, u"5"_s}});
    clock.set(at(10, 17, 30));
    start();
    // The list at start-up already knows that the first tick counts a minute change.
    const auto nextRunOf = [this](const QString &job) {
        for (const JobRow &row : host.jobRowSets.last())
            if (row.caption == job)
                return row.nextRun;
        return QString();
    };
    EXPECT_EQ(nextRunOf(u"After3"_s), u"2026-12-10 10:19:00"_s);
    EXPECT_EQ(nextRunOf(u"Every5"_s), u"2026-12-10 10:21:00"_s);
    engine->tick(); // counts a minute change: 1
    runUntil(at(10, 18, 59, 750));
    EXPECT_EQ(startsOf(u"After3"_s), 0);
    runUntil(at(10, 19, 0));
    EXPECT_EQ(startsOf(u"After3"_s), 1);
    EXPECT_EQ(startsOf(u"Every5"_s), 0);
    // Ends After3's run so that later ticks deal with Every5 alone.
    launcher.finish(launcher.processes().last().handle, 0);
    runUntil(at(10, 21, 0));
    EXPECT_EQ(startsOf(u"Every5"_s), 1);
    // A long run: the minute count never wraps, so the start-up job never comes back. The
    // repeating job leaves first: its 14,000 runs would only time the disk's syncs.
    for (const auto &p : launcher.processes())
        if (p.running)
            launcher.finish(p.handle, 0);
    // Records the ends of the finished runs before Every5 is erased.
    engine->tick();
    ASSERT_TRUE(store.eraseJob(u"Every5"_s));
    engine->refreshJobList();
    // 70000 minute changes, one per tick, go past 65536. A 16-bit count would wrap there and bring
    // After3's 3 round again. The single start of After3 and a count above 65536 show that it does
    // not.
    for (int minute = 0; minute < 70000; ++minute) {
        clock.advanceMs(60000);
        engine->tick();
        for (const auto &p : launcher.processes())
            if (p.running)
                launcher.finish(p.handle, 0);
    }
    EXPECT_EQ(startsOf(u"After3"_s), 1);
    EXPECT_GT(engine->startupMinuteCount(), 65536);
}

// Job is due only at 23:00, so every start here comes from a request. A request waits while a run
// is active, while runs are suspended, and until the previous run's end has been recorded.
TEST_F(EngineTest, RequestsWaitForTheActiveRunTheHoldAndTheSuspension)
{
    program(u"Job"_s, 23, 0, 0);
    start();
    EXPECT_TRUE(engine->startOnRequest(u"Job"_s));
    runUntil(at(10, 0, 0));
    EXPECT_EQ(startsOf(u"Job"_s), 1);
    EXPECT_TRUE(engine->startOnRequest(u"Job"_s)); // while active: waits
    runUntil(at(10, 0, 5));
    EXPECT_EQ(startsOf(u"Job"_s), 1);
    launcher.finishLast(0);
    engine->tick(); // records the end
    EXPECT_EQ(startsOf(u"Job"_s), 1);
    engine->tick();
    EXPECT_EQ(startsOf(u"Job"_s), 2);
    // The second run ends before suspendAll. Its end is recorded only after restartAll, as the
    // later check shows.
    launcher.finishLast(0);

    engine->suspendAll();
    EXPECT_EQ(host.statuses.last(), u"User action: All jobs suspended"_s);
    engine->startOnRequest(u"Job"_s);
    runUntil(at(10, 0, 10));
    EXPECT_EQ(startsOf(u"Job"_s), 2);
    engine->restartAll();
    EXPECT_EQ(host.statuses.last(), u"User action: All jobs restarted"_s);
    engine->tick();
    EXPECT_EQ(startsOf(u"Job"_s), 2); // the end of the second run is recorded first
    engine->tick();
    EXPECT_EQ(startsOf(u"Job"_s), 3);
}

// Long starts at 10:00:50 and is to be terminated after a duration of 1 with exit code 77. At
// 10:01:00, only ten seconds later, the minute change alone completes that duration. The first
// attempt is refused and logged as failed; the next tick ends the run.
TEST_F(EngineTest, TerminationByDurationCountsMinuteChangesAndARefusalIsRetried)
{
    program(u"Long"_s, 10, 0, 50, {{u"iTerminationType"_s, u"1"_s}, {u"iTerminationDur"_s, u"1"_s},
                                       {u"iTerminationLevel"_s, u"77"_s}});
    start();
    runUntil(at(10, 0, 50));
    ASSERT_EQ(startsOf(u"Long"_s), 1);
    launcher.setTerminationRefused(true);
    runUntil(at(10, 1, 0));
    EXPECT_EQ(logLines().last(), u"Job: Long scheduled termination failed."_s);
    launcher.setTerminationRefused(false);
    engine->tick();
    EXPECT_TRUE(launcher.last()->terminated);
    EXPECT_EQ(logLines().last(), u"Job: Long scheduled termination, exit code: 77"_s);
    // The run is Complete with the exit code taken from iTerminationLevel 77.
    EXPECT_EQ(entry(u"Long"_s).runState, QueueEntry::Complete);
    // No end-of-run step: the store keeps only the start.
    EXPECT_TRUE(store.readString(u"Long"_s, u"sLastEndTime"_s).isEmpty());
}

TEST_F(EngineTest, TerminationAtATimeOfDay)
{
    program(u"Evening"_s, 16, 30, 0, {{u"iTerminationType"_s, u"2"_s}, {u"iTerminationHour"_s, u"17"_s}});
    clock.set(at(16, 29, 59));
    start();
    runUntil(at(16, 59, 59, 750));
    EXPECT_FALSE(launcher.last()->terminated);
    runUntil(at(17, 0, 0));
    EXPECT_TRUE(launcher.last()->terminated);
}

// The launcher reports "No such file or directory". The log gives the failure line and, with debug
// info on, its reason. The entry is Complete and the start date is written. The last status, read
// with true as its default, stays true.
TEST_F(EngineTest, AProgramThatCannotStartSaysWhyAndCountsNoRun)
{
    settings.setBoolean(settings::LogDebugInfo, true);
    program(u"Bad"_s, 10, 0, 0);
    launcher.setStartFailure(u"No such file or directory"_s);
    start();
    runUntil(at(10, 0, 0));
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"Job: Bad failed to start \"/bin/prog-Bad\""_s));
    EXPECT_TRUE(lines.contains(u"Debug, job: Bad: the program could not be started: No such file or directory"_s));
    EXPECT_EQ(entry(u"Bad"_s).runState, QueueEntry::Complete);
    EXPECT_FALSE(store.readString(u"Bad"_s, u"sLastStartDate"_s).isEmpty());
    EXPECT_TRUE(store.readBoolean(u"Bad"_s, u"bLastStartStatus"_s, true));
}

// B-main's follow-up after success is C-late and after failure is A-early. C-late comes after
// B-main in the queue and starts in the same tick as B-main's end. A-early comes before it and
// starts only at the next tick.
TEST_F(EngineTest, PostRunStartsLaterEntriesInTheSameTickAndEarlierOnesInTheNext)
{
    program(u"A-early"_s, 23, 0, 0);
    program(u"B-main"_s, 10, 0, 0, {{u"iPostSuccessCode"_s, u"1"_s}, {u"sPostSuccessFile"_s, u"C-late"_s},
                                       {u"iPostFailCode"_s, u"1"_s}, {u"sPostFailFile"_s, u"A-early"_s}});
    program(u"C-late"_s, 23, 0, 0);
    settings.setBoolean(settings::LogJobStarts, true);
    start();
    runUntil(at(10, 0, 0));
    launcher.finishLast(0);
    engine->tick();
    EXPECT_EQ(startsOf(u"C-late"_s), 1); // same tick
    EXPECT_TRUE(logLines().contains(u"Job: B-main invoked job: C-late ok."_s));

    // The success follow-up now names a job that does not exist, and the log says so.
    store.writeString(u"B-main"_s, u"sPostSuccessFile"_s, u"No such job"_s);
    engine->startOnRequest(u"B-main"_s);
    runUntil(at(10, 1, 0));
    // Only B-main's run is ended. C-late is still running from the first part of the test.
    for (const auto &p : launcher.processes())
        if (p.running && p.request.arguments.value(0) == u"/bin/prog-B-main")
            launcher.finish(p.handle, 0);
    engine->tick();
    EXPECT_TRUE(logLines().contains(u"Job: B-main failed to invoke job: No such job"_s));

    // A failed run starts the earlier entry at the next tick, and a program directly.
    store.writeString(u"B-main"_s, u"bUseErrLevel"_s, u"1"_s);
    // Reloads the jobs so that B-main's entry uses bUseErrLevel.
    engine->refreshJobList();
    engine->startOnRequest(u"B-main"_s);
    engine->tick();
    launcher.finishLast(0);
    const int before = startsOf(u"A-early"_s);
    // Replaces the success criteria with one that fails every run. The text it returns follows
    // "failed, " in the log line.
    engine->setSuccessEvaluation([](const QString &, int) { return std::pair(false, u"errorlevel test: 0"_s); });
    // B-main's end is handled here, but A-early, earlier in the queue, starts only at the tick
    // after.
    engine->tick();
    EXPECT_EQ(startsOf(u"A-early"_s), before);
    engine->tick();
    EXPECT_EQ(startsOf(u"A-early"_s), before + 1);
    EXPECT_TRUE(logLines().contains(u"Job: B-main failed, errorlevel test: 0"_s));
}

// Loop requests itself after success. Its own entry is not later than itself, so the second start
// waits for the next tick.
TEST_F(EngineTest, AJobThatStartsItselfRunsAgainAtTheNextScan)
{
    program(u"Loop"_s, 10, 0, 0, {{u"iPostSuccessCode"_s, u"1"_s}, {u"sPostSuccessFile"_s, u"Loop"_s}});
    start();
    runUntil(at(10, 0, 0));
    launcher.finishLast(0);
    engine->tick();
    EXPECT_EQ(startsOf(u"Loop"_s), 1);
    engine->tick();
    EXPECT_EQ(startsOf(u"Loop"_s), 2);
}

// iPostSuccessCode 2 runs a command line directly and detached. The quotes keep "a b" as one
// argument, giving {"/bin/echo", "a b"}.
TEST_F(EngineTest, PostRunProgramIsStartedUnsupervised)
{
    program(u"Then"_s, 10, 0, 0, {{u"iPostSuccessCode"_s, u"2"_s}, {u"sPostSuccessFile"_s, u"/bin/echo 'a b'"_s}});
    start();
    runUntil(at(10, 0, 0));
    launcher.finishLast(0);
    engine->tick();
    ASSERT_TRUE(launcher.last()->detached);
    EXPECT_EQ(launcher.last()->request.arguments, (QStringList{u"/bin/echo"_s, u"a b"_s}));
    EXPECT_TRUE(logLines().contains(u"Job: Then kicked off program: /bin/echo 'a b' ok."_s));
}

// With bDeleteJob set, the end of the run erases the job from the store, from the queue and from
// the job list.
TEST_F(EngineTest, ASelfDeletingJobIsErasedAfterItsRun)
{
    program(u"Once"_s, 10, 0, 0, {{u"bDeleteJob"_s, u"1"_s}});
    start();
    runUntil(at(10, 0, 0));
    launcher.finishLast(0);
    engine->tick();
    EXPECT_FALSE(store.jobExists(u"Once"_s));
    EXPECT_EQ(engine->find(u"Once"_s), -1);
    EXPECT_TRUE(host.jobRowSets.last().isEmpty());
}

// 100 MiB is required and the probe reports one byte less, 104857599 against 104857600, so the
// check fails. Four failures between 10:00:00.000 and 10:00:00.750 show a retry at every tick
// within the due second. Exactly 104857600 then passes, so the limit itself is enough.
TEST_F(EngineTest, PrestartFreeSpaceIsExactAndRetriedEveryTickOfTheMinute)
{
    program(u"Disk"_s, 10, 0, 0, {{u"bCheckPreStart"_s, u"1"_s}, {u"bCheckDiskFree"_s, u"1"_s},
                                     {u"iDiskFreeMb"_s, u"100"_s}});
    settings.setBoolean(settings::LogJobPrestarts, true);
    freeBytes = qint64(100) * 1048576 - 1;
    start();
    runUntil(at(10, 0, 0, 750));
    EXPECT_EQ(startsOf(u"Disk"_s), 0);
    EXPECT_EQ(logLines().count(u"Job: Disk prestart: drive FAILED disk availability test"_s), 4);
    freeBytes = qint64(100) * 1048576;
    runUntil(at(10, 0, 1));
    EXPECT_EQ(startsOf(u"Disk"_s), 1);
    EXPECT_TRUE(logLines().contains(u"Job: Disk prestart: drive passed disk availability test"_s));
}

// Runs the prestart check alone with a probe that records each folder asked for and always reports
// 5 MiB. For drive c, 5 MiB passes and 6 fails. "C" with 500, "d" with 1 and "d" with 0 give the
// results listed in the cases.
TEST(PrestartDrives, LettersAndTheirFolders)
{
    TempProfile profile;
    Registry registry;
    JobStore store(registry);
    Settings settings(registry);
    FakeClock clock;
    ActivityLog log(settings, clock);
    LogCategories categories;
    QStringList asked;
    // Every folder the check asks about is appended to asked, so the folder chosen for a drive can
    // be checked afterwards.
    Prestart prestart(store, settings, log, categories, [&](const QString &folder) {
        asked << folder;
        return std::optional<qint64>(qint64(5) * 1048576);
    });
    store.writeBoolean(u"J"_s, u"bCheckPreStart"_s, true);
    store.writeBoolean(u"J"_s, u"bCheckDiskFree"_s, true);
    struct Case { const char16_t *drive; int required; bool passed; };
    const Case cases[] = {{u"c", 5, true}, {u"c", 6, false}, {u"C", 500, true}, {u"d", 1, false},
        {u"d", 0, true}};
    for (const Case &c : cases) {
        store.writeString(u"J"_s, u"sDiskFreeDrive"_s, QString::fromUtf16(c.drive));
        store.writeInteger(u"J"_s, u"iDiskFreeMb"_s, c.required);
        EXPECT_EQ(prestart.CheckPrestart(Job(u"J"_s)).passed, c.passed) << QString::fromUtf16(c.drive).toStdString() << c.required;
    }
    // At least two of the questions went to "/".
    EXPECT_TRUE(asked.count(u"/"_s) >= 2);
    // A folder set for drive d under sDrive.d in the Config section is the folder the next check
    // asks about.
    settings.writeString(Settings::Section::Config, u"sDrive.d"_s, u"/data"_s);
    store.writeString(u"J"_s, u"sDiskFreeDrive"_s, u"d"_s);
    prestart.CheckPrestart(Job(u"J"_s));
    EXPECT_EQ(asked.last(), u"/data"_s);
}

// Counts its runs and throws on each one, so the engine's handling of an error inside an action
// can be watched.
struct ThrowingActivity : JobActivity
{
    int runs = 0;
    bool run(const Job &, QueueEntry &) override
    {
        ++runs;
        throw std::runtime_error("boom");
    }
};

// An action that lets events run meanwhile, as a copy's message box does: here an
// editor's save rebuilds the queue, and the job's entry moves.
struct RebuildingActivity : JobActivity
{
    // Called from inside run(), standing for events handled while the action works. It must be set
    // before the action runs, since calling an empty std::function throws std::bad_function_call.
    std::function<void()> meanwhile;
    int runs = 0;
    bool run(const Job &, QueueEntry &) override
    {
        ++runs;
        meanwhile();
        return true;
    }
};

// Mail is a type-6 action due at 10:00. Aaa sorts before it, so erasing Aaa and rebuilding during
// Mail's run moves Mail's entry from slot 1 to slot 0. The run's end must still reach Mail: it is
// Complete, has an end date and a successful status, and its follow-up program starts once.
TEST_F(EngineTest, ARunEndsByJobWhateverTheQueueDidMeanwhile)
{
    program(u"Aaa"_s, 12, 0, 0); // sorts first, so the mail entry moves when Aaa leaves
    store.writeString(u"Mail"_s, u"sJobName"_s, u"Mail"_s);
    store.writeInteger(u"Mail"_s, u"iJobType"_s, 6);
    store.writeInteger(u"Mail"_s, u"iFrequency"_s, 1);
    store.writeInteger(u"Mail"_s, u"iHour"_s, 10);
    store.writeInteger(u"Mail"_s, u"iPostSuccessCode"_s, 2);
    store.writeString(u"Mail"_s, u"sPostSuccessFile"_s, u"/bin/follow-up"_s);
    RebuildingActivity activity;
    activity.meanwhile = [this] {
        store.eraseJob(u"Aaa"_s);
        engine->refreshJobList();
    };
    start();
    // The action for type 6 is replaced after the start, before any run is due.
    engine->setActivity(6, &activity);
    runUntil(at(10, 0, 5));
    EXPECT_EQ(activity.runs, 1);
    EXPECT_EQ(entry(u"Mail"_s).runState, QueueEntry::Complete);
    EXPECT_FALSE(store.readString(u"Mail"_s, u"sLastEndDate"_s).isEmpty());
    EXPECT_TRUE(store.readBoolean(u"Mail"_s, u"bLastStartStatus"_s, false));
    int followUps = 0;
    for (const auto &p : launcher.processes())
        followUps += p.request.arguments.value(0) == u"/bin/follow-up"_s;
    EXPECT_EQ(followUps, 1);
    // No log line says "Mail ended".
    for (const QString &line : logLines())
        EXPECT_FALSE(line.contains(u"Mail ended"_s)) << line.toStdString();
}

// A key whose sJobName differs from it (the registry tool can store one): the runs are
// recorded and the rows updated under the key, the log names the job, and no key of
// that name appears.
TEST_F(EngineTest, RunsAreRecordedUnderTheKeyTheJobWasLoadedFrom)
{
    // Both jobs are stored under keys that differ from their names. "nightly" is a program job and
    // "odd" has unknown type 9; both are due at 10:00.
    program(u"nightly"_s, 10, 0, 0, {{u"sJobName"_s, u"Nightly backup"_s}});
    store.writeString(u"odd"_s, u"sJobName"_s, u"Odd one"_s);
    store.writeInteger(u"odd"_s, u"iJobType"_s, 9);
    store.writeInteger(u"odd"_s, u"iFrequency"_s, 1);
    store.writeInteger(u"odd"_s, u"iHour"_s, 10);
    start();
    runUntil(at(10, 0, 0));
    ASSERT_EQ(startsOf(u"nightly"_s), 1);
    launcher.finishLast(0);
    runUntil(at(10, 0, 1));

    EXPECT_EQ(entry(u"Nightly backup"_s).runState, QueueEntry::Complete);
    EXPECT_EQ(entry(u"Odd one"_s).runState, QueueEntry::Complete);
    // The end dates are written under the keys.
    for (const QString &key : {u"nightly"_s, u"odd"_s})
        EXPECT_EQ(store.readString(key, u"sLastEndDate"_s), u"2026-12-10"_s) << key.toStdString();
    // No key named after either job has been created.
    for (const QString &name : {u"Nightly backup"_s, u"Odd one"_s})
        EXPECT_TRUE(store.values(name).values().isEmpty()) << name.toStdString();
    QStringList updatedRows;
    for (const auto &[job, update] : std::as_const(host.rowUpdates))
        updatedRows.append(job);
    // Row updates are sent under the keys: nightly's start, odd's single update, then nightly's
    // end.
    EXPECT_EQ(updatedRows, (QStringList{u"nightly"_s, u"odd"_s, u"nightly"_s}));
    EXPECT_TRUE(logLines().contains(u"Job: Nightly backup ended successfully, exit code: 0"_s));
}

// Mail's action throws during the walk at 10:00. Next, due at the same time and later in the
// queue, is not started in that tick. The tick after starts it, and the action is not run a second
// time.
TEST_F(EngineTest, AnErrorInsideAnActionEndsThatWalkNotTheEngine)
{
    store.writeString(u"Mail"_s, u"sJobName"_s, u"Mail"_s);
    store.writeInteger(u"Mail"_s, u"iJobType"_s, 6);
    store.writeInteger(u"Mail"_s, u"iFrequency"_s, 1);
    store.writeInteger(u"Mail"_s, u"iHour"_s, 10);
    program(u"Next"_s, 10, 0, 0);
    ThrowingActivity thrower;
    settings.setBoolean(settings::LogDebugInfo, true);
    start();
    engine->setActivity(6, &thrower);
    runUntil(at(10, 0, 0));
    EXPECT_EQ(thrower.runs, 1);
    EXPECT_EQ(startsOf(u"Next"_s), 0); // the walk ended at the mail entry
    EXPECT_TRUE(logLines().contains(u"Debug, job: Mail: error during the run, this tick's walk ends: boom"_s));
    engine->tick();
    EXPECT_EQ(startsOf(u"Next"_s), 1);
}

// Type 1 and unknown type 7, both due at 10:00, each record a failed last start. The engine comes
// from start(), which passes no session control or process lister. The default true makes a
// missing value fail the checks.
TEST_F(EngineTest, ActivitiesNotYetAvailableAndUnknownTypesFail)
{
    settings.setBoolean(settings::LogDebugInfo, true);
    for (int type : {1, 7}) {
        const QString job = u"Type"_s + QString::number(type);
        store.writeString(job, u"sJobName"_s, job);
        store.writeInteger(job, u"iJobType"_s, type);
        store.writeInteger(job, u"iFrequency"_s, 1);
        store.writeInteger(job, u"iHour"_s, 10);
    }
    start();
    runUntil(at(10, 0, 0));
    EXPECT_FALSE(store.readBoolean(u"Type1"_s, u"bLastStartStatus"_s, true));
    EXPECT_FALSE(store.readBoolean(u"Type7"_s, u"bLastStartStatus"_s, true));
    EXPECT_TRUE(logLines().contains(u"Debug, job: Type7: unknown job type 7; the run counts as failed."_s));
}

// Ten ends after its 10:00 run. The clock then goes an hour back and into the minute before, and
// time runs again to 10:00:30. The entry waits again, yet the time rule does not start it a second
// time.
TEST_F(EngineTest, ClockStepsBackNeverStartATimedJobTwiceForOneMinute)
{
    program(u"Ten"_s, 10, 0, 0);
    start();
    runUntil(at(10, 0, 0));
    launcher.finishLast(0);
    engine->tick();
    clock.set(at(10, 0, 0).addSecs(-3600)); // an hour back, as NTP after a wrong boot time
    engine->tick();
    clock.set(at(9, 59, 30)); // back into the minute before: the entry waits again
    engine->tick();
    runUntil(at(10, 0, 30));
    EXPECT_EQ(startsOf(u"Ten"_s), 1);
    // A request is no time rule.
    ASSERT_TRUE(engine->startOnRequest(u"Ten"_s));
    engine->tick();
    EXPECT_EQ(startsOf(u"Ten"_s), 2);
}

// Backup has second 0, so its whole 10:00 minute counts and it still starts from 10:00:05. Early
// starts at the first tick. After both finish, a rebuild and a settings reload within the same
// minute start neither again.
TEST_F(EngineTest, ARebuildWithinTheMinuteStartsNoCompletedJobAgain)
{
    program(u"Backup"_s, 10, 0, 0); // second 0: the whole minute
    program(u"Early"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"4"_s}, {u"iCustomTimeHourMin"_s, u"1"_s}});
    clock.set(at(10, 0, 5));
    start();
    runUntil(at(10, 0, 10));
    ASSERT_EQ(startsOf(u"Backup"_s), 1);
    ASSERT_EQ(startsOf(u"Early"_s), 1); // at the first tick, whatever its minute
    for (const auto &p : launcher.processes())
        launcher.finish(p.handle, 0);
    engine->tick();
    // Another job edited, the configuration saved, a change from another process.
    program(u"Other"_s, 11, 0, 0);
    engine->refreshJobList();
    engine->reloadSettingsAndRefresh();
    runUntil(at(10, 0, 40));
    EXPECT_EQ(startsOf(u"Backup"_s), 1);
    EXPECT_EQ(startsOf(u"Early"_s), 1);
}

// The hour repeated when daylight saving time ends shows 02:30 twice; a job at 02:30
// starts in the first pass only.
TEST_F(EngineTest, TheRepeatedHourOfDaylightSavingTimeStartsAFixedTimeOnce)
{
    // The test's local times are read in Europe/Berlin while zone lives.
    const LocalZone zone("Europe/Berlin");
    program(u"Night"_s, 2, 30, 0);
    program(u"Listed"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"02:45:00"_s}});
    // 2026-10-25: 03:00 CEST falls back to 02:00 CET.
    const qint64 firstPass = QDateTime(QDate(2026, 10, 25), QTime(2, 0, 0), QTimeZone(7200)).toSecsSinceEpoch();
    clock.set(QDateTime::fromSecsSinceEpoch(firstPass - 1));
    start();
    // 28800 ticks 250 ms apart cover two real hours, through both passes of the 02:00 hour. The
    // last tick reads 02:59:59.750 of the second pass.
    for (qint64 t = 0; t < 2 * 3600 * 4; ++t) {
        clock.set(QDateTime::fromSecsSinceEpoch(firstPass).addMSecs(t * 250));
        engine->tick();
        for (const auto &p : launcher.processes())
            if (p.running)
                launcher.finish(p.handle, 0);
    }
    EXPECT_EQ(clock.now().time().hour(), 2); // the second pass has run through
    EXPECT_EQ(startsOf(u"Night"_s), 1);
    // Listed, at 02:45:00 by a list of times, also starts only once.
    EXPECT_EQ(startsOf(u"Listed"_s), 1);
}

// Reports no running processes at all, so a terminate action finds nothing to end.
struct NoProcesses : ProcessLister
{
    QList<Entry> processes() override { return {}; }
};

TEST_F(EngineTest, ALogOffEndsTheProgramAndNothingAfterItHappens)
{
    FakeSessionControl session;
    NoProcesses processes;
    // Writes a type-1 job due at 10:00 with the given iShutdownType. After success it requests the
    // job "Later".
    auto system = [&](const QString &job, int activity) {
        store.writeString(job, u"sJobName"_s, job);
        store.writeInteger(job, u"iJobType"_s, 1);
        store.writeInteger(job, u"iFrequency"_s, 1);
        store.writeInteger(job, u"iHour"_s, 10);
        store.writeInteger(job, u"iShutdownType"_s, activity);
        store.writeInteger(job, u"iPostSuccessCode"_s, 1);
        store.writeString(job, u"sPostSuccessFile"_s, u"Later"_s);
    };
    system(u"A-reboot"_s, 3);
    system(u"B-logoff"_s, 4);
    program(u"C-after"_s, 10, 0, 0);
    program(u"Later"_s, 23, 0, 0);
    session.refuseFirst = 1; // the reboot is refused, its second attempt (log off) accepted
    // This engine is given the session control and the empty process list. Its free-space probe
    // returns no value.
    engine = std::make_unique<Engine>(Engine::Services{store, settings, log, clock, launcher, host,
        [](const QString &) { return std::optional<qint64>(); }, &session, &processes});
    engine->readSettings();
    engine->startOfDay(Engine::StartOfDayKind::StartUp);
    runUntil(at(10, 0, 0));
    // The host is asked to quit exactly once.
    EXPECT_EQ(host.quitCalls, 1);
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"ExitWindowsEx failed, secondary exitwindows used..."_s));
    EXPECT_TRUE(lines.contains(u"Job: A-reboot shutdown windows successful."_s));
    EXPECT_TRUE(lines.contains(u"Job: B-logoff shutdown windows successful."_s));
    EXPECT_TRUE(store.readBoolean(u"A-reboot"_s, u"bLastStartStatus"_s, false));
    // After the log-off: no end of its run, no follow-up, no later entry, no later tick.
    EXPECT_TRUE(store.readString(u"B-logoff"_s, u"sLastEndDate"_s).isEmpty());
    EXPECT_EQ(startsOf(u"C-after"_s), 0);
    EXPECT_EQ(startsOf(u"Later"_s), 0); // A's follow-up was only requested
    // Ticks after 10:00:00 still start neither job.
    runUntil(at(10, 0, 5));
    EXPECT_EQ(startsOf(u"Later"_s), 0);
    EXPECT_EQ(startsOf(u"C-after"_s), 0);
}

// Keys whose sJobName differs from them, one for each kind of action: the actions read and
// record under the key, and every line names the job.
TEST_F(EngineTest, ActionsKeepToTheKeyAndNameTheJob)
{
    FakeSessionControl session;
    NoProcesses processes;
    settings.setBoolean(settings::LogDebugInfo, true);
    // A file path inside the test profile, which the "nightly" case is to create.
    const QString made = profile.path(u"made.txt"_s);
    struct Case
    {
        QString key;
        QString name;
        QList<std::pair<QString, QString>> values;
        QString line;
        bool runs;
    };
    // Three keys whose names differ from them. nightly is type 3 and creates the file. tidy is
    // type 1, iShutdownType 6, with a process that NoProcesses cannot list. gated needs 101 MiB
    // free but the probe reports 100, so its prestart check fails and it does not run.
    const Case cases[] = {
        {u"nightly"_s, u"Nightly backup"_s, {{u"iJobType"_s, u"3"_s}, {u"sSysSourceFileName0"_s, made}},
            u"Job: Nightly backup. File: "_s + made + u" created!"_s, true},
        {u"tidy"_s, u"Tidy up"_s,
            {{u"iJobType"_s, u"1"_s}, {u"iShutdownType"_s, u"6"_s}, {u"sProcessName"_s, u"absent"_s}},
            u"Job: Tidy up. Process: absent termination failed (Normal exit)"_s, true},
        {u"gated"_s, u"Gated report"_s,
            {{u"sProgram"_s, u"/bin/report"_s}, {u"bCheckPreStart"_s, u"1"_s},
                {u"bCheckDiskFree"_s, u"1"_s}, {u"iDiskFreeMb"_s, u"101"_s}},
            u"Debug, job: Gated report prestart: Drive: c 100mb, test against: 101mb"_s, false},
    };
    for (const Case &c : cases) {
        store.writeString(c.key, u"sJobName"_s, c.name);
        store.writeInteger(c.key, u"iFrequency"_s, 1);
        store.writeInteger(c.key, u"iHour"_s, 10);
        // The case's own values are written last, over the defaults above.
        for (const auto &[value, text] : c.values)
            store.writeString(c.key, value, text);
    }
    engine = std::make_unique<Engine>(Engine::Services{store, settings, log, clock, launcher, host,
        [this](const QString &) { return freeBytes; }, &session, &processes});
    engine->readSettings();
    engine->startOfDay(Engine::StartOfDayKind::StartUp);
    runUntil(at(10, 0, 1));

    const QStringList lines = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_TRUE(lines.contains(c.line));
        // No log line contains the key, only the job name.
        for (const QString &line : lines)
            EXPECT_FALSE(line.contains(c.key)) << line.toStdString();
        // A start date is written for the two cases that ran and left empty for gated.
        EXPECT_EQ(store.readString(c.key, u"sLastStartDate"_s).isEmpty(), !c.runs);
        EXPECT_TRUE(store.values(c.name).values().isEmpty());
    }
    EXPECT_TRUE(QFile::exists(made));
    // None of the three started a process: two are actions, and gated was stopped before its
    // start.
    EXPECT_TRUE(launcher.processes().isEmpty());
}

// Check uses the exit-code criteria written here and finishes with code 3, which fails them. It
// then requests Repair, which is later in the queue.
TEST_F(EngineTest, RealSuccessCriteriaDecideTheRunAndItsFollowUp)
{
    program(u"Check"_s, 10, 0, 0, {{u"bUseErrLevel"_s, u"1"_s}, {u"iErrLevEqual"_s, u"0"_s},
                                      {u"iErrLevValue"_s, u"0"_s}, {u"bErrLevSuccess"_s, u"1"_s},
                                      {u"iPostFailCode"_s, u"1"_s}, {u"sPostFailFile"_s, u"Repair"_s}});
    program(u"Repair"_s, 23, 0, 0);
    start();
    runUntil(at(10, 0, 0));
    launcher.finishLast(3);
    engine->tick();
    EXPECT_TRUE(logLines().contains(u"Job: Check failed, errorlevel test: 3"_s));
    EXPECT_FALSE(store.readBoolean(u"Check"_s, u"bLastStartStatus"_s, true));
    // Takes the last row update for Check that carries a last status.
    std::optional<QString> lastStatus;
    for (const auto &[job, update] : host.rowUpdates)
        if (job == u"Check" && update.lastStatus)
            lastStatus = update.lastStatus;
    EXPECT_EQ(lastStatus, u"failed, errorlevel test: 3"_s);
    EXPECT_EQ(startsOf(u"Repair"_s), 1); // a later entry: the same tick
}

// Without success criteria the exit status decides, as a shell does.
TEST_F(EngineTest, WithoutCriteriaANonZeroStatusOrASignalFailsTheRun)
{
    // Each case gives the exit code or signal its program ends with, the line expected in the log,
    // and the row's last status.
    struct Case
    {
        QString job;
        int code;
        int signal;
        QString line;
        QString lastStatus;
    };
    const QList<Case> cases = {
        {u"Zero"_s, 0, 0, u"Job: Zero ended successfully, exit code: 0"_s, u"successful"_s},
        {u"Three"_s, 3, 0, u"Job: Three failed, exit code: 3"_s, u"failed, exit code: 3"_s},
        {u"Killed"_s, 0, 9, u"Job: Killed failed, killed by signal 9"_s, u"failed, killed by signal 9"_s},
    };
    // Each job has a detached follow-up for success, "/bin/ok-<job>", and one for failure,
    // "/bin/bad-<job>".
    for (const Case &c : cases)
        program(c.job, 10, 0, 0, {{u"iPostSuccessCode"_s, u"2"_s}, {u"sPostSuccessFile"_s, u"/bin/ok-"_s + c.job},
                                     {u"iPostFailCode"_s, u"2"_s}, {u"sPostFailFile"_s, u"/bin/bad-"_s + c.job}});
    start();
    runUntil(at(10, 0, 0));
    // Matches each process to its case by program path, then ends it with the case's signal or
    // exit code.
    for (const auto &p : launcher.processes()) {
        for (const Case &c : cases) {
            if (p.request.arguments.value(0) != u"/bin/prog-"_s + c.job)
                continue;
            if (c.signal)
                launcher.killBySignal(p.handle, c.signal);
            else
                launcher.finish(p.handle, c.code);
        }
    }
    engine->tick();
    const QStringList lines = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.job.toStdString());
        // Whether a case succeeds follows from its expected last status.
        const bool success = c.lastStatus == u"successful";
        EXPECT_TRUE(lines.contains(c.line));
        // The default is the opposite of the expected value, so a missing record fails the check
        // either way.
        EXPECT_EQ(store.readBoolean(c.job, u"bLastStartStatus"_s, !success), success);
        std::optional<QString> lastStatus;
        for (const auto &[job, update] : host.rowUpdates)
            if (job == c.job && update.lastStatus)
                lastStatus = update.lastStatus;
        EXPECT_EQ(lastStatus, c.lastStatus);
        // Counts the detached follow-ups of each kind. Exactly one of ok and bad must have
        // started.
        int ok = 0, bad = 0;
        for (const auto &p : launcher.processes()) {
            ok += p.detached && p.request.arguments.value(0) == u"/bin/ok-"_s + c.job;
            bad += p.detached && p.request.arguments.value(0) == u"/bin/bad-"_s + c.job;
        }
        EXPECT_EQ(ok, success ? 1 : 0);
        EXPECT_EQ(bad, success ? 0 : 1);
    }
}

// A job removed while it runs stays removed: its end is not recorded, and no key of
// leftovers appears for a later job of that name to inherit. The log still tells.
TEST_F(EngineTest, AJobRemovedDuringItsRunIsNotBroughtBack)
{
    // Prog is a program and Act a type-6 action that erases its own job while it runs. Prog is
    // erased before its program ends.
    program(u"Prog"_s, 10, 0, 0);
    store.writeString(u"Act"_s, u"sJobName"_s, u"Act"_s);
    store.writeInteger(u"Act"_s, u"iJobType"_s, 6);
    store.writeInteger(u"Act"_s, u"iFrequency"_s, 1);
    store.writeInteger(u"Act"_s, u"iHour"_s, 10);
    RebuildingActivity removing;
    removing.meanwhile = [this] { store.eraseJob(u"Act"_s); };
    start();
    engine->setActivity(6, &removing);
    runUntil(at(10, 0, 0));
    ASSERT_EQ(removing.runs, 1);
    ASSERT_EQ(startsOf(u"Prog"_s), 1);
    store.eraseJob(u"Prog"_s); // as the window, voltrane-reg or a job list load does
    launcher.finishLast(0);
    engine->tick();
    // Neither key is in the registry and no values are stored under either name.
    for (const QString &job : {u"Prog"_s, u"Act"_s}) {
        SCOPED_TRACE(job.toStdString());
        EXPECT_FALSE(registry.keyExists(JobStore::storeKey + u'\\' + job));
        EXPECT_TRUE(store.values(job).values().isEmpty());
    }
    // The log still records Prog's end.
    EXPECT_TRUE(logLines().contains(u"Job: Prog ended successfully, exit code: 0"_s));
}

// The scheduler killed right after a start and restarted at once (as its user unit does)
// finds the start recorded and does not make it again in that minute; the next minute
// and the next day are unaffected.
TEST_F(EngineTest, ARestartWithinTheDueMinuteStartsNothingTwice)
{
    // Four rules all fall due at 10:00: a fixed time, a listed time of 10:00:59, minute 00 of
    // every hour, and every minute. All four start at the first tick at 10:00:00.
    program(u"Ten"_s, 10, 0, 0);
    program(u"Listed"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"10:00:59"_s}});
    program(u"Hourly"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"00"_s}});
    program(u"EveryMinute"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"3"_s}, {u"iCustomTimeHourMin"_s, u"1"_s}});
    clock.set(at(10, 0, 0));
    start();
    engine->tick();
    for (const QString &job : {u"Ten"_s, u"Listed"_s, u"Hourly"_s, u"EveryMinute"_s})
        ASSERT_EQ(startsOf(job), 1) << job.toStdString();
    // The record is made before the program starts: already there at the start.
    EXPECT_EQ(store.readString(u"Ten"_s, u"sLastStartTime"_s), u"10:00:00"_s);
    engine.reset(); // killed: its programs run on, unknown to the next scheduler

    clock.set(at(10, 0, 0, 200));
    // A new engine starts at 10:00:00.200 and reads the starts already recorded in the store.
    start();
    runUntil(at(10, 0, 59, 750));
    for (const QString &job : {u"Ten"_s, u"Listed"_s, u"Hourly"_s, u"EveryMinute"_s})
        EXPECT_EQ(startsOf(job), 1) << job.toStdString();
    runUntil(at(10, 1, 0));
    // At 10:01 EveryMinute is due again and starts. Ten, at a fixed time, does not.
    EXPECT_EQ(startsOf(u"EveryMinute"_s), 2);
    EXPECT_EQ(startsOf(u"Ten"_s), 1);
}

// A rule that names no hour runs in every real hour: the second pass of the hour repeated
// when daylight saving time ends, and an hour replayed after the clock was set back. A
// rebuild within a minute still starts it once.
TEST_F(EngineTest, ListedMinutesRunInARepeatedOrReplayedHour)
{
    // Hourly runs at minute 15 of every hour, Night at 02:15 and Quarter at 03:15.
    const LocalZone zone("Europe/Berlin");
    program(u"Hourly"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"15"_s}});
    program(u"Night"_s, 2, 15, 0);
    program(u"Quarter"_s, 3, 15, 0);
    const auto finishAll = [this] {
        for (const auto &p : launcher.processes())
            if (p.running)
                launcher.finish(p.handle, 0);
    };
    // 2026-10-25: 03:00 CEST falls back to 02:00 CET.
    const qint64 firstPass = QDateTime(QDate(2026, 10, 25), QTime(2, 0, 0), QTimeZone(7200)).toSecsSinceEpoch();
    clock.set(QDateTime::fromSecsSinceEpoch(firstPass - 1));
    start();
    // Ticks every 10 s through both passes of the 02:00 hour. Hourly starts at 02:15 in each pass,
    // and Night only in the first.
    for (qint64 t = 0; t < 2 * 3600; t += 10) {
        clock.set(QDateTime::fromSecsSinceEpoch(firstPass + t));
        engine->tick();
        // At 02:15:20 of the first pass, inside Hourly's minute, a rebuild and an extra tick start
        // nothing more.
        if (t == 15 * 60 + 20) {
            engine->refreshJobList();
            engine->tick();
        }
        finishAll();
    }
    EXPECT_EQ(startsOf(u"Hourly"_s), 2);
    EXPECT_EQ(startsOf(u"Night"_s), 1);

    // On to 03:15, then the clock set back by hand to 03:10: 03:15 comes again, and so
    // does the job at listed minutes, but not the one at a fixed time.
    clock.set(QDateTime(QDate(2026, 10, 25), QTime(3, 14, 50)));
    // Three 10 s steps from 03:14:50 reach 03:15:20. Hourly starts a third time and Quarter once.
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(10000);
        engine->tick();
        finishAll();
    }
    EXPECT_EQ(startsOf(u"Hourly"_s), 3);
    // The clock is set back to 03:10, then 03:15 is reached again. Hourly starts a fourth time,
    // and Quarter's single start shows a fixed time is not repeated.
    clock.set(QDateTime(QDate(2026, 10, 25), QTime(3, 10, 0)));
    engine->tick();
    clock.set(QDateTime(QDate(2026, 10, 25), QTime(3, 14, 50)));
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(10000);
        engine->tick();
        finishAll();
    }
    EXPECT_EQ(startsOf(u"Hourly"_s), 4);
    EXPECT_EQ(startsOf(u"Quarter"_s), 1);
}

// Another program holding the registry's write lock holds no start: the jobs due start
// on time, and their records are written, in order, once the lock is gone.
TEST_F(EngineTest, AnotherProgramsWriteLockHoldsNoStartAndTheRecordsFollow)
{
    // Three jobs are due at 10:00. Another lock on the registry file is taken at 09:59:59.750,
    // before they fall due.
    for (const QString &job : {u"One"_s, u"Two"_s, u"Three"_s})
        program(job, 10, 0, 0);
    start();
    runUntil(at(9, 59, 59, 750));
    auto lock = std::make_unique<WriteLock>(profile.registryPath());
    ASSERT_TRUE(lock->isHeld());
    runUntil(at(10, 0, 0));
    for (const QString &job : {u"One"_s, u"Two"_s, u"Three"_s})
        EXPECT_EQ(startsOf(job), 1) << job.toStdString();
    for (const auto &p : launcher.processes())
        launcher.finish(p.handle, 0);
    clock.set(at(10, 0, 30));
    engine->tick();
    // The ends are logged while the lock is held, yet no start record has been written.
    EXPECT_TRUE(logLines().contains(u"Job: Three ended successfully, exit code: 0"_s));
    EXPECT_TRUE(store.readString(u"One"_s, u"sLastStartTime"_s).isEmpty());
    // After the lock is released, the next tick writes each job's start at 10:00:00, its end at
    // 10:00:30 and a successful status.
    lock->release();
    clock.set(at(10, 0, 31));
    engine->tick();
    for (const QString &job : {u"One"_s, u"Two"_s, u"Three"_s}) {
        SCOPED_TRACE(job.toStdString());
        EXPECT_EQ(store.readString(job, u"sLastStartTime"_s), u"10:00:00"_s);
        EXPECT_EQ(store.readString(job, u"sLastEndTime"_s), u"10:00:30"_s);
        EXPECT_TRUE(store.readBoolean(job, u"bLastStartStatus"_s, false));
    }
}

// 02:30 does not exist on 2027-03-28 in Berlin (02:00 CET is 03:00 CEST): a job at 02:30
// starts at 02:30 CET, which the clock reads as 03:30, and the log says why. A listed time
// moved so and a real one of the same minute start the job once, by the real one.
TEST_F(EngineTest, ATimeTheClockSkipsStartsTheGapsLengthLater)
{
    // On 2027-03-28 the clock jumps from 02:00 to 03:00. Night is due at 02:30:00, Exact at
    // 02:45:15, and Both at the listed 02:30:20 and 03:30:10.
    const LocalZone zone("Europe/Berlin");
    program(u"Night"_s, 2, 30, 0);
    program(u"Exact"_s, 2, 45, 15);
    program(u"Both"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"02:30:20"_s},
                                    {u"sCustomTime1"_s, u"03:30:10"_s}});
    const QDateTime before(QDate(2027, 3, 28), QTime(1, 59, 0, 100));
    clock.set(before);
    start();
    // 3000 ticks one second apart from 01:59:00.100 cover 50 real minutes. Across the gap the last
    // one reads 03:48:59.100, as checked below.
    for (int s = 0; s < 50 * 60; ++s) {
        clock.set(before.addSecs(s));
        engine->tick();
        for (const auto &p : launcher.processes())
            if (p.running)
                launcher.finish(p.handle, 0);
    }
    EXPECT_EQ(clock.now().time(), QTime(3, 48, 59, 100));
    EXPECT_EQ(startsOf(u"Night"_s), 1);
    EXPECT_EQ(startsOf(u"Exact"_s), 1);
    EXPECT_EQ(startsOf(u"Both"_s), 1);
    EXPECT_EQ(store.readString(u"Night"_s, u"sLastStartTime"_s), u"03:30:00"_s);
    EXPECT_EQ(store.readString(u"Exact"_s, u"sLastStartTime"_s), u"03:45:15"_s);
    QStringList lines = logLines().filter(u"does not exist"_s);
    // Sorting puts Exact's line before Night's. Index 1 is then Night's line, which must equal the
    // text EngineText builds from the same four values.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{
        u"Job: Exact starts at 03:45:15: 02:45:15 does not exist on 2027-03-28 (the clock moved forward)"_s,
        u"Job: Night starts at 03:30:00: 02:30:00 does not exist on 2027-03-28 (the clock moved forward)"_s}));
    EXPECT_EQ(lines.value(1), EngineText::startsForSkippedTime(u"Night"_s, u"03:30:00"_s, u"02:30:00"_s,
        u"2027-03-28"_s));
}

// A rebuild of the queue (here another job saved every 40 s) keeps the count of a job
// every 5 minutes, and a job of listed minutes that ran in this minute shows its next
// start in the next hour, its schedule changed or not.
TEST_F(EngineTest, ARebuildKeepsTheCountersAndTheMinuteOfUnchangedSchedules)
{
    // Every5 runs at every fifth counted minute change and Listed at minute 5. Time runs from
    // 10:00:00.100 for 1200 seconds, one tick each.
    program(u"Every5"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"3"_s}, {u"iCustomTimeHourMin"_s, u"5"_s}});
    program(u"Listed"_s, 0, 0, 0, {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"5"_s}});
    const QDateTime from = at(10, 0, 0, 100);
    clock.set(from);
    start();
    const auto nextRunOf = [this](const QString &job) {
        for (const JobRow &row : host.jobRowSets.last())
            if (row.caption == job)
                return row.nextRun;
        return QString();
    };
    for (int s = 1; s <= 20 * 60; ++s) {
        clock.set(from.addSecs(s));
        engine->tick();
        for (const auto &p : launcher.processes())
            if (p.running)
                launcher.finish(p.handle, 0);
        // Every 40 s, Other is saved again with a changed second (40, 20, 0, ...) and the queue is
        // rebuilt.
        if (s % 40 == 0) {
            program(u"Other"_s, 11, 0, s % 60);
            engine->refreshJobList();
        }
        // At 10:05:20 Listed has already run in this minute, so after a rebuild its next start is
        // 11:05. Adding minute 30 shows 10:30 instead.
        if (s == 5 * 60 + 20) {
            engine->refreshJobList();
            EXPECT_EQ(nextRunOf(u"Listed"_s), u"2026-12-10 11:05:00"_s);
            store.writeString(u"Listed"_s, u"sCustomTime1"_s, u"30"_s);
            engine->refreshJobList();
            EXPECT_EQ(nextRunOf(u"Listed"_s), u"2026-12-10 10:30:00"_s);
        }
    }
    // At the minute changes that make 5: 10:04, 10:09, 10:14, 10:19.
    EXPECT_EQ(startsOf(u"Every5"_s), 4);
    // Listed starts only at 10:05, despite the many rebuilds.
    EXPECT_EQ(startsOf(u"Listed"_s), 1);
}

// A tick that lasts over a second: the seconds between the two walks are looked at.
TEST_F(EngineTest, ATickLongerThanASecondSeesTheSecondItDidNotWalk)
{
    // Five is due at 10:00:05. Ticks at 04.650, 04.900 and 06.100 skip the walk of second 5. The
    // third tick still starts the job and logs that it starts one second late.
    program(u"Five"_s, 10, 0, 5);
    clock.set(at(10, 0, 4, 650));
    start();
    engine->tick();
    clock.set(at(10, 0, 4, 900));
    engine->tick();
    clock.set(at(10, 0, 6, 100));
    engine->tick();
    EXPECT_EQ(startsOf(u"Five"_s), 1);
    EXPECT_TRUE(logLines().contains(EngineText::startsLate(u"Five"_s, 1)));
    // A later tick does not start it again.
    clock.set(at(10, 0, 7, 100));
    engine->tick();
    EXPECT_EQ(startsOf(u"Five"_s), 1);
}

// Start of Day goes by the whole date: a clock that reads the same day of the month one
// month later (a resume, a step) makes one.
TEST_F(EngineTest, StartOfDayComparesWholeDates)
{
    // The dates 2026-12-10 and 2027-01-10 share the day of the month. The tick adds exactly one
    // log line, the Auto start of day.
    program(u"A"_s, 23, 0, 0);
    start();
    engine->tick();
    const qsizetype lines = logLines().size();
    clock.set(at(12, 0, 0, 0, QDate(2027, 1, 10)));
    engine->tick();
    ASSERT_EQ(logLines().size(), lines + 1);
    EXPECT_EQ(logLines().last(), u"Auto Start of day procedure. There are 1 jobs for this day."_s);
}

} // namespace
