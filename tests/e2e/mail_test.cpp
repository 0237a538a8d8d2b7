// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "../mail/peer.h"

#include <QTemporaryDir>
#include <QTime>
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/files.h"
#include "support/tempprofile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs at the first tick: "1 minute after start-up".
void startupJob(JobStore &store, const QString &job, int type)
{
    store.writeString(job, u"sJobName"_s, job);
    store.writeInteger(job, u"iJobType"_s, type);
    store.writeInteger(job, u"iFrequency"_s, 1);
    // Custom time type 4 with a value of 1 is the "1 minute after start-up" start, so the job runs
    // at the daemon's first tick instead of at a time of day.
    store.writeInteger(job, u"iCustomTimeType"_s, 4);
    store.writeInteger(job, u"iCustomTimeHourMin"_s, 1);
}

// Runs /bin/true at the time of day `seconds` from now; the time it was due is returned.
QTime programDueIn(JobStore &store, const QString &job, int seconds)
{
    // Wall-clock time plus the given seconds; e.g. at 10:00:58 with 6 seconds the job is written
    // as due at 10:01:04, with hour, minute and second each stored separately.
    const QTime due = QTime::currentTime().addSecs(seconds);
    store.writeString(job, u"sJobName"_s, job);
    store.writeInteger(job, u"iJobType"_s, 0);
    store.writeInteger(job, u"iFrequency"_s, 1);
    store.writeInteger(job, u"iHour"_s, due.hour());
    store.writeInteger(job, u"iMin"_s, due.minute());
    store.writeInteger(job, u"iSec"_s, due.second());
    store.writeString(job, u"sProgram"_s, u"/bin/true"_s);
    return due;
}

bool ended(const QString &job)
{
    Registry registry;
    // An end counts only when sLastEndDate holds ten characters; tests that rerun a job first
    // write an empty value, so a previous run's end does not satisfy the wait.
    return JobStore(registry).readString(job, u"sLastEndDate"_s).size() == 10;
}

// Each test writes its settings and jobs through short-lived Registry objects, then starts the
// daemon and afterwards inspects the log, the peer's files and the job store.
class VoltranedMail : public ::testing::Test
{
protected:
    TempProfile profile;
    QString log = profile.path(u"voltrane.log"_s);

    // Every call rewrites the log file and turns on email and debug logging before applying the
    // caller's own settings, so a later call in the same test keeps the log in place.
    void settings(const std::function<void(Settings &)> &more)
    {
        Registry registry;
        Settings s(registry);
        s.setText(settings::LogFile, log);
        s.setBoolean(settings::LogEmails, true);
        s.setBoolean(settings::LogDebugInfo, true);
        more(s);
    }
    QStringList logLines() const
    {
        // Log lines end in CRLF; empty pieces, such as the one after the final line, are dropped.
        QStringList lines = QString::fromUtf8(readFile(log)).split(u"\r\n"_s, Qt::SkipEmptyParts);
        for (QString &l : lines)
            l = l.mid(20);
        return lines;
    }
    // `also`: what must hold besides the ends (a run's end is recorded before its end
    // notifications are sent).
    void runDaemonUntil(const QStringList &jobs, const std::function<bool()> &also = {})
    {
        QProcess daemon;
        daemon.start(QStringLiteral(VOLTRANED), {});
        ASSERT_TRUE(daemon.waitForStarted());
        // Waits for each job's end in list order, using EXPECT rather than ASSERT so a timeout
        // still reaches terminate() and the daemon is not left running.
        for (const QString &job : jobs)
            EXPECT_TRUE(waitFor([&] { return ended(job); })) << job.toStdString();
        if (also) {
            EXPECT_TRUE(waitFor(also));
        }
        // On Unix QProcess::terminate() sends SIGTERM.
        daemon.terminate();
        EXPECT_TRUE(daemon.waitForFinished(10000));
    }
};

TEST_F(VoltranedMail, AnEmailJobAndNotificationsArriveBySmtp)
{
    QDir().mkpath(profile.path(u"in"_s));
    // An SMTP peer that stores what it receives under in/; the --refuse argument names an address
    // it rejects, which no recipient in this test uses.
    Peer peer(u"smtp_server.py"_s, {profile.path(u"in"_s), u"--refuse"_s, u"nobody@example.org"_s});
    ASSERT_NE(peer.port(), 0);
    const QString bin = profile.path(u"data.bin"_s);
    const QString text = profile.path(u"notes.txt"_s);
    QByteArray bytes;
    // 70000 generated bytes that are not text, used as a binary attachment that judge_mail.py
    // compares with the file.
    for (int i = 0; i < 70000; ++i)
        bytes += char((i * 131) ^ (i >> 8));
    writeFile(bin, bytes);
    // Text with LF, CRLF, an empty line and no final newline, so the attachment's line endings are
    // put to the test.
    writeFile(text, "first line\nsecond line\r\n\nlast");
    settings([&](Settings &s) {
        s.setText(settings::SMTPServer, peer.server());
        s.setText(settings::SMTPUserAddress, u"halvorn@example.org"_s);
    });
    {
        Registry registry;
        JobStore store(registry);
        // Job type 6, which the log below reports as an email job.
        startupJob(store, u"Mail"_s, 6);
        store.writeString(u"Mail"_s, u"sEmailSubject"_s, u"Nightly report"_s);
        store.writeString(u"Mail"_s, u"sEMailText"_s, u"See the files."_s);
        // Recipients sit in slots 0, 2 and 5 with gaps between them, and all three are still used,
        // as 1.env below shows.
        store.writeString(u"Mail"_s, u"sEmailRecip0"_s, u"a@example.org"_s);
        store.writeString(u"Mail"_s, u"sEmailRecip2"_s, u"b@example.org"_s);
        store.writeString(u"Mail"_s, u"sEmailRecip5"_s, u"c@example.org"_s);
        store.writeString(u"Mail"_s, u"sEmailFile0"_s, bin);
        store.writeString(u"Mail"_s, u"sEmailFile3"_s, text);
    }
    // Returns once the Mail job has recorded its end and the daemon has been stopped.
    runDaemonUntil({u"Mail"_s});
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"Email job: Mail (successful)"_s)) << lines.join(u'\n').toStdString();
    // The envelope file lists the sender from SMTPUserAddress first, then the recipients in slot
    // order.
    EXPECT_EQ(readFile(profile.path(u"in/1.env"_s)),
        "halvorn@example.org\na@example.org\nb@example.org\nc@example.org\n");
    // One message carries all three recipients, so there is no second message file.
    EXPECT_FALSE(QFile::exists(profile.path(u"in/2.eml"_s)));
    int status = -1;
    QProcess judge;
    // judge_mail.py gets the message, the expected body and both attachment paths, and its exit
    // code decides the check.
    judge.start(u"/usr/bin/python3"_s, {QStringLiteral(MAIL_TEST_DIR "/judge_mail.py"),
        profile.path(u"in/1.eml"_s), u"See the files."_s, bin, text});
    ASSERT_TRUE(judge.waitForFinished(60000));
    status = judge.exitCode();
    EXPECT_EQ(status, 0) << judge.readAllStandardOutput().toStdString();
    Registry registry;
    // The default of false means an unwritten status also fails the check.
    EXPECT_TRUE(JobStore(registry).readBoolean(u"Mail"_s, u"bLastStartStatus"_s, false));
}

TEST_F(VoltranedMail, NotificationsAndARefusedRecipient)
{
    QDir().mkpath(profile.path(u"in"_s));
    Peer peer(u"smtp_server.py"_s, {profile.path(u"in"_s), u"--refuse"_s, u"nobody@example.org"_s});
    ASSERT_NE(peer.port(), 0);
    settings([&](Settings &s) {
        s.setText(settings::SMTPServer, peer.server());
        s.setText(settings::SMTPUserAddress, u"halvorn@example.org"_s);
    });
    {
        Registry registry;
        JobStore store(registry);
        startupJob(store, u"Prog"_s, 0);
        store.writeString(u"Prog"_s, u"sProgram"_s, u"/bin/sh"_s);
        // The program exits 3, and with bUseErrLevel set the run counts as failed, as the end
        // notifications and bLastStartStatus below show.
        store.writeString(u"Prog"_s, u"sCommand Line"_s, u"-c 'exit 3'"_s);
        store.writeBoolean(u"Prog"_s, u"bUseErrLevel"_s, true);
        store.writeBoolean(u"Prog"_s, u"bNotifyCode"_s, true);
        // With these notification settings the job sends a start and an end notification to each
        // recipient, four messages in all.
        store.writeInteger(u"Prog"_s, u"iNotifyType"_s, 1);
        store.writeInteger(u"Prog"_s, u"iNotifyStart"_s, 0);
        store.writeInteger(u"Prog"_s, u"iNotifyEnd"_s, 1);
        store.writeString(u"Prog"_s, u"sNotifyRecip0"_s, u"ops@example.org"_s);
        store.writeString(u"Prog"_s, u"sNotifyRecip1"_s, u"boss@example.org"_s);
        // A second type 6 job, started at the same first tick.
        startupJob(store, u"Refused"_s, 6);
        // This job's only recipient is the address the peer was told to refuse.
        store.writeString(u"Refused"_s, u"sEmailRecip0"_s, u"nobody@example.org"_s);
    }
    // The second notification to boss may arrive after both ends are recorded, so the wait also
    // covers it.
    runDaemonUntil({u"Prog"_s, u"Refused"_s}, [&] {
        return logLines().count(u"Auto SMTP email sent to: boss@example.org (successful)"_s) == 2;
    });
    const QStringList lines = logLines();
    const std::string all = lines.join(u'\n').toStdString();
    // Two successful sends for each recipient: the start notification and the end notification.
    EXPECT_EQ(lines.count(u"Auto SMTP email sent to: ops@example.org (successful)"_s), 2) << all;
    EXPECT_EQ(lines.count(u"Auto SMTP email sent to: boss@example.org (successful)"_s), 2) << all;
    EXPECT_TRUE(lines.contains(u"Email job: Refused (failed)"_s)) << all;
    Registry registry;
    JobStore store(registry);
    EXPECT_FALSE(store.readBoolean(u"Refused"_s, u"bLastStartStatus"_s, true));
    EXPECT_FALSE(store.readBoolean(u"Prog"_s, u"bLastStartStatus"_s, true));
    // Four notifications, each to its own recipient, with the default subject.
    QByteArray bodies;
    for (int i = 1; i <= 4; ++i) {
        const QByteArray eml = readFile(profile.path(u"in/%1.eml"_s.arg(i)));
        // Message files are numbered from 1, and each of the four must carry the default subject.
        EXPECT_TRUE(eml.contains("Subject:  Quennet System Information")) << i;
        bodies += eml;
    }
    EXPECT_EQ(bodies.count(" Job: Prog started status: successful "), 2);
    EXPECT_EQ(bodies.count(" Job: Prog ended status: failed "), 2);
    // The refused email job leaves no fifth message file.
    EXPECT_FALSE(QFile::exists(profile.path(u"in/5.eml"_s)));
}

// The end notification keeps its text first and unchanged, then an empty line and the run's
// last iNotifyOutputLines lines of output; the start notification has no output to carry.
TEST_F(VoltranedMail, TheEndNotificationEndsWithTheOutputsLastLines)
{
    QDir().mkpath(profile.path(u"in"_s));
    Peer peer(u"smtp_server.py"_s, {profile.path(u"in"_s)});
    ASSERT_NE(peer.port(), 0);
    settings([&](Settings &s) {
        s.setText(settings::SMTPServer, peer.server());
        s.setText(settings::SMTPUserAddress, u"halvorn@example.org"_s);
        // Only the last two lines of the run's output go into the end notification.
        s.setInteger(settings::NotifyOutputLines, 2);
    });
    const QString script = profile.path(u"prog.sh"_s);
    // Writes "one" to standard output, "two" to standard error and "three" without a newline, so
    // the last two lines are "two" and "three".
    writeFile(script, "echo one\necho two >&2\nprintf 'three'\nexit 3\n");
    {
        Registry registry;
        JobStore store(registry);
        startupJob(store, u"Prog"_s, 0);
        store.writeString(u"Prog"_s, u"sProgram"_s, u"/bin/sh"_s);
        store.writeString(u"Prog"_s, u"sCommand Line"_s, script);
        store.writeBoolean(u"Prog"_s, u"bNotifyCode"_s, true);
        store.writeInteger(u"Prog"_s, u"iNotifyType"_s, 1);
        store.writeInteger(u"Prog"_s, u"iNotifyStart"_s, 0);
        store.writeInteger(u"Prog"_s, u"iNotifyEnd"_s, 1);
        store.writeString(u"Prog"_s, u"sNotifyRecip0"_s, u"ops@example.org"_s);
    }
    runDaemonUntil({u"Prog"_s}, [&] {
        return logLines().count(u"Auto SMTP email sent to: ops@example.org (successful)"_s) == 2;
    });
    // Line endings are turned into LF so the searches below need not deal with CRLF.
    QByteArray start = readFile(profile.path(u"in/1.eml"_s)).replace("\r\n", "\n");
    QByteArray end = readFile(profile.path(u"in/2.eml"_s)).replace("\r\n", "\n");
    // Which notification arrived first is not fixed, so the pair is swapped when 1.eml holds the
    // end notification.
    if (start.contains(" ended status: "))
        std::swap(start, end);
    EXPECT_TRUE(start.contains(" Job: Prog started status: successful ")) << start.constData();
    EXPECT_FALSE(start.contains("two")) << start.constData();
    const qsizetype text = end.indexOf(" Job: Prog ended status: failed ");
    ASSERT_GE(text, 0) << end.constData();
    // The output follows the text after an empty line and includes the standard error line, while
    // "one" falls outside the last two lines.
    const qsizetype output = end.indexOf("\n\ntwo\nthree");
    EXPECT_GT(output, text) << end.constData();
    EXPECT_FALSE(end.contains("one")) << end.constData();
}

TEST_F(VoltranedMail, StartTlsWithSignInFromTheSettings)
{
    // Our own CA and a certificate for localhost that it signed.
    const QString d = profile.path(u"certs"_s);
    QDir().mkpath(d);
    writeFile(d + u"/ext.cnf"_s, "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    QProcess openssl;
    openssl.setWorkingDirectory(d);
    // set -e stops at the first failing openssl call, and the exit-code check below then reports
    // it with its error output.
    openssl.start(u"/bin/sh"_s, {u"-c"_s,
        u"set -e; E='-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes';"
        " openssl req -x509 $E -keyout ca.key -out ca.pem -days 2 -subj '/CN=Halvorn test CA'"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign,cRLSign;"
        " openssl req $E -keyout server.key -out server.csr -subj /CN=localhost;"
        " openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
        " -out server.pem -days 2 -extfile ext.cnf"_s});
    // Up to a minute for key generation and signing.
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    QDir().mkpath(profile.path(u"in"_s));
    // The peer offers STARTTLS with the signed certificate and accepts sign-in only as user me
    // with that password.
    Peer peer(u"smtp_server.py"_s, {profile.path(u"in"_s), u"--starttls"_s, d + u"/server.pem"_s,
        d + u"/server.key"_s, u"--auth"_s, u"me"_s, u"s3cret"_s});
    ASSERT_NE(peer.port(), 0);
    settings([&](Settings &s) {
        // The server is named as localhost, matching the certificate's DNS name.
        s.setText(settings::SMTPServer, u"localhost:"_s + QString::number(peer.port()));
        // With UseUserId set, UserId becomes the envelope sender, as 1.env below shows.
        s.setBoolean(settings::UseUserId, true);
        s.setText(settings::UserId, u"me@example.org"_s);
        // Security value 1, paired here with the peer's STARTTLS mode.
        s.setInteger(settings::SMTPSecurity, 1);
        s.setText(settings::SMTPAuthUser, u"me"_s);
        s.setText(settings::SMTPAuthPassword, u"s3cret"_s);
        // The test CA file lets the daemon verify the peer's certificate.
        s.setText(settings::SMTPCAFile, d + u"/ca.pem"_s);
    });
    {
        Registry registry;
        JobStore store(registry);
        startupJob(store, u"Secure"_s, 6);
        store.writeString(u"Secure"_s, u"sEMailText"_s, u"over TLS"_s);
        store.writeString(u"Secure"_s, u"sEmailRecip0"_s, u"ops@example.org"_s);
    }
    runDaemonUntil({u"Secure"_s});
    // The envelope sender from UserId, then the one recipient.
    EXPECT_EQ(readFile(profile.path(u"in/1.env"_s)), "me@example.org\nops@example.org\n");
    Registry registry;
    EXPECT_TRUE(JobStore(registry).readBoolean(u"Secure"_s, u"bLastStartStatus"_s, false))
        << logLines().join(u'\n').toStdString();
}

TEST_F(VoltranedMail, TheSystemMailProgramAndItsAbsence)
{
    const QString script = profile.path(u"sendmail"_s);
    // The fake mail program writes its arguments one per line to args and its standard input to
    // input, then exits 0.
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + profile.path(u"args"_s).toUtf8()
        + "'\ncat > '" + profile.path(u"input"_s).toUtf8() + "'\nexit 0\n");
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The command keeps its own arguments, and the fake program records them in args.
    settings([&](Settings &s) { s.setText(settings::SendmailCommand, script + u" -t -oi"_s); });
    {
        Registry registry;
        JobStore store(registry);
        startupJob(store, u"Sys"_s, 6);
        // With bEmailSMTP false the job sends through SendmailCommand instead of SMTP.
        store.writeBoolean(u"Sys"_s, u"bEmailSMTP"_s, false);
        store.writeString(u"Sys"_s, u"sEmailSubject"_s, u"Hello"_s);
        store.writeString(u"Sys"_s, u"sEMailText"_s, u"Body text"_s);
        // A recipient in [SMTP:...] form in slot 1; the To header below holds only the bracketed
        // address.
        store.writeString(u"Sys"_s, u"sEmailRecip1"_s, u"[SMTP:a@example.org]"_s);
        startupJob(store, u"NoRecipient"_s, 6);
        // This job has no recipients at all, so its email is logged as failed.
        store.writeBoolean(u"NoRecipient"_s, u"bEmailSMTP"_s, false);
    }
    runDaemonUntil({u"Sys"_s, u"NoRecipient"_s});
    const QByteArray input = readFile(profile.path(u"input"_s));
    // The header as written to the program's input, matched exactly, spacing after To: included.
    EXPECT_TRUE(input.contains("To:       <a@example.org>\n")) << input.toStdString();
    EXPECT_TRUE(input.contains("Subject:  Hello\n"));
    EXPECT_TRUE(input.contains("\nBody text\n"));
    // No From header is written, as this test sets no sender address.
    EXPECT_FALSE(input.contains("From:"));
    QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"Email job: Sys (successful)"_s));
    EXPECT_TRUE(lines.contains(u"Email job: NoRecipient (failed)"_s));

    // Without the program: the mail error is caught and the run fails.
    settings([&](Settings &s) { s.setText(settings::SendmailCommand, profile.path(u"gone"_s)); });
    {
        Registry registry;
        JobStore store(registry);
        // Blanking the last end date makes ended() wait for the rerun rather than the first run's
        // end, since the command now names a path that does not exist.
        store.writeString(u"Sys"_s, u"sLastEndDate"_s, QString());
    }
    runDaemonUntil({u"Sys"_s});
    lines = logLines();
    // The log text for the missing program is matched exactly as the daemon writes it.
    EXPECT_TRUE(lines.contains(u"Debug, job: Sys email failed: MAPI services are not available on this system"_s))
        << lines.join(u'\n').toStdString();
    Registry registry;
    // The failed send is recorded as a failed start.
    EXPECT_FALSE(JobStore(registry).readBoolean(u"Sys"_s, u"bLastStartStatus"_s, true));
}

TEST_F(VoltranedMail, MsmtpAsTheSystemMailProgramDeliversIntoAnSmtpServer)
{
    // Skipped where msmtp is not at /usr/bin/msmtp.
    if (!QFile::exists(u"/usr/bin/msmtp"_s))
        GTEST_SKIP() << "msmtp is not installed";
    QDir().mkpath(profile.path(u"in"_s));
    Peer peer(u"smtp_server.py"_s, {profile.path(u"in"_s)});
    ASSERT_NE(peer.port(), 0);
    const QString config = profile.path(u"msmtprc"_s);
    // An empty msmtp configuration with owner-only permissions; every setting comes from the
    // command line instead.
    writeFile(config, "");
    QFile(config).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString text = profile.path(u"notes.txt"_s);
    writeFile(text, "one\ntwo\n");
    settings([&](Settings &s) {
        s.setText(settings::SendmailCommand, u"/usr/bin/msmtp --file="_s + config
            + u" --host=127.0.0.1 --port="_s + QString::number(peer.port())
            + u" --auth=off --tls=off --from=system@example.org -t"_s);
    });
    {
        Registry registry;
        JobStore store(registry);
        startupJob(store, u"ViaMsmtp"_s, 6);
        store.writeBoolean(u"ViaMsmtp"_s, u"bEmailSMTP"_s, false);
        store.writeString(u"ViaMsmtp"_s, u"sEmailSubject"_s, u"Through msmtp"_s);
        store.writeString(u"ViaMsmtp"_s, u"sEMailText"_s, u"Body text"_s);
        store.writeString(u"ViaMsmtp"_s, u"sEmailRecip0"_s, u"a@example.org"_s);
        store.writeString(u"ViaMsmtp"_s, u"sEmailRecip2"_s, u"[SMTP:b@example.org]"_s);
        store.writeString(u"ViaMsmtp"_s, u"sEmailFile0"_s, text);
    }
    runDaemonUntil({u"ViaMsmtp"_s});
    Registry registry;
    EXPECT_TRUE(JobStore(registry).readBoolean(u"ViaMsmtp"_s, u"bLastStartStatus"_s, false))
        << logLines().join(u'\n').toStdString();
    // The sender comes from --from, and both recipients arrive, b with its [SMTP:] wrapper
    // removed.
    EXPECT_EQ(readFile(profile.path(u"in/1.env"_s)), "system@example.org\na@example.org\nb@example.org\n");
    QProcess judge;
    judge.start(u"/usr/bin/python3"_s, {QStringLiteral(MAIL_TEST_DIR "/judge_mail.py"),
        profile.path(u"in/1.eml"_s), u"Body text"_s, text});
    ASSERT_TRUE(judge.waitForFinished(60000));
    EXPECT_EQ(judge.exitCode(), 0) << judge.readAllStandardOutput().toStdString();
}

// A server that accepts and never answers holds only its own job: a program due during the
// send starts on its second, and a quit ends the send at once, recorded as failed.
TEST_F(VoltranedMail, ASilentServerHoldsNothingButItsOwnJob)
{
    QTemporaryDir dir;
    // A peer that accepts the connection and never answers, run in its own temporary directory.
    FaultPeer peer(u"nogreeting"_s, dir);
    ASSERT_NE(peer.port(), 0);
    settings([&](Settings &s) {
        s.setText(settings::SMTPServer, peer.server());
        s.setText(settings::SMTPUserAddress, u"halvorn@example.org"_s);
        // Job-start logging is on for the check below that no line contains " late: ".
        s.setBoolean(settings::LogJobStarts, true);
    });
    {
        Registry registry;
        JobStore store(registry);
        startupJob(store, u"Mail"_s, 6);
        store.writeString(u"Mail"_s, u"sEmailRecip0"_s, u"a@example.org"_s);
        // The program is due six seconds ahead, while the mail job is waiting on the silent
        // server.
        programDueIn(store, u"Prog"_s, 6);
    }
    QProcess daemon;
    daemon.start(QStringLiteral(VOLTRANED), {});
    ASSERT_TRUE(daemon.waitForStarted());
    // Up to 40 seconds for the program to end, though the mail send never gets any further.
    EXPECT_TRUE(waitFor([] { return ended(u"Prog"_s); }, 40000));
    EXPECT_FALSE(ended(u"Mail"_s));
    // The quit ends the pending send, which the log then records as cancelled and the store as a
    // failed end.
    daemon.terminate();
    EXPECT_TRUE(daemon.waitForFinished(10000));
    const QStringList lines = logLines();
    const std::string all = lines.join(u'\n').toStdString();
    // Logged with the recipient and the cancellation reason from the interrupted send.
    EXPECT_TRUE(lines.contains(u"Email job: Mail not sent to a@example.org: Operation has been canceled"_s)) << all;
    // No " late: " line means the program started on its due second despite the hanging send.
    EXPECT_TRUE(lines.filter(u" late: "_s).isEmpty()) << all;
    Registry registry;
    JobStore store(registry);
    // After the quit the mail job has its end recorded, with a false status.
    EXPECT_TRUE(ended(u"Mail"_s));
    EXPECT_FALSE(store.readBoolean(u"Mail"_s, u"bLastStartStatus"_s, true));
}

// A server that answers every command after a delay: the three-recipient send takes its
// time while a program due meanwhile runs, and the mail is then recorded as sent.
TEST_F(VoltranedMail, AServerThatAnswersSlowlyHoldsNothingButItsOwnJob)
{
    QTemporaryDir dir;
    // slow:1 selects a peer that answers each command after a delay.
    FaultPeer peer(u"slow:1"_s, dir);
    ASSERT_NE(peer.port(), 0);
    settings([&](Settings &s) {
        s.setText(settings::SMTPServer, peer.server());
        s.setText(settings::SMTPUserAddress, u"halvorn@example.org"_s);
    });
    {
        Registry registry;
        JobStore store(registry);
        startupJob(store, u"Mail"_s, 6);
        for (int i = 0; i < 3; ++i)
            store.writeString(u"Mail"_s, u"sEmailRecip%1"_s.arg(i), u"r%1@example.org"_s.arg(i));
        // Due four seconds ahead, during the slow three-recipient send.
        programDueIn(store, u"Prog"_s, 4);
    }
    // Both jobs must end, and the program's due time falls inside the slow send.
    runDaemonUntil({u"Prog"_s, u"Mail"_s});
    Registry registry;
    JobStore store(registry);
    EXPECT_TRUE(store.readBoolean(u"Mail"_s, u"bLastStartStatus"_s, false)) << logLines().join(u'\n').toStdString();
    // The program ended while the mail was still on its way.
    EXPECT_LT(store.readString(u"Prog"_s, u"sLastEndTime"_s), store.readString(u"Mail"_s, u"sLastEndTime"_s));
    // The peer saw one RCPT TO command for each recipient.
    EXPECT_EQ(peer.record().count("RCPT TO:"), 3);
}

// What a peer received when the settings hold an unknown security value, a server answers
// DATA with 250, an address is not ASCII or a subject is too long for one line.
TEST_F(VoltranedMail, WhatThePeerGetsFromBadSettingsAndOutOfStepServers)
{
    // mode picks the peer's behaviour, security is written to SMTPSecurity, sent is the expected
    // bLastStartStatus, and reason, when set, is the expected log text after the recipient.
    struct Case
    {
        const char *mode;
        int security;
        QString recipient;
        QString subject;
        bool sent;
        const char *reason;
    };
    const Case cases[] = {
        {"authplain", 3, u"a@example.org"_s, u"s"_s, false, "Unknown SMTP security value 3: "},
        {"authplain", -1, u"a@example.org"_s, u"s"_s, false, "Unknown SMTP security value -1: "},
        {"data250", 0, u"a@example.org"_s, u"s"_s, false, "The server did not accept the message text: 250 OK"},
        {"ok", 0, u"j\u00f6rg@example.org"_s, u"s"_s, false, "The address \"j\u00f6rg@example.org\" is not plain ASCII"},
        {"ok", 0, u"a@example.org"_s, u"long words "_s.repeated(110), true, nullptr},
    };
    // Each case gets its own peer and temporary directory, and rewrites the settings and the job
    // before a fresh daemon run.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        FaultPeer peer(QString::fromLatin1(c.mode), dir);
        ASSERT_NE(peer.port(), 0);
        settings([&](Settings &s) {
            s.setText(settings::SMTPServer, peer.server());
            s.setText(settings::SMTPUserAddress, u"halvorn@example.org"_s);
            s.setInteger(settings::SMTPSecurity, c.security);
            // A sign-in user is set only for nonzero security values, yet none of the cases may
            // reach AUTH, as checked below.
            s.setText(settings::SMTPAuthUser, c.security ? u"me"_s : QString());
            s.setText(settings::SMTPAuthPassword, u"s3cret"_s);
        });
        {
            Registry registry;
            JobStore store(registry);
            startupJob(store, u"Mail"_s, 6);
            store.writeString(u"Mail"_s, u"sEmailRecip0"_s, c.recipient);
            store.writeString(u"Mail"_s, u"sEmailSubject"_s, c.subject);
            // Cleared so runDaemonUntil waits for this case's run, not the previous case's end.
            store.writeString(u"Mail"_s, u"sLastEndDate"_s, QString());
        }
        runDaemonUntil({u"Mail"_s});
        Registry registry;
        // The default is the opposite of the expected value, so a missing status fails the check.
        EXPECT_EQ(JobStore(registry).readBoolean(u"Mail"_s, u"bLastStartStatus"_s, !c.sent), c.sent);
        const QByteArray record = peer.record();
        EXPECT_FALSE(record.contains("AUTH"));
        // The message text, with its Subject header, reaches the peer only in the case that sends.
        EXPECT_EQ(record.contains("Subject:"), c.sent);
        // The long subject is "long words " repeated 110 times, 1210 characters, so it can keep
        // every line at 999 characters or fewer only if it is folded.
        for (const QByteArray &line : record.split('\n'))
            EXPECT_LE(line.size(), 999);
        if (c.reason) {
            const QString line = u"Email job: Mail not sent to "_s + c.recipient + u": "_s + QString::fromUtf8(c.reason);
            EXPECT_FALSE(logLines().filter(line).isEmpty()) << logLines().join(u'\n').toStdString();
        }
    }
}

} // namespace
