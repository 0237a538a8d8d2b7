// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "e2e/programrun.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Runs the built programs as separate processes inside a TempProfile and checks what they print,
// their exit status and what they leave in the profile's files. The voltrane-reg tool is driven
// through run(), which feeds its stdin and waits for its exit; its answers are checked on their
// own and against a Registry and JobStore opened in this process on the same profile. voltraned is
// started through QProcess or the Daemon helper, read until an expected line appears, and then
// ended with SIGTERM. Each test makes its own TempProfile before it starts any program, and job is
// the full key path most of them use.
const QString job = u"Software\\Tarnwick\\Halvorn\\TimedJobs\\Nightly backup"_s;

TEST(VoltraneReg, SetGetListDeleteAndTheirExitStatus)
{
    TempProfile profile;
    EXPECT_EQ(run(VOLTRANE_REG, {u"set"_s, job, u"sJobName"_s, u"Nightly backup"_s}).status, 0);
    EXPECT_EQ(run(VOLTRANE_REG, {u"set"_s, job, u"iJobType"_s, u"0"_s}).status, 0);
    // The key and the value name are upper-cased here, so the lookup has to ignore case to find
    // the value set above.
    const Result got = run(VOLTRANE_REG, {u"get"_s, job.toUpper(), u"SJOBNAME"_s});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "Nightly backup\n");
    // Listing a parent key prints one line per subkey, with a trailing backslash that marks it as
    // a key.
    EXPECT_EQ(run(VOLTRANE_REG, {u"list"_s, u"Software\\Tarnwick\\Halvorn\\TimedJobs"_s}).out,
        "Nightly backup\\\n");
    // Listing a key prints its values as name=value lines, here in the order they were set.
    EXPECT_EQ(run(VOLTRANE_REG, {u"list"_s, job}).out, "sJobName=Nightly backup\niJobType=0\n");

    const Result missing = run(VOLTRANE_REG, {u"get"_s, job, u"sNothing"_s});
    // A missing value gives status 1 and a message on stderr, not an empty line on stdout.
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    EXPECT_EQ(run(VOLTRANE_REG, {u"delete"_s, job, u"iJobType"_s}).status, 0);
    // Deleting a value that is already gone fails with 1, so a second delete is not silently
    // accepted.
    EXPECT_EQ(run(VOLTRANE_REG, {u"delete"_s, job, u"iJobType"_s}).status, 1);
    // Deleting "Software" takes the whole tree with it, which is why the job key can no longer be
    // listed afterwards.
    EXPECT_EQ(run(VOLTRANE_REG, {u"delete"_s, u"Software"_s}).status, 0);
    EXPECT_EQ(run(VOLTRANE_REG, {u"list"_s, job}).status, 1);

    // Usage errors are no arguments, an unknown command, a get without a value name and an unknown
    // option; each must exit with 2 and print nothing on stdout.
    for (const QStringList &wrong : {QStringList{}, QStringList{u"frobnicate"_s},
             QStringList{u"get"_s, job}, QStringList{u"--bogus"_s, u"list"_s, u"x"_s}}) {
        const Result r = run(VOLTRANE_REG, wrong);
        EXPECT_EQ(r.status, 2) << wrong.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    const Result help = run(VOLTRANE_REG, {u"--help"_s});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: voltrane-reg"));
}

TEST(VoltraneReg, RefusesTheRootAndEmptyValueNamesAndSaysWhy)
{
    TempProfile profile;
    // This value has to exist first, so that the checks after the loop can show that none of the
    // refused commands removed it.
    ASSERT_EQ(run(VOLTRANE_REG, {u"set"_s, job, u"sJobName"_s, u"Nightly backup"_s}).status, 0);
    // What `voltrane-reg delete "$K"` makes of an unset K, and its neighbours.
    for (const QStringList &args : {QStringList{u"delete"_s, QString()},
             QStringList{u"delete"_s, u"\\"_s}, QStringList{u"delete"_s, u"\\\\"_s},
             QStringList{u"set"_s, job, QString(), u"x"_s}, QStringList{u"delete"_s, job, QString()}}) {
        // An empty key, a lone backslash, a double backslash and an empty value name are each
        // refused with status 1 and a reason on stderr.
        const Result r = run(VOLTRANE_REG, args);
        EXPECT_EQ(r.status, 1) << args.join(u'|').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    // The job and its one value survive every refused command above.
    EXPECT_EQ(run(VOLTRANE_REG, {u"get"_s, job, u"sJobName"_s}).out, "Nightly backup\n");
    EXPECT_EQ(run(VOLTRANE_REG, {u"list"_s, job}).out, "sJobName=Nightly backup\n");
}

TEST(VoltraneReg, ExportAndImportRoundTripThroughFilesAndPipes)
{
    TempProfile profile;
    // The text holds a CR LF, non-ASCII letters, '%' and '=', all of which have to come back
    // unchanged through an export and an import.
    const QString text = u"Zeile eins\r\nZeile zwei – äöü % ="_s;
    ASSERT_EQ(run(VOLTRANE_REG, {u"set"_s, job, u"sEmailText"_s, text}).status, 0);
    const QString file = profile.path(u"jobs.txt"_s);
    ASSERT_EQ(run(VOLTRANE_REG, {u"export"_s, u"Software"_s, file}).status, 0);
    const Result toStdout = run(VOLTRANE_REG, {u"export"_s, u"Software"_s});
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // Exporting to a file and exporting to stdout must give the same bytes, so either one can be
    // imported later.
    EXPECT_EQ(exported.readAll(), toStdout.out);

    ASSERT_EQ(run(VOLTRANE_REG, {u"delete"_s, u"Software"_s}).status, 0);
    // With no file argument the import reads stdin; the stdout export from above is fed in after
    // the whole tree was deleted.
    ASSERT_EQ(run(VOLTRANE_REG, {u"import"_s}, toStdout.out).status, 0);
    // The value name is spelled in a different case than when it was set, and get adds one newline
    // after the value.
    EXPECT_EQ(run(VOLTRANE_REG, {u"get"_s, job, u"sEMailText"_s}).out, (text + u'\n').toUtf8());

    const Result bad = run(VOLTRANE_REG, {u"import"_s, u"-"_s}, "not an export\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains("line 1"));
}

TEST(VoltraneReg, AJobItCreatesReadsBackThroughTheJobStore)
{
    TempProfile profile;
    // The export format is a header line, then a [key] line, then name=value lines; in this case
    // iHour is written in hex and the email text uses %XX escapes.
    const QByteArray file = "Halvorn registry export 1\n"
                            "[Software\\Tarnwick\\Halvorn\\TimedJobs\\Mail report]\n"
                            "sJobName=Mail report\n"
                            "iJobType=6\n"
                            "bHold=0\n"
                            "iHour=0x1F\n"
                            "sEmailText=Hallo,%0D%0A  die Zahlen – 100%25.\n";
    ASSERT_EQ(run(VOLTRANE_REG, {u"import"_s}, file).status, 0);
    ASSERT_EQ(run(VOLTRANE_REG, {u"set"_s, u"Software\\Tarnwick\\Halvorn\\TimedJobs\\Mail report"_s,
                  u"sEmailSubject"_s, u"Zahlen "_s}).status, 0);
    // A Registry opened in this process reads the same profile the tool wrote to; the job name is
    // matched without regard to case, and the escapes come back decoded.
    Registry registry;
    JobStore store(registry);
    EXPECT_EQ(store.listJobs(), QStringList{u"Mail report"_s});
    EXPECT_EQ(store.readInteger(u"mail REPORT"_s, u"iJobType"_s, 0), 6);
    EXPECT_EQ(store.readInteger(u"Mail report"_s, u"iHour"_s, 0), 31);
    EXPECT_FALSE(store.readBoolean(u"Mail report"_s, u"bHold"_s, true));
    EXPECT_EQ(store.readString(u"Mail report"_s, u"sEMailText"_s), u"Hallo,\r\n  die Zahlen – 100%."_s);
    EXPECT_EQ(store.readString(u"Mail report"_s, u"sEmailSubject"_s), u"Zahlen "_s);
}

TEST(VoltraneReg, RefusesADamagedRegistryAndLeavesIt)
{
    TempProfile profile;
    QFile file(profile.registryPath());
    // QFile does not create directories, so the config directory is made before the fake registry
    // file is written.
    QDir().mkpath(profile.path(u"config/halvorn"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("definitely not sqlite");
    file.close();
    const Result r = run(VOLTRANE_REG, {u"set"_s, job, u"sJobName"_s, u"x"_s});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("cannot be used"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The damaged file must still hold exactly the bytes written above, so the tool neither
    // replaced nor repaired it.
    EXPECT_EQ(file.readAll(), "definitely not sqlite");
}

TEST(Voltraned, LogsItsStartAndEndsOnSigterm)
{
    TempProfile profile;
    QProcess daemon;
    daemon.start(QStringLiteral(VOLTRANED), {});
    QByteArray out;
    // Reads until the startup line arrives or 10 s pass without any new output, so a daemon that
    // never prints cannot hang the test.
    while (!out.contains("Halvorn startup procedure. There are no jobs today") && daemon.waitForReadyRead(10000))
        out += daemon.readAll();
    EXPECT_TRUE(out.contains("Status: 0 jobs in todays timer queue\n")) << out.constData();
    EXPECT_TRUE(out.contains("Halvorn startup procedure. There are no jobs today")) << out.constData();
    ::kill(pid_t(daemon.processId()), SIGTERM);
    // A SIGTERM is expected to end the daemon normally with exit code 0, not as a crash.
    ASSERT_TRUE(daemon.waitForFinished(10000));
    EXPECT_EQ(daemon.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(daemon.exitCode(), 0);
    QFile log(profile.path(u"state/halvorn/voltrane.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Log lines end in CR LF, and the startup line is the last thing written before the end.
    EXPECT_TRUE(log.readAll().endsWith("Halvorn startup procedure. There are no jobs today\r\n"));
}

TEST(Programs, HelpVersionAndUnknownOptionsAsEveryLinuxProgram)
{
    TempProfile profile;
    for (const char *program : {VOLTRANED, VOLTRANE}) {
        // No display: the desktop program must answer before it needs one.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Every display variable is removed, so --help and --version have to be answered before a
        // display is needed.
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.remove(u"QT_QPA_PLATFORM"_s);
        auto runBare = [&](const QStringList &args) {
            process.setProcessEnvironment(env);
            process.start(QString::fromUtf8(program), args);
            process.waitForFinished(30000);
            // Unlike run(), this uses exitCode() alone and reuses the one QProcess for each call.
            return Result{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
        };
        const Result help = runBare({u"--help"_s});
        EXPECT_EQ(help.status, 0) << program;
        EXPECT_TRUE(help.out.startsWith("Usage: ")) << help.out.constData();
        const Result version = runBare({u"--version"_s});
        EXPECT_EQ(version.status, 0);
        EXPECT_TRUE(version.out.endsWith(" 1.30.0\n")) << version.out.constData();
    }
    const Result unknown = run(VOLTRANED, {u"--frobnicate"_s});
    // An unknown option exits with 2 and prints the usage on stderr only.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains("Usage: voltraned")) << unknown.err.constData();
    // Nothing was started: no log, no registry.
    EXPECT_FALSE(QFile::exists(profile.path(u"state/halvorn/voltrane.log"_s)));
}

// A started voltraned and what it printed up to a line that contains `until`.
struct Daemon
{
    QProcess process;
    QByteArray out;
    // Appends output until it contains until, or until a single wait of ms passes with nothing
    // new, so the total time can be longer than ms; the return value says whether the text
    // arrived.
    bool readUntil(const QByteArray &until, int ms = 15000)
    {
        while (!out.contains(until) && process.waitForReadyRead(ms))
            out += process.readAll();
        return out.contains(until);
    }
    // SIGTERM, then a wait of up to 10 s; how the process ended is left for the caller to check.
    void stop()
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        process.waitForFinished(10000);
    }
};

TEST(Voltraned, AJobAnotherProcessAddsStartsWithoutARestart)
{
    TempProfile profile;
    Daemon daemon;
    daemon.process.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.readUntil("Halvorn startup procedure"));
    // Due in a few seconds, by hour, minute and second: no dependence on the minute. The job
    // arrives whole, in one import: a sleeping scheduler wakes at the write and looks at once.
    const QDateTime due = QDateTime::currentDateTime().addSecs(3);
    const QString touched = profile.path(u"touched"_s);
    // iSec takes at least 1, since 0 means the whole minute; for example, a due time of 12:00:00
    // becomes iSec=1.
    const QString file = u"Halvorn registry export 1\n[Software\\Tarnwick\\Halvorn\\TimedJobs\\Late]\n"
                         "sJobName=Late\niFrequency=1\niHour=%1\niMin=%2\niSec=%3\n"
                         "sProgram=/usr/bin/touch\nsCommand Line=%4\n"_s
                             .arg(due.time().hour())
                             .arg(due.time().minute())
                             .arg(std::max(due.time().second(), 1))
                             .arg(touched);
    // The whole job comes in through one import read from stdin ("-"), while the daemon is already
    // running.
    ASSERT_EQ(run(VOLTRANE_REG, {u"import"_s, u"-"_s}, file.toUtf8()).status, 0);
    EXPECT_TRUE(daemon.readUntil("Job: Late started ok")) << daemon.out.constData();
    daemon.stop();
}

TEST(Voltraned, OutlivesAReaderThatLeftAndReloadsOnSighup)
{
    TempProfile profile;
    Daemon daemon;
    daemon.process.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.readUntil("Halvorn startup procedure"));
    // The output pipe is closed after the startup line, so each later write the daemon makes to
    // stdout has no reader.
    daemon.process.closeReadChannel(QProcess::StandardOutput); // as `voltraned | head -n 1`
    // SIGHUP once ended the program; now it reloads.
    ::kill(pid_t(daemon.process.processId()), SIGHUP);
    // A job due today changes the status line, which goes to the closed output.
    for (const auto &[name, value] : {std::pair{u"sJobName"_s, u"Nightly backup"_s}, {u"iFrequency"_s, u"1"_s}})
        ASSERT_EQ(run(VOLTRANE_REG, {u"set"_s, job, name, value}).status, 0);
    // This leaves time for the reload and for the status line written to the closed pipe; the
    // daemon must still be running after that, and must then end cleanly on SIGTERM.
    QThread::msleep(3000);
    EXPECT_EQ(daemon.process.state(), QProcess::Running);
    daemon.stop();
    EXPECT_EQ(daemon.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(daemon.process.exitCode(), 0);
}

} // namespace
