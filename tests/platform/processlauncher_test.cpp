// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/posixprocesslauncher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The system's text for an errno value, read in the local 8-bit encoding. The launcher's error
// strings are compared against it.
QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Sleeps 10 ms between checks and pumps no event loop. It returns false only when the deadline has
// passed with the condition still false.
bool waitFor(const std::function<bool()> &condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The state letter of /proc/<pid>/stat, or 0 when the process is gone.
char processState(qint64 pid)
{
    // A pid that no longer has a /proc entry cannot be opened, and that case yields 0.
    QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name in field 2 sits in parentheses and may itself contain spaces or ')'. The
    // state is therefore taken two bytes after the last ')'. In "123 (sh) S 1 ..." that byte is
    // 'S'.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

// An orphaned grandchild is reaped by whoever adopts it, which we do not control: a zombie
// counts as ended.
bool hasEnded(qint64 pid)
{
    const char state = processState(pid);
    // 'Z' is a zombie and 'X' is dead. Either one, or no entry at all, counts as ended.
    return state == 0 || state == 'Z' || state == 'X';
}

// Field `n` (1-based, as proc(5) counts) of /proc/<pid>/stat.
long long statField(qint64 pid, int n)
{
    QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // After the last ')' plus a space, the split starts at field 3, so field n is rest[n - 3], and
    // n must be at least 3. The tests read field 19 (nice) and field 41 (scheduling policy).
    const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return n - 3 < rest.size() ? rest.at(n - 3).toLongLong() : -1;
}

class ProcessLauncherTest : public ::testing::Test
{
protected:
    // waitpid with WNOHANG returns 0 only for a child of ours that is still running. A pid already
    // reaped, or a grandchild recorded by waitForPid, gives -1 and is skipped. kill on the negated
    // pid signals that pid's whole process group, and the blocking waitpid then reaps the child.
    void TearDown() override
    {
        // Whatever a failed test left running, and only our own unreaped children.
        for (qint64 pid : m_pids) {
            int status;
            if (::waitpid(pid_t(pid), &status, WNOHANG) == 0) {
                ::kill(-pid_t(pid), SIGKILL);
                ::waitpid(pid_t(pid), &status, 0);
            }
        }
    }

    // Records each started pid so that TearDown can kill and reap it if the test fails early.
    LaunchResult start(const QStringList &arguments, const QString &directory = {}, int priority = 0)
    {
        LaunchRequest request;
        request.arguments = arguments;
        request.workingDirectory = directory;
        request.priority = priority;
        const LaunchResult result = launcher.start(request);
        if (result.handle)
            m_pids.push_back(result.handle->pid);
        return result;
    }

    // The exit code of a program run to its end, polled as the engine polls.
    std::optional<int> run(const QStringList &arguments, const QString &directory = {})
    {
        const LaunchResult result = start(arguments, directory);
        EXPECT_TRUE(result.handle) << result.error.toStdString();
        if (!result.handle)
            return std::nullopt;
        ProcessStatus &status = lastStatus;
        // status is assigned inside the lambda on every poll. After the wait, lastStatus holds the
        // first poll that reported the end, or the last running one if the wait expired.
        EXPECT_TRUE(waitFor([&] { return !(status = launcher.poll(*result.handle)).running; }));
        return status.exitCode;
    }

    QString file(const QString &name) const { return dir.path() + u'/' + name; }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
    // A pid the program wrote into a file once it is ready.
    qint64 waitForPid(const QString &name)
    {
        qint64 pid = 0;
        // read() trims the file, and an empty or half-written file converts to 0. The wait
        // therefore lasts until a positive pid has been written.
        EXPECT_TRUE(waitFor([&] { return (pid = read(name).toLongLong()) > 0; }));
        m_pids.push_back(pid);
        return pid;
    }
    // service() does the launcher's reaping and advances terminations, and each call returns
    // without waiting. It must be called again and again until the launcher holds no children.
    bool serviceUntilNoChildren()
    {
        return waitFor([&] {
            launcher.service();
            return launcher.childCount() == 0;
        });
    }

    QTemporaryDir dir;
    // What the last run() learned of its program's end.
    ProcessStatus lastStatus;
    // Long enough that a loaded machine never passes it between two calls of one test.
    PosixProcessLauncher launcher {1500ms};

private:
    std::vector<qint64> m_pids;
};

struct ExitCase
{
    const char *name;
    QStringList arguments;
    int code;
    // The signal that ended it, 0 for none: a status of 137 is no SIGKILL.
    int signal = 0;
};

void PrintTo(const ExitCase &c, std::ostream *os) { *os << c.name; }

class ProcessExitCode : public ProcessLauncherTest, public ::testing::WithParamInterface<ExitCase>
{
};

// An exit code passes through unchanged. A death by signal reads as 128 plus the signal number,
// with signal set. For SIGKILL (9) that gives 137, the same code a plain "exit 137" produces, so
// only the signal field tells the two apart.
TEST_P(ProcessExitCode, IsTheExitStatusOr128PlusTheSignal)
{
    EXPECT_EQ(run(GetParam().arguments), GetParam().code);
    EXPECT_EQ(lastStatus.signal.value_or(0), GetParam().signal);
    EXPECT_EQ(launcher.childCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ProcessExitCode,
    ::testing::Values(ExitCase {"true", {u"/bin/true"_s}, 0},
        ExitCase {"false", {u"/bin/false"_s}, 1},
        ExitCase {"exit 200", {u"/bin/sh"_s, u"-c"_s, u"exit 200"_s}, 200},
        ExitCase {"exit 137", {u"/bin/sh"_s, u"-c"_s, u"exit 137"_s}, 137},
        ExitCase {"SIGKILL", {u"/bin/sh"_s, u"-c"_s, u"kill -KILL $$"_s}, 128 + SIGKILL, SIGKILL},
        ExitCase {"SIGTERM", {u"/bin/sh"_s, u"-c"_s, u"kill -TERM $$"_s}, 128 + SIGTERM, SIGTERM}),
    [](const auto &info) {
        // Test parameter names may hold only letters, digits and underscores, so "exit 200"
        // becomes "exit_200".
        QString name = QString::fromLatin1(info.param.name);
        name.replace(u' ', u'_');
        return name.toStdString();
    });

// Once a poll has reported the end, a later poll still says not running but carries no exit code.
// The code is handed out only once.
TEST_F(ProcessLauncherTest, APollAfterTheExitGivesNoCode)
{
    const LaunchResult result = start({u"/bin/true"_s});
    ASSERT_TRUE(result.handle);
    ASSERT_TRUE(waitFor([&] { return !launcher.poll(*result.handle).running; }));
    const ProcessStatus again = launcher.poll(*result.handle);
    EXPECT_FALSE(again.running);
    EXPECT_FALSE(again.exitCode);
}

TEST_F(ProcessLauncherTest, AProgramThatCannotBeCreatedReportsTheSystemsReason)
{
    QFile plain(file(u"notes.txt"_s));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("echo hello\n");
    plain.close();
    // The file is readable but has no execute bit. Exec then fails with EACCES instead of running
    // the file through a shell.
    plain.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    struct Case
    {
        QStringList arguments;
        QString directory;
        QString error;
    };
    // A missing program fails with ENOENT both as a path and through the PATH search. A plain file
    // and a directory fail with EACCES. A missing start directory gets its own prefixed message.
    const Case cases[] = {
        {{u"/nonexistent/program"_s}, {}, errorText(ENOENT)},
        {{u"halvorn-no-such-program"_s, u"-x"_s}, {}, errorText(ENOENT)},
        {{file(u"notes.txt"_s)}, {}, errorText(EACCES)},
        {{dir.path()}, {}, errorText(EACCES)},
        {{u"/bin/true"_s}, file(u"missing"_s),
            u"cannot enter the start directory "_s + file(u"missing"_s) + u": "_s + errorText(ENOENT)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const LaunchResult result = start(c.arguments, c.directory);
        EXPECT_FALSE(result.handle);
        EXPECT_EQ(result.error, c.error);
    }
    // The children that failed to exec are reaped already.
    EXPECT_EQ(launcher.childCount(), 0);
}

TEST_F(ProcessLauncherTest, StartsInTheStartDirectoryOrInOurs)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"work dir"_s));
    const QString work = file(u"work dir"_s);
    // "../where" lands in dir because "work dir" is a direct child of it. pwd -P prints the
    // physical path, which is compared with the canonical path so that links under the temporary
    // directory do not matter.
    EXPECT_EQ(run({u"sh"_s, u"-c"_s, u"pwd -P > ../where"_s}, work), 0);
    EXPECT_EQ(read(u"where"_s), QFile::encodeName(QFileInfo(work).canonicalFilePath()));

    // No directory is given, so the child must run in the test's own current directory. The output
    // file arrives as $0.
    EXPECT_EQ(run({u"sh"_s, u"-c"_s, u"pwd -P > \"$0\""_s, file(u"here"_s)}), 0);
    EXPECT_EQ(read(u"here"_s), QFile::encodeName(QDir::current().canonicalPath()));
}

TEST_F(ProcessLauncherTest, SearchesPathLikeExecvp)
{
    // First folder: a same-named file that may not be run, which the search passes over.
    QDir(dir.path()).mkpath(u"a"_s);
    QDir(dir.path()).mkpath(u"b"_s);
    for (const QString &folder : {u"a"_s, u"b"_s}) {
        QFile probe(file(folder + u"/halvorn-probe"_s));
        ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
        probe.write("#!/bin/sh\necho " + folder.toLatin1() + " > \"$1\"\n");
        probe.close();
        probe.setPermissions(folder == u"a"_s
                ? QFile::ReadOwner | QFile::WriteOwner
                : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray savedPath = qgetenv("PATH");
    // The search order is a, then b, then the saved PATH. a's probe has no execute bit, so a
    // search like execvp must pass over it and run b's probe, which writes "b".
    qputenv("PATH", QFile::encodeName(file(u"a"_s) + u':' + file(u"b"_s)) + ':' + savedPath);
    EXPECT_EQ(run({u"halvorn-probe"_s, file(u"found"_s)}), 0);
    EXPECT_EQ(read(u"found"_s), "b");

    // Only the one that may not be run: "not permitted" rather than "missing".
    qputenv("PATH", QFile::encodeName(file(u"a"_s)) + ":/nonexistent");
    const LaunchResult denied = start({u"halvorn-probe"_s});
    // PATH is restored before any check, so a failing expectation cannot leave the altered PATH
    // for later tests.
    qputenv("PATH", savedPath);
    EXPECT_FALSE(denied.handle);
    EXPECT_EQ(denied.error, errorText(EACCES));
}

TEST_F(ProcessLauncherTest, TheChildInheritsOnlyStandardDescriptors)
{
    // Descriptors the test opens without close-on-exec, as a careless library would.
    const int leaky = ::open("/dev/null", O_RDONLY);
    // The pipe is also created without close-on-exec, which adds two more descriptors that could
    // leak.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_GE(leaky, 0);

    // ls opens /proc/self/fd itself, at the lowest free number: 3 when nothing leaked.
    EXPECT_EQ(run({u"sh"_s, u"-c"_s, u"exec ls /proc/self/fd > \"$0\""_s, file(u"fds"_s)}), 0);
    ::close(leaky);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // The expected list is the three standard descriptors plus ls's own 3. A leaked descriptor
    // would take 3 and push ls's entry higher, making the list longer.
    EXPECT_EQ(read(u"fds"_s).split('\n'), (QList<QByteArray> {"0", "1", "2", "3"}));
}

TEST_F(ProcessLauncherTest, OutputAndErrorsGoToTheGivenDescriptorInOrder)
{
    int output[2];
    // Both ends are close-on-exec. The write end reaches the child only through outputFd, and the
    // expected text shows it on both standard output and standard error.
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    LaunchRequest request;
    request.arguments = {u"sh"_s, u"-c"_s, u"echo out; echo err >&2; echo out2; ls /proc/self/fd"_s};
    request.outputFd = output[1];
    const LaunchResult result = launcher.start(request);
    ::close(output[1]);
    ASSERT_TRUE(result.handle) << result.error.toStdString();
    QByteArray got;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(output[0], buffer, sizeof buffer)) > 0)
        got.append(buffer, n);
    ::close(output[0]);
    // Nothing beyond the three standard descriptors (and ls's own listing) reaches it.
    EXPECT_EQ(got, "out\nerr\nout2\n0\n1\n2\n3\n");
    EXPECT_TRUE(waitFor([&] { return !launcher.poll(*result.handle).running; }));
}

TEST_F(ProcessLauncherTest, TheProgramsInputIsTheNullDeviceNotTheSchedulers)
{
    // The scheduler's own input is a pipe with data waiting, as a terminal would have.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    // Six bytes wait in the pipe, and the program could read them if it inherited descriptor 0.
    ASSERT_EQ(::write(input[1], "typed\n", 6), 6);
    // The test's own standard input is saved so it can be put back after the run.
    const int saved = ::dup(0);
    ::dup2(input[0], 0);
    const auto code = run({u"sh"_s, u"-c"_s,
        u"readlink /proc/self/fd/0 > \"$0\"; read line; echo \"[$line]\" >> \"$0\""_s, file(u"in"_s)});
    ::dup2(saved, 0);
    ::close(saved);
    ::close(input[0]);
    ::close(input[1]);
    EXPECT_EQ(code, 0);
    // readlink shows /dev/null, and read gets an empty line, which prints "[]". An inherited pipe
    // would have printed "[typed]".
    EXPECT_EQ(read(u"in"_s), "/dev/null\n[]");
}

TEST_F(ProcessLauncherTest, PrioritiesApplyWhereAllowedAndNeverStopTheStart)
{
    // The test process's own nice value. Where raising a priority is not permitted, the child is
    // expected to keep this value.
    const long long ownNice = statField(::getpid(), 19);
    for (int priority : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(priority);
        const LaunchResult result = start({u"sleep"_s, u"30"_s}, {}, priority);
        ASSERT_TRUE(result.handle) << result.error.toStdString();
        const qint64 pid = result.handle->pid;
        const long long nice = statField(pid, 19);
        const long long policy = statField(pid, 41);
        // Priority 1 asks for nice -5 but may keep the own value. Priority 2 must give nice 19
        // under SCHED_IDLE. Priority 3 gets SCHED_RR where allowed, otherwise the fallback of
        // priority 1. Priority 0 and the unknown 7 leave nice and policy as they are, and every
        // start must still succeed.
        switch (priority) {
        case 1:
            EXPECT_TRUE(nice == -5 || nice == ownNice) << nice;
            EXPECT_EQ(policy, SCHED_OTHER);
            break;
        case 2:
            EXPECT_EQ(nice, 19);
            EXPECT_EQ(policy, SCHED_IDLE);
            break;
        case 3:
            EXPECT_TRUE(policy == SCHED_RR || (policy == SCHED_OTHER && (nice == -5 || nice == ownNice)))
                << policy << " " << nice;
            break;
        default:
            EXPECT_EQ(nice, ownNice);
            EXPECT_EQ(policy, SCHED_OTHER);
        }
        // Each sleep is ended right away, and serviceUntilNoChildren below collects all of them.
        EXPECT_TRUE(launcher.terminate(*result.handle));
    }
    EXPECT_TRUE(serviceUntilNoChildren());
}

TEST_F(ProcessLauncherTest, TerminationEndsTheWholeGroup)
{
    // The shell puts sleep in the background, writes its pid ($!) to the file passed as $0, and
    // waits for it.
    const LaunchResult result = start(
        {u"sh"_s, u"-c"_s, u"sleep 100 & echo $! > \"$0\"; wait"_s, file(u"pid"_s)});
    ASSERT_TRUE(result.handle);
    const qint64 grandchild = waitForPid(u"pid"_s);

    EXPECT_TRUE(launcher.terminate(*result.handle));
    // The handle is spent: the run has been ended by the termination.
    EXPECT_FALSE(launcher.poll(*result.handle).running);
    // A second terminate on the spent handle returns false.
    EXPECT_FALSE(launcher.terminate(*result.handle));

    EXPECT_TRUE(serviceUntilNoChildren());
    // The shell was our child and has been reaped, so it has no /proc entry. The grandchild is
    // reaped by whoever adopts it, so hasEnded also accepts a zombie for it.
    EXPECT_EQ(processState(result.handle->pid), 0);
    EXPECT_TRUE(waitFor([&] { return hasEnded(grandchild); }));
}

TEST_F(ProcessLauncherTest, AGroupThatIgnoresSigtermIsKilledAfterTheGracePeriod)
{
    // trap '' TERM makes the shell ignore SIGTERM. The sleep started after it keeps that ignored
    // disposition across exec, so the whole group outlives the first signal.
    const LaunchResult result = start({u"sh"_s, u"-c"_s,
        u"trap '' TERM; sleep 100 & echo $! > \"$0\"; wait"_s, file(u"pid"_s)});
    ASSERT_TRUE(result.handle);
    const qint64 grandchild = waitForPid(u"pid"_s);

    ASSERT_TRUE(launcher.terminate(*result.handle));
    launcher.service();
    // Neither call waited out the grace period: both still live.
    EXPECT_FALSE(hasEnded(result.handle->pid));
    EXPECT_FALSE(hasEnded(grandchild));

    // Calling service repeatedly past the 1500 ms grace period is what makes the launcher kill the
    // group.
    EXPECT_TRUE(serviceUntilNoChildren());
    EXPECT_EQ(processState(result.handle->pid), 0);
    EXPECT_TRUE(waitFor([&] { return hasEnded(grandchild); }));
}

TEST_F(ProcessLauncherTest, UnsupervisedProgramsAreReapedAndOthersChildrenLeftAlone)
{
    // A child of someone else in this process, ended before ours: service() must not
    // take its exit.
    const pid_t foreign = ::fork();
    ASSERT_GE(foreign, 0);
    if (foreign == 0)
        ::_exit(42);
    ASSERT_TRUE(waitFor([&] { return processState(foreign) == 'Z'; }));

    LaunchRequest request;
    request.arguments = QStringList {u"sleep"_s, u"0.2"_s};
    // A detached start is not recorded in m_pids. A released handle stops being supervised, so
    // both polls report not running at once, yet both programs must still be reaped by service.
    const LaunchResult detached = launcher.startDetached(request);
    const LaunchResult released = start({u"sh"_s, u"-c"_s, u"sleep 0.2; exit 3"_s});
    ASSERT_TRUE(detached.handle);
    ASSERT_TRUE(released.handle);
    launcher.release(*released.handle);
    EXPECT_FALSE(launcher.poll(*released.handle).running);
    EXPECT_FALSE(launcher.poll(*detached.handle).running);

    EXPECT_TRUE(serviceUntilNoChildren());
    EXPECT_EQ(processState(detached.handle->pid), 0);
    EXPECT_EQ(processState(released.handle->pid), 0);

    int status = 0;
    // The foreign zombie can still be waited for with its 42 intact, which shows service reaped
    // only the launcher's own children.
    EXPECT_EQ(::waitpid(foreign, &status, 0), foreign);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42);
}

TEST_F(ProcessLauncherTest, SignalsTheSchedulerIgnoresOrBlocksReachTheProgram)
{
    // The handler is set to ignore SIGTERM and the signal is also blocked in this thread. Both
    // settings survive fork and exec unless the launcher resets them, so 128 + SIGTERM (143) is
    // expected only if it does.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGTERM, &ignore, &previous);
    sigset_t term, mask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &term, &mask);

    EXPECT_EQ(run({u"sh"_s, u"-c"_s, u"kill -TERM $$"_s}), 128 + SIGTERM);

    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGTERM, &previous, nullptr);
}

TEST_F(ProcessLauncherTest, HandlesAreNeverReused)
{
    const LaunchResult first = start({u"/bin/true"_s});
    ASSERT_TRUE(first.handle);
    ASSERT_TRUE(waitFor([&] { return !launcher.poll(*first.handle).running; }));
    const LaunchResult second = start({u"/bin/true"_s});
    ASSERT_TRUE(second.handle);
    EXPECT_NE(first.handle->id, second.handle->id);
    // Even were the pid reused, the old handle names nothing.
    const ProcessHandle stale {first.handle->id, second.handle->pid};
    EXPECT_FALSE(launcher.poll(stale).exitCode);
    EXPECT_FALSE(launcher.terminate(stale));
    ASSERT_TRUE(waitFor([&] { return !launcher.poll(*second.handle).running; }));
}

} // namespace
