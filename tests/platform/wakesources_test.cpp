// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/posixprocesslauncher.h"
#include "platform/processendwatcher.h"
#include "platform/registry.h"
#include "platform/registrywatcher.h"

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop until `signal` of `sender` comes, or 10 s pass; true when it came.
template <typename Sender, typename Signal> bool waitFor(Sender *sender, Signal signal)
{
    QEventLoop loop;
    bool came = false;
    QObject::connect(sender, signal, &loop, [&] {
        came = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return came;
}

// The end of a started program is told on the event loop, and the launcher still reaps it.
TEST(ProcessEndWatcher, TellsTheEndOfAStartedProgramAndLeavesItToTheLauncher)
{
    PosixProcessLauncher launcher;
    ProcessEndWatcher ends;
    launcher.setStartObserver([&ends](int pid) { ends.watch(pid); });
    LaunchRequest request;
    request.arguments = {u"/bin/sh"_s, u"-c"_s, u"sleep 0.2; exit 3"_s};
    const LaunchResult started = launcher.start(request);
    ASSERT_TRUE(started.handle) << started.error.toStdString();
    ASSERT_TRUE(waitFor(&ends, &ProcessEndWatcher::processEnded));
    const ProcessStatus status = launcher.poll(*started.handle);
    EXPECT_FALSE(status.running);
    EXPECT_EQ(status.exitCode, std::optional<int>(3));
}

// Another process's write to the registry is told at once.
TEST(RegistryWatcher, TellsAWriteByAnotherProcess)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"registry.db"_s);
    Registry registry(Registry::Role::Scheduler, file);
    ASSERT_TRUE(registry.writeValue(u"Jobs\\A"_s, u"sJobName"_s, u"A"_s));
    RegistryWatcher watcher(file);
    QProcess writer;
    writer.start(QStringLiteral(REGISTRY_WRITER), {file, u"fill"_s, u"Jobs\\B"_s, u"1"_s});
    EXPECT_TRUE(waitFor(&watcher, &RegistryWatcher::changed));
    writer.waitForFinished(10000);
}

} // namespace
