// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/historyfile.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/setting.h"
#include "store/settings.h"
#include "support/files.h"
#include "support/privatebus.h"
#include "support/tempprofile.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// A program writing a line every half second, captured (the default), through reloads and
// the end of the scheduler that started it: it must live to its end with all it wrote kept.
class RunningPrograms : public ::testing::Test
{
protected:
    TempProfile profile;
    const QString history = profile.path(u"state/halvorn/history.db"_s);
    const QString finished = profile.path(u"finished"_s);
    const QByteArray printed = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";

    void SetUp() override
    {
        const QString script = profile.path(u"ticker.sh"_s);
        writeFile(script, "for i in 1 2 3 4 5 6 7 8 9 10; do echo $i; sleep 0.5; done\necho > '"
                + QFile::encodeName(finished) + "'\n");
        Registry registry;
        Settings settings(registry);
        settings.setText(settings::InstalledVersion, u"1.30"_s);
        settings.setText(settings::HistoryFile, history);
        JobStore store(registry);
        store.writeString(u"Ticker"_s, u"sJobName"_s, u"Ticker"_s);
        store.writeInteger(u"Ticker"_s, u"iFrequency"_s, 1);
        store.writeString(u"Ticker"_s, u"sProgram"_s, u"/bin/sh"_s);
        store.writeString(u"Ticker"_s, u"sCommand Line"_s, script);
        // "1 minute after start-up": the first tick.
        store.writeInteger(u"Ticker"_s, u"iCustomTimeType"_s, 4);
        store.writeInteger(u"Ticker"_s, u"iCustomTimeHourMin"_s, 1);
    }
    std::optional<RunRecord> row()
    {
        if (!QFile::exists(history))
            return std::nullopt;
        const QList<RunRecord> runs = HistoryFile(history, HistoryFile::Access::Read).runs(u"Ticker"_s);
        return runs.size() == 1 ? std::optional(runs[0]) : std::nullopt;
    }
    // Once the program has written its first lines.
    bool writing()
    {
        return waitFor([&] {
            const auto r = row();
            return r && readFile(HistoryFile::outputFile(history, r->id)).startsWith("1\n2\n");
        });
    }
    static void stop(QProcess &program)
    {
        ::kill(pid_t(program.processId()), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(15000));
    }
};

// The desktop program reloads on `voltranectl reload` (as on the configuration dialog's OK)
// and on SIGHUP; neither touches the run going on.
TEST_F(RunningPrograms, LiveThroughReloadsOfTheDesktopProgram)
{
    if (!PrivateBus::isAvailable())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QProcess desktop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    desktop.setProcessEnvironment(env);
    desktop.start(QStringLiteral(VOLTRANE), {});
    ASSERT_TRUE(desktop.waitForStarted());
    ASSERT_TRUE(writing());
    bool reloaded = false;
    ASSERT_TRUE(waitFor([&] {
        QProcess ctl;
        ctl.start(QStringLiteral(VOLTRANECTL), {u"reload"_s});
        reloaded = ctl.waitForFinished(10000) && ctl.exitCode() == 0;
        return reloaded;
    }, 10000));
    ::kill(pid_t(desktop.processId()), SIGHUP);
    EXPECT_FALSE(QFile::exists(finished)) << "the reloads came too late to show anything";

    std::optional<RunRecord> ended;
    ASSERT_TRUE(waitFor([&] {
        ended = row();
        return ended && ended->result != RunResult::Running;
    }, 20000));
    EXPECT_EQ(ended->result, RunResult::Succeeded) << ended->detail.toStdString();
    EXPECT_FALSE(ended->signal.has_value()) << "killed by signal " << ended->signal.value_or(0);
    EXPECT_TRUE(QFile::exists(finished));
    EXPECT_EQ(HistoryFile::readOutput(history, *ended), printed);
    stop(desktop);
}

// SIGTERM ends voltraned and leaves the program running; its output is still kept, and
// the next start (made while the program still runs: the collector holds nothing of the
// scheduler's, its instance lock least of all) completes its row as interrupted with all of
// that output there.
TEST_F(RunningPrograms, OutliveTheHeadlessSchedulerWithTheirOutput)
{
    QProcess daemon;
    daemon.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(writing());
    stop(daemon);
    EXPECT_TRUE(daemon.readAllStandardOutput().contains("goes on being kept by"));
    const std::optional<RunRecord> left = row();
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->result, RunResult::Running);
    EXPECT_FALSE(QFile::exists(finished));

    {
        // Not started again by the next start.
        Registry registry;
        JobStore(registry).writeBoolean(u"Ticker"_s, u"bHold"_s, true);
    }
    QProcess next;
    next.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(next.waitForStarted());
    std::optional<RunRecord> interrupted;
    EXPECT_TRUE(waitFor([&] {
        interrupted = row();
        return interrupted && interrupted->result == RunResult::Interrupted;
    }));
    EXPECT_EQ(next.state(), QProcess::Running) << next.readAllStandardError().constData();

    ASSERT_TRUE(waitFor([&] { return QFile::exists(finished); }, 20000)) << "the program was killed";
    const QString output = HistoryFile::outputFile(history, left->id);
    EXPECT_TRUE(waitFor([&] { return readFile(output) == printed; })) << readFile(output).constData();
    if (interrupted) {
        EXPECT_EQ(HistoryFile::readOutput(history, *interrupted), printed);
    }
    stop(next);
}

} // namespace
