// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/jobactivity.h"
#include "engine/localtimeline.h"
#include "engine/nextstart.h"
#include "engine/schedule.h"
#include "engine/ticktimer.h"
#include "support/localzone.h"
#include "support/schedulerfixture.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

// The timer loop and the next-start function side by side: random job sets run tick by
// tick on an injected clock, and every start the loop makes must have been predicted at
// that second, and no start predicted that the loop did not make.

namespace {

// Thousands of runs are recorded: the registry in memory where there is such a folder.
QString memoryFolder()
{
    return QDir(u"/dev/shm"_s).exists() ? u"/dev/shm"_s : QString();
}

// One generated job: its key and name, its job type and custom time kind as drawn, its hold flag,
// and every name/value pair that runWindow and run write to the store for it.
struct JobSpec
{
    QString name;
    // Stays 0 except for some kind-3 jobs, which get 3; runWindow treats type 3 as a create-file
    // job, whose start shows only as a row update.
    int jobType = 0;
    int customKind = 0;
    bool hold = false;
    QList<Registry::Value> values;
};

// The span of local time a test steps through; windowsOf sets clocksGoBack when the transition
// inside it lowers the UTC offset.
struct Window
{
    QDateTime start; // local
    QDateTime end;
    bool clocksGoBack = false;
};

// A window of local time: from `from` to `to`, both local, on `day` and the days after.
Window window(QDate day, QTime from, int days, QTime to)
{
    // For example, window(2028-03-25, 23:00:30, 2, 00:30) runs from 2028-03-25 23:00:30 to
    // 2028-03-27 00:30; clocksGoBack starts false for the caller to set.
    return {QDateTime(day, from), QDateTime(day.addDays(days), to), false};
}

// Every draw comes from one mt19937 seeded once, so a seed and a window always give the same job
// list, and a fault message can be replayed with its seed.
class Generator
{
public:
    Generator(quint32 seed, const Window &w, bool listedMinutes, const QString &folder)
        : m_random(seed), m_window(w), m_listedMinutes(listedMinutes), m_folder(folder)
    {
    }

    QList<JobSpec> jobs(int count)
    {
        QList<JobSpec> jobs;
        for (int i = 0; i < count; ++i)
            jobs.append(job(i));
        return jobs;
    }

private:
    // Both ends are included, as uniform_int_distribution draws from a closed range.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    template <typename T> T oneOf(std::initializer_list<T> items)
    {
        // A repeated item weighs more: in {1, 1, 1, 2, 3, 4, 5, 6, 0, 9} frequency 1 comes three
        // times in ten.
        return *(items.begin() + pick(0, int(items.size()) - 1));
    }
    int hour()
    {
        // The hours around midnight and the turns of the clock, more often than others.
        return pick(0, 2) == 0 ? pick(0, 23) : oneOf({0, 1, 2, 3, 4, 23, m_window.start.time().hour()});
    }
    // Half the draws are uniform; the other half fall on the listed minutes.
    int minute() { return pick(0, 1) == 0 ? pick(0, 59) : oneOf({0, 1, 15, 29, 30, 31, 45, 59}); }
    // Pads to two digits, so 7 gives "07".
    QString two(int n) { return QString::number(n).rightJustified(2, u'0'); }
    QString date(int dayOffset)
    {
        // The date is counted from the window's start day and written in either format, so both
        // kinds of separator reach the schedule reader.
        return m_window.start.date().addDays(dayOffset).toString(oneOf({u"yyyy/MM/dd"_s, u"yyyy-MM-dd"_s}));
    }

    JobSpec job(int index)
    {
        JobSpec j;
        j.name = u"J%1"_s.arg(index, 2, 10, QChar(u'0'));
        auto set = [&j](const QString &name, const QString &value) { j.values.append({name, value}); };
        const int frequency = oneOf({1, 1, 1, 2, 3, 4, 5, 6, 0, 9});
        set(u"iFrequency"_s, QString::number(frequency));
        // Frequency 4 takes a seven-character mask of '0' and '1', one character for each day.
        if (frequency == 4) {
            QString mask;
            for (int d = 0; d < 7; ++d)
                mask += pick(0, 1) ? u'1' : u'0';
            set(u"sFrequency Data"_s, mask);
        } else if (frequency == 5) {
            // Frequency 5 lists one to three dates, from three days before the window's start to
            // two days after.
            const int n = pick(1, 3);
            for (int i = 0; i < n; ++i)
                set(u"sFreq%1"_s.arg(i), date(pick(-3, 2)));
        } else if (frequency == 6) {
            // Frequency 6 lists one to three day numbers, weighted towards 28 to 31 and the
            // window's start day.
            const int n = pick(1, 3);
            for (int i = 0; i < n; ++i)
                set(u"sFreq%1"_s.arg(i),
                    QString::number(oneOf({1, 28, 29, 30, 31, m_window.start.date().day(), pick(1, 31)})));
        }
        // Kind 0 comes two times in seven; -1 is drawn as a kind outside the listed ones.
        j.customKind = oneOf({0, 0, 1, 2, 3, 4, -1});
        // Where the clocks go back, kind 1 is only kept when minutes are listed; otherwise the job
        // becomes kind 2.
        if (j.customKind == 1 && m_window.clocksGoBack && !m_listedMinutes)
            j.customKind = 2;
        set(u"iCustomTimeType"_s, QString::number(j.customKind));
        set(u"iHour"_s, QString::number(hour()));
        set(u"iMin"_s, QString::number(minute()));
        set(u"iSec"_s, QString::number(pick(0, 1) ? 0 : pick(1, 59)));
        // Kind 1 lists minute numbers; kind 2 lists "hh:mm:ss" times such as "03:07:42"; each
        // lists one to three values.
        if (j.customKind == 1 || j.customKind == 2) {
            const int n = pick(1, 3);
            for (int i = 0; i < n; ++i)
                set(u"sCustomTime%1"_s.arg(i),
                    j.customKind == 1 ? QString::number(minute())
                                      : two(hour()) + u':' + two(minute()) + u':' + two(pick(0, 59)));
        } else if (j.customKind == 3) {
            set(u"iCustomTimeHourMin"_s, QString::number(pick(4, 59)));
            // One kind-3 job in three becomes a type-3 job.
            if (pick(0, 2) == 0)
                j.jobType = 3;
        } else if (j.customKind == 4) {
            set(u"iCustomTimeHourMin"_s, QString::number(pick(1, 59)));
        }
        // One job in fifteen is held.
        j.hold = pick(0, 14) == 0;
        set(u"bHold"_s, j.hold ? u"1"_s : u"0"_s);
        set(u"iJobType"_s, QString::number(j.jobType));
        set(u"sJobName"_s, j.name);
        set(u"sProgram"_s, u"/bin/prog-"_s + j.name);
        set(u"sSysSourceFileName0"_s, m_folder + u"/made-by-"_s + j.name);
        return j;
    }

    std::mt19937 m_random;
    Window m_window;
    bool m_listedMinutes;
    QString m_folder; // where create-file jobs create
};

// A zone name for QTimeZone, the first day of the year of local time that is searched for
// transitions, and a 29 February to build a window around.
struct Zone
{
    const char *name;
    QDate from; // a year of this zone from here
    QDate leapDay;
};

class NextStartAgainstTheLoop : public EngineFixture
{
protected:
    // The clock starts at 2028-01-01 00:00, and run records go to memoryFolder() where it exists.
    NextStartAgainstTheLoop() : EngineFixture(QDateTime(QDate(2028, 1, 1), QTime(0, 0)), memoryFolder()) {}

    // checkedStarts adds up the loop's starts over all windows; faults keeps the first ten
    // mismatches only, so the failure message stays readable.
    int checkedStarts = 0;
    QStringList faults;

    // The windows of one zone's year: the days of each turn of the clock, two month ends,
    // the leap day and two days drawn by the seed.
    static QList<Window> windowsOf(const Zone &zone, quint32 seed)
    {
        QList<Window> windows;
        const QTimeZone tz(zone.name);
        for (const QTimeZone::OffsetData &t :
            tz.transitions(QDateTime(zone.from, QTime(0, 0), tz), QDateTime(zone.from.addYears(1), QTime(0, 0), tz))) {
            // The transition's day in local time; the window runs from 23:00:30 the evening before
            // it to 00:30 the day after it, about 25.5 hours.
            const QDate day = t.atUtc.toTimeZone(tz).date();
            Window w = window(day.addDays(-1), QTime(23, 0, 30), 2, QTime(0, 30));
            // For example, Berlin in October has +7200 one second before the transition and +3600
            // at it, so clocksGoBack is true.
            w.clocksGoBack = tz.offsetFromUtc(t.atUtc.addSecs(-1)) > t.offsetFromUtc;
            windows.append(w);
        }
        // Starting from 2028-01-01 this gives 2028-02-29 and 2028-06-30, each from 22:30 to 01:30
        // the next morning.
        const QDate firstOfMonth(zone.from.year(), zone.from.month(), 1);
        for (int months : {2, 6})
            windows.append(window(firstOfMonth.addMonths(months).addDays(-1), QTime(22, 30, 0), 1, QTime(1, 30)));
        // From 23:00:30 the day before the leap day to 01:00 on the day after it.
        windows.append(window(zone.leapDay.addDays(-1), QTime(23, 0, 30), 2, QTime(1, 0)));
        std::mt19937 random(seed);
        // A day within 365 days of zone.from, the same for the same seed.
        const QDate day = zone.from.addDays(std::uniform_int_distribution<int>(0, 364)(random));
        windows.append(window(day.addDays(-1), QTime(23, 30, 0), 1, QTime(0, 30)));
        return windows;
    }

    void runZone(const Zone &zone, quint32 seed, bool onlyWhereClocksGoBack, bool listedMinutes)
    {
        const LocalZone local(zone.name);
        int index = 0;
        for (const Window &w : windowsOf(zone, seed)) {
            if (onlyWhereClocksGoBack && !w.clocksGoBack)
                continue;
            // Each window that is run gets seed plus its own index, and skipped windows use up no
            // index; 40 jobs each, and create-file jobs write under the profile's root.
            runWindow(zone.name, w, Generator(seed + quint32(index++), w, listedMinutes, profile.root()).jobs(40));
        }
    }

    void runWindow(const char *zone, const Window &w, const QList<JobSpec> &jobs)
    {
        // Every window starts from an empty store that holds only its own jobs.
        ASSERT_TRUE(store.eraseAllJobs());
        for (const JobSpec &j : jobs)
            for (const auto &[name, value] : j.values)
                ASSERT_TRUE(store.writeString(j.name, name, value));
        // The old engine is dropped first, so the one started next reads the jobs just written.
        engine.reset();
        const qint64 first = w.start.toSecsSinceEpoch();
        const qint64 last = w.end.toSecsSinceEpoch();
        // 1 ms past the first second, as each later tick is.
        clock.set(QDateTime::fromMSecsSinceEpoch(first * 1000 + 1));
        // The free-space callback reports 2^40 bytes for every path, so no disk-space check stops
        // a start.
        startEngine(Engine::StartOfDayKind::StartUp, [](const QString &) { return qint64(1) << 40; });
        QSet<QString> createsFiles;
        for (const JobSpec &j : jobs)
            if (j.jobType == 3)
                createsFiles.insert(j.name);
        const LocalTimeline timeline(w.start, 401);

        // For each job, the UTC second nextStart last gave, or none.
        QList<std::optional<qint64>> predicted(jobs.size());
        const auto predict = [&](int i) {
            const JobSpec &j = jobs[i];
            const int index = engine->queue().findKey(j.name);
            // A queue entry is only used while inUse; otherwise the schedule is read back from the
            // store.
            const QueueEntry *entry = index >= 0 && engine->queue()[index].inUse ? &engine->queue()[index] : nullptr;
            const NextStartState state = engine->nextStartState(entry, j.name, j.hold, j.jobType);
            const Schedule stored = Schedule::read(store, j.name);
            const auto start = nextStart(entry ? entry->schedule : stored, state, timeline,
                clock.now().toSecsSinceEpoch());
            predicted[i] = start ? std::optional(start->utc) : std::nullopt;
        };
        // How many of the launcher's processes have been read, so each one is counted once.
        qsizetype launched = 0;
        for (qint64 t = first; t < last; ++t) {
            // Each second's first tick decides what starts; runs end at once and are
            // recorded by a second tick within the same second, as at 250 ms.
            clock.set(QDateTime::fromMSecsSinceEpoch(t * 1000 + 1));
            engine->tick();
            // A create-file run is over within its tick; only its row tells.
            QSet<QString> started;
            // Any row update for a create-file job's key during this tick counts as its start.
            for (const auto &[key, update] : std::as_const(host.rowUpdates))
                if (createsFiles.contains(key))
                    started.insert(key);
            host.rowUpdates.clear();
            for (; launched < launcher.processes().size(); ++launched) {
                const auto &p = launcher.processes()[launched];
                // Argument 0 holds the program path "/bin/prog-" plus the job name; mid(10) drops
                // that 10-character prefix and keeps the name.
                started.insert(p.request.arguments.value(0).mid(10));
                // Each program ends with exit code 0 as soon as it is seen.
                launcher.finish(p.handle, 0);
            }
            // Nothing is compared at the first second, because the first predictions are made only
            // after its tick.
            if (t > first) {
                for (int i = 0; i < jobs.size(); ++i) {
                    const bool byLoop = started.contains(jobs[i].name);
                    // A job with no prediction never matches, as an empty optional is unequal to
                    // every second.
                    const bool byFunction = predicted[i] == t;
                    checkedStarts += byLoop;
                    // A start the loop made without a prediction and a prediction the loop did not
                    // make both count as faults.
                    if (byLoop != byFunction && faults.size() < 10)
                        faults.append(u"%1 %2, job %3 (kind %4): the loop %5 at %6; predicted %7"_s.arg(
                            QString::fromLatin1(zone), w.start.toString(Qt::ISODate), jobs[i].name,
                            QString::number(jobs[i].customKind), byLoop ? u"started"_s : u"did not start"_s,
                            QDateTime::fromSecsSinceEpoch(t).toString(Qt::ISODate),
                            predicted[i] ? QDateTime::fromSecsSinceEpoch(*predicted[i]).toString(Qt::ISODate)
                                         : u"none"_s));
                }
            }
            // The second tick, at 251 ms, is only made after a start, so the ended runs are
            // recorded before the new predictions are made.
            if (!started.isEmpty()) {
                clock.set(QDateTime::fromMSecsSinceEpoch(t * 1000 + 251));
                engine->tick();
                host.rowUpdates.clear();
            }
            // All jobs are predicted at the first second; after that, only jobs that just started
            // are predicted again, so any other prediction must still hold until the loop starts
            // that job.
            for (int i = 0; i < jobs.size(); ++i)
                if (t == first || started.contains(jobs[i].name))
                    predict(i);
            // A window has tens of thousands of seconds, so the host's lists are cleared once they
            // pass 1000 clock entries.
            if (host.clocks.size() > 1000) {
                host.clocks.clear();
                host.trayFrames.clear();
                host.statuses.clear();
            }
        }
    }
};

const Zone zones[] = {
    {"Europe/Berlin", QDate(2028, 1, 1), QDate(2028, 2, 29)},
    {"America/New_York", QDate(2028, 1, 1), QDate(2028, 2, 29)},
    {"Australia/Lord_Howe", QDate(2028, 1, 1), QDate(2028, 2, 29)},
    // Its year holds 2011-12-30, which it skipped for the other side of the date line.
    {"Pacific/Apia", QDate(2011, 7, 1), QDate(2012, 2, 29)},
};

TEST_F(NextStartAgainstTheLoop, EveryStartIsPredictedAtItsSecondInFourZones)
{
    // Each zone's seed is 1000 above the one before, starting at 20262213.
    quint32 seed = 20261213;
    for (const Zone &zone : zones)
        runZone(zone, seed += 1000, false, true);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // Fewer starts would leave the comparison too thin to tell anything.
    EXPECT_GT(checkedStarts, 1000);
    // Times the clock skipped in spring started too, each said in the log.
    EXPECT_GT(logLines().filter(u"does not exist"_s).size(), 0);
}

// A scheduler that sleeps until its engine's next wake makes the same starts at the same
// ticks, and writes the same log, as one that ticks every 250 ms. Programs run for a while,
// so entries are active, complete and waiting again in turn.
class SleepingAgainstTheLoop : public EngineFixture
{
protected:
    SleepingAgainstTheLoop() : EngineFixture(QDateTime(QDate(2028, 1, 1), QTime(0, 0)), memoryFolder()) {}

    // The plain loop's tick period in milliseconds, also passed to TickTimer in both modes.
    static constexpr int interval = 250;

    struct Run
    {
        // One line per start, made of the tick's milliseconds since the epoch, a space and the job
        // name.
        QStringList starts; // "ms job"
        QString log;
        int ticks = 0;
    };

    // Runs the window either at every 250 ms tick or, when sleeping, from wake to wake, so the two
    // results can be compared.
    Run run(const Window &w, const QList<JobSpec> &jobs, bool sleeping)
    {
        Run result;
        engine.reset();
        EXPECT_TRUE(store.eraseAllJobs());
        for (const JobSpec &j : jobs)
            for (const auto &[name, value] : j.values)
                EXPECT_TRUE(store.writeString(j.name, name, value));
        // Each run's log begins from a missing file, so the two logs hold only their own runs.
        QFile::remove(profile.path(u"test.log"_s));
        const qint64 first = w.start.toMSecsSinceEpoch();
        const qint64 last = w.end.toMSecsSinceEpoch();
        clock.set(QDateTime::fromMSecsSinceEpoch(first + 1));
        startEngine(Engine::StartOfDayKind::StartUp, [](const QString &) { return qint64(1) << 40; });
        // Processes launched before this run are skipped.
        qsizetype seen = launcher.processes().size();
        QList<QPair<qint64, ProcessHandle>> ends; // a program ends on a second's first tick
        qint64 now = first + 1;
        while (now < last) {
            clock.set(QDateTime::fromMSecsSinceEpoch(now));
            // Programs due to end are finished before the tick, so the tick sees them as ended.
            for (qsizetype i = 0; i < ends.size();) {
                if (ends[i].first <= now) {
                    launcher.finish(ends[i].second, 0);
                    ends.removeAt(i);
                } else {
                    ++i;
                }
            }
            engine->tick();
            ++result.ticks;
            for (; seen < launcher.processes().size(); ++seen) {
                const auto &p = launcher.processes()[seen];
                const QString name = p.request.arguments.value(0).mid(10);
                result.starts.append(QString::number(now) + u' ' + name);
                // Run length 0 to 149 seconds, taken from the name's hash, so within the process
                // both runs give a job the same length.
                const int runSeconds = int(qHash(name) % 150);
                // For example, a start at 10:00:03.251 running 20 s ends at 10:00:23.001, the
                // first tick of that second.
                ends.append({(now / 1000 + runSeconds) * 1000 + 1, p.handle});
            }
            qint64 next = now + TickTimer::delayToNextTick(now, interval);
            if (sleeping) {
                if (const std::optional<qint64> wake = engine->nextWake())
                    next = std::max(next, now + TickTimer::delayToWake(now, *wake, interval));
                for (const auto &end : std::as_const(ends))
                    next = std::min(next, end.first);
            }
            now = next;
            // The host's lists are cleared after every tick; only starts and the log are compared.
            host.clocks.clear();
            host.trayFrames.clear();
            host.statuses.clear();
            host.rowUpdates.clear();
        }
        engine.reset();
        QFile f(profile.path(u"test.log"_s));
        if (f.open(QIODevice::ReadOnly))
            result.log = QString::fromUtf8(f.readAll());
        return result;
    }
};

TEST_F(SleepingAgainstTheLoop, StartsTheSameJobsAtTheSameTicksAndLogsTheSame)
{
    const LocalZone local("Europe/Berlin");
    const Window windows[] = {
        window(QDate(2028, 3, 26), QTime(1, 0, 30), 0, QTime(3, 30)), // spring forward
        window(QDate(2028, 10, 29), QTime(1, 30), 0, QTime(3, 30)), // the repeated hour
        window(QDate(2028, 2, 28), QTime(23, 0, 30), 1, QTime(1, 0)), // Start of Day, a leap day
    };
    quint32 seed = 20261214;
    int starts = 0;
    qint64 ticks = 0;
    qint64 sleepingTicks = 0;
    for (const Window &w : windows) {
        const QList<JobSpec> jobs = Generator(seed++, w, true, profile.root()).jobs(40);
        const Run loop = run(w, jobs, false);
        const Run sleeping = run(w, jobs, true);
        EXPECT_EQ(sleeping.starts.join(u'\n').toStdString(), loop.starts.join(u'\n').toStdString()) << w.start.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(sleeping.log.toStdString(), loop.log.toStdString()) << w.start.toString(Qt::ISODate).toStdString();
        starts += int(loop.starts.size());
        ticks += loop.ticks;
        sleepingTicks += sleeping.ticks;
    }
    EXPECT_GT(starts, 50);
    // It does sleep: most of the loop's ticks are never made.
    EXPECT_LT(sleepingTicks * 4, ticks);
}

} // namespace
