// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/processlister.h"
#include "engine/systemactions.h"
#include "log/activitylog.h"
#include "log/logsink.h"
#include "platform/processdata.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/fakeclock.h"
#include "support/fakesessioncontrol.h"
#include "support/recordinghost.h"
#include "support/tempprofile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Action = SessionControl::Action;
using Request = FakeSessionControl::Request;

// Every test runs the job of this name, so each expected log line below begins with "Job: Night".
const QString job = u"Night"_s;
const QString ok = u"Job: Night shutdown windows successful."_s;
const QString failed = u"Job: Night shutdown windows failed."_s;
// Logged when the first request is refused, and again for a refused log-off; the cases expect it
// before the final success or failure line.
const QString secondary = u"ExitWindowsEx failed, secondary exitwindows used..."_s;

// Keeps each log line from its third space-separated field on, since section(u' ', 2) drops the
// first two fields. Tests can then compare the text from "Job: Night" onward; the level is
// ignored.
struct MessageRecorder : LogSink
{
    QStringList messages;
    void logLineAdded(const QString &line, LogLevel) override { messages.append(line.section(u' ', 2)); }
};

// The process list the test decides on.
struct FixedProcessList : ProcessLister
{
    // processes() returns these as they are, in this order, on every call, so a test decides which
    // entries match and in what order the action sees them.
    QList<Entry> entries;
    QList<Entry> processes() override { return entries; }
};

// Members are built in declaration order, so registry exists before the store and settings that
// take it, and actions comes last, after everything it holds by reference.
class SystemActionTest : public ::testing::Test
{
protected:
    TempProfile profile;
    Registry registry;
    JobStore store { registry };
    Settings settings { registry };
    FakeClock clock;
    ActivityLog log { settings, clock };
    MessageRecorder recorder;
    RecordingHost host;
    FakeSessionControl session;
    FixedProcessList processList;
    SystemActions actions { store, log, host, session, processList };

    void SetUp() override
    {
        log.setSink(&recorder);
        // Fixes the log's locale to C, so the expected English lines do not depend on the machine
        // that runs the tests.
        log.setLocale(QLocale(QLocale::C));
    }
};

// One row of the shutdown table. activity is the number given to perform(), and refuseFirst is how
// many requests the fake session refuses; all refuses every one. requests is the exact sequence
// expected and lines the trimmed log text. quits counts host quit calls and pendingRuns counts
// runs of pending events.
struct ShutdownCase
{
    const char *name;
    int activity;
    bool force;
    int refuseFirst;
    QList<Request> requests;
    bool result;
    QStringList lines;
    int quits;
    int pendingRuns;
};

// Makes gtest print only the case's name in failure output, instead of the struct's raw bytes.
void PrintTo(const ShutdownCase &c, std::ostream *os)
{
    *os << c.name;
}

class ShutdownTest : public SystemActionTest, public ::testing::WithParamInterface<ShutdownCase>
{
};

TEST_P(ShutdownTest, RequestsLinesAndTheProgramsEnd)
{
    const ShutdownCase &c = GetParam();
    session.refuseFirst = c.refuseFirst;
    // The pending events run between the first request and the second attempt.
    qsizetype requestsAtPending = -1;
    host.onPendingEvents = [&] { requestsAtPending = session.requests.size(); };
    // The program ends after everything is logged.
    qsizetype linesAtQuit = -1;
    // Compared with the full line count below, so quit must come after the last line is logged.
    host.onQuit = [&] { linesAtQuit = recorder.messages.size(); };

    EXPECT_EQ(actions.perform(Job(job), c.activity, c.force), c.result);
    EXPECT_EQ(session.requests, c.requests);
    EXPECT_EQ(recorder.messages, c.lines);
    EXPECT_EQ(host.quitCalls, c.quits);
    // endsProgram() has to agree with the table, where only log off (4) and Restart (5) expect a
    // quit.
    EXPECT_EQ(SystemActions::endsProgram(c.activity), c.quits > 0);
    EXPECT_EQ(host.pendingEventRuns, c.pendingRuns);
    if (c.pendingRuns > 0) {
        EXPECT_EQ(requestsAtPending, c.activity == SystemActions::Restart ? 0 : 1);
    }
    if (c.quits > 0) {
        EXPECT_EQ(linesAtQuit, c.lines.size());
    }
    // The privilege is enabled once, before the first request, by the requesting activities.
    const bool requests = c.activity >= 1 && c.activity <= 4;
    EXPECT_EQ(session.privilegeCalls, requests ? 1 : 0);
    if (requests) {
        // Zero recorded requests at that moment means the privilege came before the first request.
        EXPECT_EQ(session.requestsAtPrivilege, 0);
    }
}

// No case makes more than two requests, so this many refusals means every request is refused.
constexpr int all = 1000;

// For example, RebootRefusedLogOffAccepted refuses one request: the Reboot is refused, so the
// secondary line is logged, then the plain LogOff is accepted and ok follows, with result true and
// no quit. Restart always sends a non-forced LogOff, even with force set. Activities 0, 7 and -1
// make no request and log nothing. The name lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Activities, ShutdownTest,
    ::testing::Values(
        ShutdownCase { "Halt", 1, false, 0, { { Action::Halt, false } }, true, { ok }, 0, 1 },
        ShutdownCase { "HaltForced", 1, true, 0, { { Action::Halt, true } }, true, { ok }, 0, 1 },
        ShutdownCase {
            "PowerOff", 2, false, 0, { { Action::PowerOff, false } }, true, { ok }, 0, 1 },
        ShutdownCase {
            "PowerOffForced", 2, true, 0, { { Action::PowerOff, true } }, true, { ok }, 0, 1 },
        ShutdownCase { "Reboot", 3, false, 0, { { Action::Reboot, false } }, true, { ok }, 0, 1 },
        ShutdownCase {
            "RebootForced", 3, true, 0, { { Action::Reboot, true } }, true, { ok }, 0, 1 },
        // A refused shutdown falls back on a plain log-off request.
        ShutdownCase { "RebootRefusedLogOffAccepted", 3, false, 1,
            { { Action::Reboot, false }, { Action::LogOff, false } }, true, { secondary, ok }, 0,
            1 },
        ShutdownCase { "PowerOffForcedBothRefused", 2, true, all,
            { { Action::PowerOff, true }, { Action::LogOff, false } }, false, { secondary, failed },
            0, 1 },
        ShutdownCase { "HaltBothRefused", 1, false, all,
            { { Action::Halt, false }, { Action::LogOff, false } }, false, { secondary, failed }, 0,
            1 },
        // Log off ends the program at once when accepted: one line, no pending events.
        ShutdownCase { "LogOff", 4, false, 0, { { Action::LogOff, false } }, true, { ok }, 1, 0 },
        ShutdownCase {
            "LogOffForced", 4, true, 0, { { Action::LogOff, true } }, true, { ok }, 1, 0 },
        // Refused: no second request, but the same line as the others, and the end.
        ShutdownCase { "LogOffRefused", 4, true, all, { { Action::LogOff, true } }, false,
            { secondary, failed }, 1, 1 },
        ShutdownCase { "Restart", 5, true, 0, { { Action::LogOff, false } }, true, { ok }, 1, 1 },
        ShutdownCase { "RestartRefused", 5, false, all, { { Action::LogOff, false } }, false,
            { failed }, 1, 1 },
        ShutdownCase { "Zero", 0, false, 0, {}, false, {}, 0, 0 },
        ShutdownCase { "Seven", 7, true, 0, {}, false, {}, 0, 0 },
        ShutdownCase { "Negative", -1, false, 0, {}, false, {}, 0, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

// perform() accepts TerminateProcess, but ShutdownWindows() returns false for it without
// requesting, logging or quitting.
TEST_F(SystemActionTest, TerminateProcessOutsideTheRangeOfShutdownWindows)
{
    EXPECT_FALSE(actions.ShutdownWindows(Job(job), SystemActions::TerminateProcess, false));
    EXPECT_TRUE(session.requests.isEmpty());
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(host.quitCalls, 0);
}

// Processes of a program with a name of its own: a copy of sleep.
class ProcessTest : public SystemActionTest
{
protected:
    // Holds copies of /bin/sleep under test-made names, so the listed names match no other process
    // on the machine.
    QTemporaryDir bin;
    // The first 12 hex digits of a fresh UUID give each fixture its own process name.
    QString name = u"halvorn-test-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    std::vector<std::unique_ptr<QProcess>> children;

    // Copies sleep to bin/program only if no copy is there yet, so repeated names share one file,
    // then starts it sleeping 60 seconds. Returns nullptr if the copy or the start fails. children
    // owns each started process for TearDown.
    QProcess *start(const QString &program)
    {
        const QString path = bin.path() + u'/' + program;
        if (!QFileInfo::exists(path) && !QFile::copy(u"/bin/sleep"_s, path))
            return nullptr;
        auto child = std::make_unique<QProcess>();
        child->start(path, { u"60"_s });
        if (!child->waitForStarted())
            return nullptr;
        children.push_back(std::move(child));
        return children.back().get();
    }
    static quint32 pidOf(QProcess *p) { return quint32(p->processId()); }
    // The child as the process list shows it.
    static ProcessLister::Entry listed(const QString &name, QProcess *p)
    {
        // Pairs the pid with its current start time from TProcessData, as a genuine list entry
        // would. The id-reuse test changes this time to make a stale entry.
        return { name, pidOf(p), TProcessData::startTimeOf(pidOf(p)) };
    }
    // The signal that ended a child; 0 while it runs.
    static int endingSignal(QProcess *p)
    {
        if (!p->waitForFinished(5000))
            return 0;
        // Waits up to 5 seconds and gives 0 if the child still runs. On a crash exit the exit code
        // is taken as the signal, and a normal exit gives -1, which never equals SIGTERM or
        // SIGKILL.
        return p->exitStatus() == QProcess::CrashExit ? p->exitCode() : -1;
    }

    void TearDown() override
    {
        // Kills every child, even ones already ended, and waits, so no sleep copy outlives its
        // test.
        for (auto &child : children) {
            child->kill();
            child->waitForFinished();
        }
    }
};

class TerminateTest : public ProcessTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TerminateTest, EveryProcessOfTheNameGetsTheSignalOfTheKillType)
{
    const bool forced = GetParam();
    QProcess *first = start(name);
    // Its name only begins with name. It has to keep running, so a match needs the whole name and
    // a prefix is not enough.
    QProcess *other = start(name + u"-other"_s);
    QProcess *second = start(name);
    ASSERT_TRUE(first && other && second);
    processList.entries
        = { listed(name, first), listed(name + u"-other"_s, other), listed(name, second) };
    // Typed in another case than the process's name.
    store.writeString(job, u"sProcessName"_s, name.toUpper());
    if (forced)
        store.writeBoolean(job, u"sProcessKillType"_s, true);

    EXPECT_TRUE(actions.perform(Job(job), SystemActions::TerminateProcess, false));
    // sProcessKillType true selects SIGKILL; left unset, SIGTERM is sent.
    const int signal = forced ? SIGKILL : SIGTERM;
    EXPECT_EQ(endingSignal(first), signal);
    EXPECT_EQ(endingSignal(second), signal);
    EXPECT_EQ(other->state(), QProcess::Running);
    // The log line quotes the name as stored in the job, here in upper case.
    EXPECT_EQ(recorder.messages,
        QStringList(u"Job: Night. Process: "_s + name.toUpper() + u" terminated successfully "_s
            + (forced ? u"(Forced exit)"_s : u"(Normal exit)"_s)));
    EXPECT_TRUE(session.requests.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(KillType, TerminateTest, ::testing::Values(false, true),
    [](const auto &info) { return info.param ? "Forced" : "Normal"; });

// Beyond the kernel's highest process id (4194304): kill() finds no such process.
constexpr quint32 noSuchPid = 2147483646;

TEST_F(ProcessTest, TheLastMatchDecides)
{
    QProcess *child = start(name);
    ASSERT_TRUE(child);
    store.writeString(job, u"sProcessName"_s, name);

    // An entry built from a pid alone, with no start time taken.
    processList.entries = { { name, noSuchPid }, listed(name, child) };
    EXPECT_TRUE(actions.TerminateProcessJob(Job(job)));
    EXPECT_EQ(endingSignal(child), SIGTERM);

    QProcess *next = start(name);
    ASSERT_TRUE(next);
    processList.entries = { listed(name, next), { name, noSuchPid } };
    // The second round reverses the order. next is still signalled, yet the result is false
    // because the unkillable entry comes last. Every match is tried, and the last one decides the
    // result.
    EXPECT_FALSE(actions.TerminateProcessJob(Job(job)));
    EXPECT_EQ(endingSignal(next), SIGTERM);
    EXPECT_EQ(recorder.messages,
        QStringList(
            { u"Job: Night. Process: "_s + name + u" terminated successfully (Normal exit)"_s,
                u"Job: Night. Process: "_s + name + u" termination failed (Normal exit)"_s }));
}

TEST_F(ProcessTest, AnIdGivenToAnotherProcessSinceTheListIsNotSignalled)
{
    QProcess *child = start(name);
    ASSERT_TRUE(child);
    store.writeString(job, u"sProcessName"_s, name);
    // The listed process ended and its id went to this child, which started later.
    ProcessLister::Entry gone = listed(name, child);
    ASSERT_GT(gone.startTime, 1u);
    // One second earlier than the real start, e.g. 5000 becomes 4999. The assert above keeps the
    // value at 1 or more.
    --gone.startTime;
    processList.entries = { gone };

    EXPECT_FALSE(actions.TerminateProcessJob(Job(job)));
    // Still running, so no signal was sent, and the failed line is logged.
    EXPECT_EQ(child->state(), QProcess::Running);
    EXPECT_EQ(recorder.messages,
        QStringList(u"Job: Night. Process: "_s + name + u" termination failed (Normal exit)"_s));
}

TEST_F(ProcessTest, NoMatchFailsAndThisProgramIsNeverSignalled)
{
    store.writeString(job, u"sProcessName"_s, name);
    // The first entry's name differs by one letter. The second lists the test process itself under
    // the job's name; it must not be signalled, and the call fails with one failed line.
    processList.entries = { { name + u"x"_s, noSuchPid }, { name, quint32(::getpid()) } };
    EXPECT_FALSE(actions.TerminateProcessJob(Job(job)));
    EXPECT_EQ(recorder.messages,
        QStringList(u"Job: Night. Process: "_s + name + u" termination failed (Normal exit)"_s));
}

TEST_F(ProcessTest, AnEmptyProcessNameFailsSilently)
{
    // No sProcessName is written, and an entry with an empty name still gives false and no log
    // line at all.
    processList.entries = { { QString(), noSuchPid } };
    EXPECT_FALSE(actions.TerminateProcessJob(Job(job)));
    EXPECT_TRUE(recorder.messages.isEmpty());
}

} // namespace
