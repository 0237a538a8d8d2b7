// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// voltraned under a service manager: the notification socket's protocol and the journal's
// priorities, with this test in systemd's place.

#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/files.h"
#include "support/tempprofile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Writes a job whose section key and sJobName are both `job`, running /bin/sh -c with `script`
// inside single quotes; the first test expects this job's start in the STATUS line within two
// seconds of READY.
void writeStartupJob(JobStore &store, const QString &job, const QString &script)
{
    store.writeString(job, u"sJobName"_s, job);
    store.writeInteger(job, u"iFrequency"_s, 1);
    store.writeInteger(job, u"iCustomTimeType"_s, 4);
    store.writeInteger(job, u"iCustomTimeHourMin"_s, 1);
    store.writeString(job, u"sProgram"_s, u"/bin/sh"_s);
    // For `exit 0` the command line is -c 'exit 0'. An empty script gives -c ''.
    store.writeString(job, u"sCommand Line"_s, u"-c '"_s + script + u'\'');
}

// The socket systemd would listen on: every datagram is one notification.
class NotifySocket
{
public:
    // The path is kept as local 8-bit bytes so that the destructor unlinks exactly the name that
    // was bound.
    explicit NotifySocket(const QString &path) : m_path(path.toLocal8Bit())
    {
        // SOCK_CLOEXEC keeps the descriptor out of the daemon this test starts. The daemon reaches
        // the socket only through the path in NOTIFY_SOCKET.
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zero-initialised and at most size-1 bytes are copied, so sun_path always
        // ends in a terminating zero.
        std::strncpy(address.sun_path, m_path.constData(), sizeof address.sun_path - 1);
        // This is false if socket() failed or bind() failed, for example because a file already
        // exists at the path. The test asserts on it before starting the daemon, so such a failure
        // stops the test early.
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    // The unlink runs whether or not the bind succeeded, because a bound Unix socket leaves a file
    // that would make a later bind at the same path fail.
    ~NotifySocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        ::unlink(m_path.constData());
    }
    bool isBound() const { return m_bound; }

    // Collects the datagram that comes within `ms`, if one does.
    void receive(int ms)
    {
        // A timeout or poll error returns with nothing collected, and waitFor then checks its
        // deadline again.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return;
        // Each call reads at most one datagram. On a datagram socket recv cuts a longer datagram
        // to the 4096 bytes that fit.
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0)
            messages.append(QByteArray(buffer, int(n)));
    }
    // Counts datagrams that hold `wanted` as one whole line. A datagram such as
    // "STATUS=x\nWATCHDOG=1" counts once for "WATCHDOG=1", and a datagram holding the line twice
    // still counts once.
    qsizetype count(const QByteArray &wanted) const
    {
        return std::count_if(messages.cbegin(), messages.cend(),
            [&wanted](const QByteArray &m) { return m.split('\n').contains(wanted); });
    }
    // Collects datagrams until `times` of them hold `wanted`, or 30 s pass.
    bool waitFor(const QByteArray &wanted, qsizetype times = 1)
    {
        // Each receive waits at most 200 ms, so the 30 s deadline is checked at least that often.
        QDeadlineTimer deadline(30000);
        while (count(wanted) < times && !deadline.hasExpired())
            receive(200);
        // The count is taken again after the loop, so a datagram that arrived in the last poll
        // still counts.
        return count(wanted) >= times;
    }

    // This list grows for the socket's whole life, so a later waitFor also counts earlier
    // datagrams. For example, the three WATCHDOG=1 lines may include ones received before STATUS
    // was checked.
    QList<QByteArray> messages;

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_bound = false;
};

// Sends SIGTERM and waits up to 10 s without checking the result; the callers check the exit code
// themselves.
void stop(QProcess &daemon)
{
    ::kill(pid_t(daemon.processId()), SIGTERM);
    daemon.waitForFinished(10000);
}

TEST(VoltranedSystemd, ReportsReadinessStatusWatchdogAndStop)
{
    TempProfile profile;
    {
        // The registry and store are destroyed at the end of this block, before voltraned starts
        // and reads the job.
        Registry registry;
        JobStore store(registry);
        writeStartupJob(store, u"Backup"_s, u"exit 0"_s);
    }
    // The socket is bound before the daemon starts, so the daemon's first notification has
    // somewhere to go.
    NotifySocket socket(profile.path(u"notify"_s));
    ASSERT_TRUE(socket.isBound());

    QProcess daemon;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"NOTIFY_SOCKET"_s, profile.path(u"notify"_s));
    // One second: a keep-alive every half second.
    environment.insert(u"WATCHDOG_USEC"_s, u"1000000"_s);
    // A stream that is not standard output's: the lines stay as they are.
    environment.insert(u"JOURNAL_STREAM"_s, u"0:0"_s);
    // The STATUS text is compared byte for byte below, and the daemon runs under the C locale.
    environment.insert(u"LC_ALL"_s, u"C"_s);
    daemon.setProcessEnvironment(environment);
    daemon.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.waitForStarted());

    // On failure, every datagram received so far is printed, joined with '|'.
    ASSERT_TRUE(socket.waitFor("READY=1")) << socket.messages.join('|').constData();
    // The start time announced in STATUS is measured against this moment.
    const QDateTime ready = QDateTime::currentDateTime();
    // The status comes from the first Start of Day, so it is there by the time of READY:
    // the job of one minute after start-up starts at the first tick, which counts that
    // minute, so its start is now.
    const auto status = std::find_if(socket.messages.cbegin(), socket.messages.cend(),
        [](const QByteArray &m) { return m.startsWith("STATUS="); });
    // Takes the first STATUS datagram among all those received up to READY.
    ASSERT_NE(status, socket.messages.cend());
    // Group 1, an optional date followed by a blank, appears only when the next start is not on
    // today's date. Group 2 is the time.
    const QRegularExpressionMatch first = QRegularExpression(
        u"^STATUS=1 job today; next: Backup at (\\d{4}-\\d\\d-\\d\\d )?(\\d\\d:\\d\\d:\\d\\d)$"_s)
                                              .match(QString::fromUtf8(*status));
    ASSERT_TRUE(first.hasMatch()) << status->constData();
    // When a date is present, the captured group ends in a blank, and trimmed() removes it before
    // the ISO parse. Without a date, the day of READY is used.
    const QDate day = first.captured(1).isEmpty() ? ready.date() : QDate::fromString(first.captured(1).trimmed(), Qt::ISODate);
    // Negative when the announced start lies before READY. For example, READY at 10:00:03 and a
    // STATUS time of 10:00:02 give -1, which is within the tolerance.
    const qint64 ahead = ready.secsTo(QDateTime(day, QTime::fromString(first.captured(2), u"HH:mm:ss"_s)));
    EXPECT_LE(std::abs(ahead), 2) << status->constData();
    // Stores the status line as a property in gtest's XML report.
    RecordProperty("notify_status", status->toStdString());

    // Kept current: a job another process writes, due sooner, is the next one as soon as
    // the scheduler has seen it.
    const QDateTime soon = QDateTime::currentDateTime().addSecs(40);
    {
        Registry registry;
        JobStore store(registry);
        JobStore::Transaction transaction(store);
        store.writeString(u"Soon"_s, u"sJobName"_s, u"Soon"_s);
        store.writeInteger(u"Soon"_s, u"iFrequency"_s, 1);
        // Hour, minute and second are taken from `soon`. Together with iFrequency 1, like the
        // Backup job, this makes Soon due at that time.
        store.writeInteger(u"Soon"_s, u"iHour"_s, soon.time().hour());
        store.writeInteger(u"Soon"_s, u"iMin"_s, soon.time().minute());
        store.writeInteger(u"Soon"_s, u"iSec"_s, soon.time().second());
        store.writeString(u"Soon"_s, u"sProgram"_s, u"/bin/true"_s);
        transaction.commit();
    }
    // Past midnight it would be tomorrow's job, not today's.
    if (soon.date() == ready.date()) {
        // "2 jobs today" counts Backup and Soon. There is no date prefix because `soon` falls on
        // the day of READY.
        const QByteArray expected = "STATUS=2 jobs today; next: Soon at " + soon.time().toString(u"HH:mm:ss"_s).toUtf8();
        EXPECT_TRUE(socket.waitFor(expected)) << socket.messages.join('|').constData();
        RecordProperty("notify_status_after_write", expected.toStdString());
    }

    // Keep-alives keep coming while the loop turns.
    ASSERT_TRUE(socket.waitFor("WATCHDOG=1", 3)) << socket.messages.join('|').constData();

    // Datagrams sent during shutdown stay queued in the socket's buffer, so waitFor can still read
    // STOPPING=1 after the daemon has exited.
    stop(daemon);
    EXPECT_TRUE(socket.waitFor("STOPPING=1")) << socket.messages.join('|').constData();
    EXPECT_EQ(daemon.exitCode(), 0);
    // Everything the daemon wrote to standard output is still readable from QProcess after it
    // ends.
    const QByteArray out = daemon.readAllStandardOutput();
    EXPECT_TRUE(out.contains("Halvorn startup procedure.")) << out.constData();
    // JOURNAL_STREAM 0:0 does not name the pipe QProcess gives as standard output, so no line may
    // carry a "<6>" prefix.
    EXPECT_FALSE(out.contains("<6>")) << out.constData();
}

TEST(VoltranedSystemd, LinesOnTheJournalStreamCarryTheirPriority)
{
    TempProfile profile;
    {
        Registry registry;
        Settings settings(registry);
        // The cases below expect a debug line and a prestart line, and these two settings are
        // switched on for them.
        settings.setBoolean(settings::LogDebugInfo, true);
        settings.setBoolean(settings::LogJobPrestarts, true);
        JobStore store(registry);
        writeStartupJob(store, u"Good"_s, u"exit 0"_s);
        writeStartupJob(store, u"Bad"_s, u"exit 4"_s);
        // The empty script is left in place, but the program is replaced by a path that does not
        // exist, so this job fails to start instead of failing on exit.
        writeStartupJob(store, u"Missing"_s, QString());
        store.writeString(u"Missing"_s, u"sProgram"_s, u"/nonexistent/program"_s);
        writeStartupJob(store, u"Elsewhere"_s, u"exit 0"_s);
        // The prestart check is asked to change to a directory under the profile that is never
        // created; the cases expect a "<4>" line for it.
        store.writeBoolean(u"Elsewhere"_s, u"bCheckPreStart"_s, true);
        store.writeBoolean(u"Elsewhere"_s, u"bCheckStartDir"_s, true);
        store.writeString(u"Elsewhere"_s, u"sStartDir"_s, profile.path(u"no such folder"_s));
    }

    // Standard output is this pipe, and JOURNAL_STREAM names it as systemd would.
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of the child. The only way the child gets the pipe is the dup2
    // below, which leaves descriptor 1 without close-on-exec.
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    struct stat status {};
    // Both ends of a pipe share one inode, so the write end's device and inode identify the stream
    // the daemon will have as standard output.
    ASSERT_EQ(::fstat(pipeEnds[1], &status), 0);
    QProcess daemon;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so the daemon does not notify whatever service manager runs the test itself.
    environment.remove(u"NOTIFY_SOCKET"_s);
    environment.insert(u"JOURNAL_STREAM"_s,
        QString::number(quint64(status.st_dev)) + u':' + QString::number(quint64(status.st_ino)));
    daemon.setProcessEnvironment(environment);
    const int writeEnd = pipeEnds[1];
    // Runs in the child between fork and exec, making descriptor 1 the pipe, so JOURNAL_STREAM
    // matches the daemon's standard output.
    daemon.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, 1); });
    daemon.start(QStringLiteral(VOLTRANED), {});
    ::close(pipeEnds[1]);
    ASSERT_TRUE(daemon.waitForStarted());

    QByteArray out;
    // Each call appends at most one read of up to 64 KiB, and only if data arrives within 200 ms.
    const auto readSome = [&] {
        pollfd p{pipeEnds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            char buffer[65536];
            // A return of 0 means end of file after the daemon has exited, and nothing is
            // appended.
            const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (n > 0)
                out.append(buffer, int(n));
        }
    };
    // Keeps reading until all four outcomes have appeared in the output.
    const bool allEnded = ::waitFor([&] {
        readSome();
        return out.contains("Job: Bad failed") && out.contains("Job: Good ended")
            && out.contains("Job: Missing failed to start") && out.contains("Directory could not be changed");
    });
    stop(daemon);
    // One more read picks up lines written during shutdown.
    readSome();
    ::close(pipeEnds[0]);
    // Asserted only after the daemon is stopped and the pipe closed, so a failure leaves neither
    // behind.
    ASSERT_TRUE(allEnded) << out.constData();

    // Every line has a priority; only failures are errors.
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        // Every non-empty line must start with one of the four priority prefixes.
        ASSERT_TRUE(line.startsWith("<3>") || line.startsWith("<4>") || line.startsWith("<6>")
            || line.startsWith("<7>")) << line.constData();
        // A line at error priority must be about a failure.
        if (line.startsWith("<3>")) {
            EXPECT_TRUE(line.contains(" failed")) << line.constData();
        }
    }
    // Each text is looked up at its first occurrence, and the priority is the three bytes at the
    // start of the line holding it.
    const struct { const char *text; const char *priority; } cases[] = {
        {"Job: Bad failed, exit code: 4", "<3>"},
        {"Job: Missing failed to start", "<3>"},
        {"Job: Elsewhere prestart: Directory could not be changed to", "<4>"},
        {"Job: Good ended successfully, exit code: 0", "<6>"},
        {"Halvorn startup procedure.", "<6>"},
        {"Debug, job: Good", "<7>"},
        {"Status: ", "<6>"},
    };
    for (const auto &c : cases) {
        const qsizetype at = out.indexOf(c.text);
        ASSERT_GE(at, 0) << c.text;
        // When the text is on the first line, lastIndexOf returns -1, and adding 1 gives offset 0.
        const qsizetype lineStart = out.lastIndexOf('\n', at) + 1;
        // On failure, the message shows the line from its start up to 60 bytes past the text.
        EXPECT_EQ(out.mid(lineStart, 3), c.priority) << out.mid(lineStart, at - lineStart + 60).constData();
    }
}

// The unit as installed, with its manual page where man finds it, passes systemd's own check.
TEST(VoltranedSystemd, TheUnitVerifies)
{
    // The test is skipped when systemd-analyze is not on PATH.
    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed (systemd)";
    TempProfile profile;
    QByteArray unit = readFile(QStringLiteral(DIST_DIR "/voltraned.service.in"));
    // The placeholder is replaced by the directory of the built daemon, so the paths in the unit
    // point at an existing file.
    unit.replace("@HALVORN_BINDIR@", QFileInfo(QStringLiteral(VOLTRANED)).absolutePath().toUtf8());
    const QString unitPath = profile.path(u"voltraned.service"_s);
    writeFile(unitPath, unit);
    // The man1 subdirectory under MANPATH is the layout man searches, so the manual page
    // referenced by the unit can be found.
    QDir().mkpath(profile.path(u"man/man1"_s));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DIST_DIR "/man/voltraned.1"), profile.path(u"man/man1/voltraned.1"_s)));

    QProcess verify;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"MANPATH"_s, profile.path(u"man"_s));
    verify.setProcessEnvironment(environment);
    verify.start(analyze, {u"verify"_s, unitPath});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().constData();
    // Beyond exit code 0, the check must print no warnings at all.
    EXPECT_EQ(verify.readAllStandardError(), QByteArray());
}

} // namespace
