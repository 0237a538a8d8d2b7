// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/boundedoutput.h"
#include "history/historytext.h"
#include "history/outputcapture.h"
#include "support/files.h"
#include "support/tempprofile.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Starts `sh -c script` with standard output and error on `fd`, as the launcher does.
pid_t startShell(const char *script, int fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    const char *argv[] = {"/bin/sh", "-c", script, nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    return pid;
}

int waitExit(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

class OutputCaptureTest : public ::testing::Test
{
protected:
    TempProfile profile;
    std::atomic<qint64> finishedRun{0};
    std::atomic<qint64> written{-1};
    std::atomic<qint64> kept{-1};

    QString file(qint64 run) { return profile.path(u"output/"_s + QString::number(run) + u".txt"_s); }

    std::unique_ptr<OutputCapture> capture(std::chrono::milliseconds grace = 3s)
    {
        return std::make_unique<OutputCapture>(
            [this](qint64 run, qint64 w, qint64 k) {
                written = w;
                kept = k;
                finishedRun = run;
            },
            grace, 50ms);
    }
};

TEST_F(OutputCaptureTest, OutputAndErrorsArriveInTheOrderWritten)
{
    auto reader = capture();
    const int fd = reader->startRun(1, file(1), 1024 * 1024);
    ASSERT_GE(fd, 0);
    const pid_t pid = startShell("echo one; echo two >&2; printf 'three\\0\\377\\n'; echo four >&2", fd);
    waitExit(pid);
    const QByteArray last = reader->programEnded(1, 2);
    ASSERT_TRUE(waitFor([&] { return reader->activeRuns() == 0; }));
    const QByteArray expected("one\ntwo\nthree\0\xff\nfour\n", 21);
    EXPECT_EQ(readFile(file(1)), expected);
    EXPECT_EQ(last, QByteArray("three\0\xff\nfour", 12));
    EXPECT_EQ(written, expected.size());
    EXPECT_EQ(kept, expected.size());
    EXPECT_EQ(finishedRun, 1);
}

TEST_F(OutputCaptureTest, AFloodIsBoundedAndTheLiveFileFollows)
{
    auto reader = capture();
    const int fd = reader->startRun(2, file(2), 64 * 1024 * 2);
    // 20 MiB, then a pause in which the file must already show the bounded output.
    const pid_t pid = startShell("head -c 20971520 /dev/zero; echo; echo last line; sleep 1", fd);
    ASSERT_TRUE(waitFor([&] { return readFile(file(2)).contains("last line"); }, 20000));
    waitExit(pid);
    reader->programEnded(2, 1);
    ASSERT_TRUE(waitFor([&] { return reader->activeRuns() == 0; }));
    const QByteArray out = readFile(file(2));
    EXPECT_EQ(out.size(), 128 * 1024);
    const qsizetype markerAt = out.indexOf("[… ");
    ASSERT_EQ(markerAt, 64 * 1024 + 1); // the head of zeros, and a line break
    const qsizetype markerEnd = out.indexOf('\n', markerAt) + 1;
    EXPECT_EQ(out.mid(markerAt, markerEnd - markerAt),
        HistoryText::omittedLine(written - 64 * 1024 - (out.size() - markerEnd)));
    EXPECT_TRUE(out.endsWith("\nlast line\n"));
    EXPECT_EQ(written, 20971520 + 11);
}

TEST_F(OutputCaptureTest, ChildrenHoldingThePipeAreReadForTheGraceTimeOnly)
{
    auto reader = capture(500ms);
    const int fd = reader->startRun(3, file(3), 1024 * 1024);
    // The shell ends at once; its child writes now and again for far longer.
    const pid_t pid = startShell("(echo early; sleep 0.2; echo late; sleep 4; echo never) &", fd);
    waitExit(pid);
    reader->programEnded(3, 5);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(waitFor([&] { return reader->activeRuns() == 0; }, 20000));
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(readFile(file(3)), "early\nlate\n");
    EXPECT_EQ(kept, 11);
}

// The output so far is readable, and noted, the moment the program ends; what a child
// writes after the grace is read and thrown away, a flood too, and never kills it.
TEST_F(OutputCaptureTest, AfterTheGraceAChildsWritesAreThrownAwayNotRefused)
{
    auto reader = capture(1s);
    const int fd = reader->startRun(5, file(5), 1024 * 1024);
    const QString status = profile.path(u"status"_s);
    const QByteArray script = "echo first; (sleep 2; head -c 4194304 /dev/zero; echo late; echo $? > '"
        + QFile::encodeName(status) + "') &";
    const pid_t pid = startShell(script.constData(), fd);
    waitExit(pid);
    EXPECT_EQ(reader->programEnded(5, 1), "first");
    EXPECT_EQ(finishedRun, 5);
    EXPECT_EQ(kept, 6);
    EXPECT_EQ(readFile(file(5)), "first\n");
    ASSERT_TRUE(waitFor([&] { return readFile(status) == "0\n"; }, 30000)) << "the child was killed by SIGPIPE";
    EXPECT_EQ(reader->activeRuns(), 0);
    EXPECT_TRUE(waitFor([&] { return reader->openPipes() == 0; })) << "the pipe is closed once the child let go";
    EXPECT_EQ(readFile(file(5)), "first\n");
    EXPECT_EQ(kept, 6);
}

// At the scheduler's end the pipes go to the collector, which keeps what follows within the
// same bound as if nothing had happened, ends a run's grace when it is due and throws away
// what comes after it without killing the writer.
TEST_F(OutputCaptureTest, HandedOverPipesGoOnIntoTheirFilesInTheCollector)
{
    const qint64 limit = 8 * 1024;
    const QString go = profile.path(u"go"_s);
    const QString status = profile.path(u"status"_s);
    const QByteArray waitForGo = "while [ ! -e '" + QFile::encodeName(go) + "' ]; do sleep 0.05; done; ";
    auto reader = capture(2s);
    struct Case
    {
        int before; // lines written before the hand-over: below the limit, past it
        pid_t pid = -1;
    };
    Case cases[] = {{500}, {3000}};
    for (int i = 0; i < 2; ++i) {
        const int fd = reader->startRun(10 + i, file(10 + i), limit);
        ASSERT_GE(fd, 0);
        const QByteArray script = "seq 1 " + QByteArray::number(cases[i].before) + "; " + waitForGo
            + "seq " + QByteArray::number(cases[i].before + 1) + " 6000; echo done";
        cases[i].pid = startShell(script.constData(), fd);
    }
    // A program that ended, with a child writing after its grace.
    const int fd = reader->startRun(12, file(12), limit);
    const QByteArray child = "echo ended; (" + waitForGo + "sleep 2.5; echo late; echo $? > '"
        + QFile::encodeName(status) + "') &";
    const pid_t ended = startShell(child.constData(), fd);
    waitExit(ended);
    reader->programEnded(12, 1);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(waitFor([&] { return reader->lastLines(10 + i, 1) == QByteArray::number(cases[i].before); }));

    const OutputCapture::HandOver handed = reader->handOver(QStringLiteral(COLLECTOR));
    EXPECT_EQ(handed.error, QString());
    EXPECT_EQ(handed.pipes, 3);
    EXPECT_EQ(reader->openPipes(), 0);
    writeFile(go, "");

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].before);
        const int exit = waitExit(cases[i].pid);
        EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << "killed by signal " << WTERMSIG(exit);
        QByteArray all;
        for (int line = 1; line <= 6000; ++line)
            all += QByteArray::number(line) + '\n';
        all += "done\n";
        BoundedOutput one(-1, limit);
        one.append(all.constData(), all.size());
        EXPECT_TRUE(waitFor([&] { return readFile(file(10 + i)) == one.contents(); }, 20000))
            << readFile(file(10 + i)).right(200).constData();
    }
    ASSERT_TRUE(waitFor([&] { return readFile(status) == "0\n"; }, 30000)) << "the child was killed by SIGPIPE";
    EXPECT_EQ(readFile(file(12)), "ended\n");
}

TEST_F(OutputCaptureTest, NoPipeWhereNoFileCanBeMade)
{
    auto reader = capture();
    writeFile(profile.path(u"blocker"_s), "a file, not a folder");
    EXPECT_EQ(reader->startRun(4, profile.path(u"blocker/4.txt"_s), 1024), -1);
    EXPECT_EQ(reader->activeRuns(), 0);
}

} // namespace
