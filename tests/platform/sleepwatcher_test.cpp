// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/sleepwatcher.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The three clocks as the test moves them.
struct FakeClocks
{
    // Clocks in milliseconds. The monotonic and boot-time clocks start at different values, so
    // code comparing them must compare steps, not readings.
    qint64 wall = 1'800'000'000'000;
    qint64 monotonic = 5'000;
    qint64 boottime = 6'000;

    // Running time moves all three clocks together.
    void run(qint64 ms) { wall += ms, monotonic += ms, boottime += ms; }
    // Sleeping stops the monotonic clock while the wall and boot-time clocks go on.
    void sleep(qint64 ms) { wall += ms, boottime += ms; }
    // Setting the clock moves only the wall clock; ms may be negative.
    void set(qint64 ms) { wall += ms; }

    SleepWatcher::Clocks clocks()
    {
        return {[this] { return wall; }, [this] { return monotonic; }, [this] { return boottime; }};
    }
};

struct Told
{
    int sleeping = 0;
    QList<std::optional<QDateTime>> resumed;
    QList<qint64> steps;

    void listen(SleepWatcher &watcher)
    {
        QObject::connect(&watcher, &SleepWatcher::sleeping, [this] { ++sleeping; });
        QObject::connect(&watcher, &SleepWatcher::resumed, [this](std::optional<QDateTime> at) { resumed.append(at); });
        QObject::connect(&watcher, &SleepWatcher::clockSet, [this](qint64 step) { steps.append(step); });
    }
};

// A connection under a name that was never connected, so the watcher has no logind to hear.
const QDBusConnection noBus(u"halvorn-test-no-bus"_s);

TEST(SleepWatcher, WithoutABusTheClocksTellASleepAndASetClock)
{
    FakeClocks fake;
    SleepWatcher watcher(noBus, fake.clocks());
    EXPECT_FALSE(watcher.listensToLogind());
    Told told;
    told.listen(watcher);

    fake.run(60'000);
    watcher.check();
    EXPECT_TRUE(told.resumed.isEmpty());
    EXPECT_TRUE(told.steps.isEmpty());

    const qint64 before = fake.wall;
    // An 8-hour gap between the boot-time and monotonic steps reports one wake-up, dated at the
    // wall time when the sleep began.
    fake.sleep(8 * 3600'000);
    fake.run(100);
    watcher.check();
    ASSERT_EQ(told.resumed.size(), 1);
    EXPECT_EQ(told.resumed[0], QDateTime::fromMSecsSinceEpoch(before));
    EXPECT_TRUE(told.steps.isEmpty());

    // Wall steps of +1 h and −2 h with no monotonic movement are each reported as a clock set,
    // with their signed size.
    fake.set(3600'000);
    watcher.check();
    fake.set(-7200'000);
    watcher.check();
    EXPECT_EQ(told.steps, (QList<qint64>{3600'000, -7200'000}));
    // A busy second or an ordinary drift is neither.
    fake.run(1500);
    fake.set(500);
    watcher.check();
    EXPECT_EQ(told.resumed.size(), 1);
    EXPECT_EQ(told.steps.size(), 2);
}

TEST(SleepWatcher, TheSleepSignalTellsEachWakeUpOnceWhicheverComesFirst)
{
    FakeClocks fake;
    SleepWatcher watcher(noBus, fake.clocks());
    Told told;
    told.listen(watcher);

    // The signal after the wake-up comes before the next look at the clocks.
    watcher.prepareForSleep(true);
    EXPECT_EQ(told.sleeping, 1);
    fake.sleep(3600'000);
    // Here the signal arrives first, so the wake-up is reported without a time.
    watcher.prepareForSleep(false);
    watcher.check();
    ASSERT_EQ(told.resumed.size(), 1);
    EXPECT_FALSE(told.resumed[0]);

    // The clocks tell first; the late signal is not told again.
    watcher.prepareForSleep(true);
    fake.sleep(3600'000);
    // Here the clocks report the wake-up first, and the late prepareForSleep(false) is not
    // reported again.
    watcher.check();
    watcher.prepareForSleep(false);
    EXPECT_EQ(told.resumed.size(), 2);
    EXPECT_EQ(told.sleeping, 2);
}

} // namespace
