// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// The timer tick, the hot path of a program that runs all day: 256 queued entries of
// mixed kinds, custom kinds 1 and 2 with 25 times each, a tick that starts nothing; and
// the queue of every job due today at 10,000 and 100,000 jobs.

#include "engine/engine.h"
#include "engine/enginehost.h"
#include "engine/localtimeline.h"
#include "engine/missedstart.h"
#include "engine/nextstart.h"
#include "log/activitylog.h"
#include "platform/posixprocesslauncher.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/fakeclock.h"
#include "support/tempprofile.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

// A host that shows nothing: the tick's own cost, not a window's.
class QuietHost final : public EngineHost
{
public:
    bool rows = false;
    void showStatus(const QString &) override {}
    bool showsJobRows() const override { return rows; }
    void showMessage(const QString &) override {}
    void processPendingEvents() override {}
    void quit() override {}
};

// Jobs that never start during the measured ticks: fixed times at 23:00, minutes and
// times of another hour, every and after a million minutes.
void writeJobs(JobStore &store, int count)
{
    JobStore::Transaction transaction(store);
    for (int j = 0; j < count; ++j) {
        const QString job = u"Job "_s + QString::number(j);
        store.writeString(job, u"sJobName"_s, job);
        store.writeInteger(job, u"iJobType"_s, 0);
        store.writeInteger(job, u"iFrequency"_s, 1);
        store.writeString(job, u"sProgram"_s, u"/bin/true"_s);
        const int kind = j % 5;
        store.writeInteger(job, u"iCustomTimeType"_s, kind);
        store.writeInteger(job, u"iHour"_s, 23);
        if (kind == 1 || kind == 2) {
            for (int n = 0; n < 25; ++n)
                store.writeString(job, u"sCustomTime"_s + QString::number(n),
                    kind == 1 ? QString::number(30 + n) : u"22:%1:00"_s.arg(30 + n, 2, 10, QChar(u'0')));
        }
        if (kind >= 3)
            store.writeInteger(job, u"iCustomTimeHourMin"_s, 1000000); // never reached here
    }
    transaction.commit();
}

// The engine on a real registry file holding `jobs` jobs.
struct Bench
{
    explicit Bench(int jobs, bool rows = false)
    {
        writeJobs(store, jobs);
        host.rows = rows;
        engine.readSettings();
    }
    TempProfile profile;
    Registry registry{Registry::Role::Scheduler};
    JobStore store{registry};
    Settings settings{registry};
    FakeClock clock{QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0))};
    ActivityLog log{settings, clock};
    PosixProcessLauncher launcher;
    QuietHost host;
    Engine engine{{store, settings, log, clock, launcher, host, {}}};
};

void BM_IdleTick256(benchmark::State &state)
{
    Bench b(256);
    b.engine.startOfDay(Engine::StartOfDayKind::StartUp);
    b.engine.tick();
    // The seconds and minutes pass as in a real day, within 10:00 to 10:20 where none
    // of the jobs is due.
    const QDateTime base = b.clock.now();
    qint64 step = 0;
    for (auto _ : state) {
        b.clock.set(base.addMSecs((++step * 250) % (20 * 60 * 1000)));
        b.engine.tick();
    }
    state.counters["queued"] = b.engine.queue().count();
    state.counters["started"] = double(b.launcher.childCount());
}
BENCHMARK(BM_IdleTick256)->Unit(benchmark::kMicrosecond);

// The headless refresh: the queue only, every job due today (all are: 23:00 every day), and
// the missed-start book's look at what changed.
void BM_QueueBuild(benchmark::State &state)
{
    Bench b(int(state.range(0)));
    b.engine.schedulerStarted();
    for (auto _ : state)
        b.engine.refreshJobList();
    state.counters["queued"] = b.engine.queue().count();
}
BENCHMARK(BM_QueueBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The desktop's refresh: the rows of every job as well as the queue.
void BM_RefreshWithRows(benchmark::State &state)
{
    Bench b(int(state.range(0)), true);
    b.engine.schedulerStarted();
    for (auto _ : state)
        b.engine.refreshJobList();
}
BENCHMARK(BM_RefreshWithRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Bytes the program holds from the heap now (freed memory the allocator keeps is not
// counted, as resident memory would).
qint64 heapBytes()
{
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The scheduler's start on a registry of N jobs, all due today: the engine, its settings,
// Start of Day (the store read, the queue of every job) and the missed starts' look, as
// voltraned starts; and what the engine holds then, per job (heap grown).
void BM_StartUp(benchmark::State &state)
{
    const int jobs = int(state.range(0));
    TempProfile profile;
    {
        Registry registry{Registry::Role::Scheduler};
        JobStore store{registry};
        writeJobs(store, jobs);
    }
    qint64 grown = 0;
    int queued = 0;
    for (auto _ : state) {
        const qint64 before = heapBytes();
        Registry registry{Registry::Role::Scheduler};
        JobStore store{registry};
        Settings settings{registry};
        FakeClock clock{QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0))};
        ActivityLog log{settings, clock};
        PosixProcessLauncher launcher;
        QuietHost host;
        Engine engine{{store, settings, log, clock, launcher, host, {}}};
        engine.readSettings();
        engine.startOfDay(Engine::StartOfDayKind::StartUp);
        engine.schedulerStarted();
        queued = engine.queue().count();
        grown = std::max(grown, heapBytes() - before);
    }
    state.counters["queued"] = queued;
    state.counters["bytes_per_job"] = double(grown) / jobs;
}
BENCHMARK(BM_StartUp)->Arg(256)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// How often the sleeping timer wakes in half an hour in which no job is due (10:00 to 10:30;
// the listed minutes are 30 to 54), with N jobs queued: the engine's next wake followed from
// tick to tick on the injected clock. The same 30 (one per change of minute) whatever N; the
// time is what those wakes cost together.
void BM_IdleWakesPerHalfHour(benchmark::State &state)
{
    Bench b(int(state.range(0)));
    b.engine.startOfDay(Engine::StartOfDayKind::StartUp);
    b.engine.schedulerStarted();
    int wakes = 0;
    for (auto _ : state) {
        b.clock.set(QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0, 1)));
        b.engine.tick();
        const qint64 end = QDateTime(QDate(2026, 12, 10), QTime(10, 29, 59)).toMSecsSinceEpoch();
        wakes = 0;
        while (true) {
            const std::optional<qint64> wake = b.engine.nextWake();
            const qint64 at = wake ? *wake : b.clock.now().toMSecsSinceEpoch() + b.engine.timerInterval();
            if (at > end)
                break;
            b.clock.set(QDateTime::fromMSecsSinceEpoch(at + 1));
            b.engine.tick();
            ++wakes;
        }
    }
    state.counters["wakes"] = wakes;
    state.counters["queued"] = b.engine.queue().count();
    state.counters["started"] = double(b.launcher.childCount());
}
BENCHMARK(BM_IdleWakesPerHalfHour)->Arg(256)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The next start of one job, for the common kinds, from a timeline shared by every job (as
// the job list builds it once per refresh), in a zone with daylight saving time.
Schedule commonSchedule(int kind)
{
    QList<Registry::Value> values = {{u"iFrequency"_s, u"1"_s}, {u"iHour"_s, u"3"_s},
        {u"iMin"_s, u"15"_s}, {u"iSec"_s, u"0"_s}};
    switch (kind) {
    case 1: // weekdays at a time
        values += {{u"iFrequency"_s, u"4"_s}, {u"sFrequency Data"_s, u"0100010"_s}};
        break;
    case 2: // listed minutes
        values += {{u"iCustomTimeType"_s, u"1"_s}, {u"sCustomTime0"_s, u"5"_s}, {u"sCustomTime1"_s, u"35"_s}};
        break;
    case 3: // listed times
        values += {{u"iCustomTimeType"_s, u"2"_s}, {u"sCustomTime0"_s, u"08:00:00"_s},
            {u"sCustomTime1"_s, u"12:30:00"_s}, {u"sCustomTime2"_s, u"18:45:00"_s}};
        break;
    case 4: // every N minutes
        values += {{u"iCustomTimeType"_s, u"3"_s}, {u"iCustomTimeHourMin"_s, u"15"_s}};
        break;
    case 5: // days of the month
        values += {{u"iFrequency"_s, u"6"_s}, {u"sFreq0"_s, u"1"_s}, {u"sFreq1"_s, u"15"_s}};
        break;
    default: // every day at a time
        break;
    }
    return Schedule::fromValues(values);
}

void BM_NextStart(benchmark::State &state)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const LocalTimeline timeline(QDateTime(QDate(2026, 12, 13), QTime(16, 20, 7)));
    const Schedule schedule = commonSchedule(int(state.range(0)));
    NextStartState job;
    job.queued = true;
    job.runState = QueueEntry::Complete;
    job.waitCounter = 3;
    for (auto _ : state)
        benchmark::DoNotOptimize(nextStart(schedule, job, timeline));
}
BENCHMARK(BM_NextStart)->DenseRange(0, 5)->ArgName("kind")->Unit(benchmark::kNanosecond);

// The shared part: what the local clock will read for 400 days.
void BM_LocalTimeline(benchmark::State &state)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QDateTime from(QDate(2026, 12, 13), QTime(16, 20, 7));
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalTimeline(from).runs().size());
}
BENCHMARK(BM_LocalTimeline)->Unit(benchmark::kMicrosecond);


// Start-up: the most recent missed start of 10,000 jobs of every common kind, the jobs'
// schedules read already and the timeline built once.
void BM_MissedStarts10000(benchmark::State &state)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QDateTime now(QDate(2026, 12, 13), QTime(8, 0, 0));
    const qint64 nowUtc = now.toSecsSinceEpoch();
    std::vector<Schedule> schedules;
    for (int i = 0; i < 10000; ++i)
        schedules.push_back(commonSchedule(i % 6));
    for (auto _ : state) {
        const LocalTimeline timeline(now.addDays(-400), 401);
        int found = 0;
        for (size_t i = 0; i < schedules.size(); ++i)
            found += lastMissedStart(schedules[i], nowUtc - 86400 * qint64(1 + i % 3), nowUtc, timeline).has_value();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MissedStarts10000)->Unit(benchmark::kMillisecond);

} // namespace


BENCHMARK_MAIN();
