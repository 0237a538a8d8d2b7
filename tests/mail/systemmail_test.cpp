// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "mail/temail.h"

#include "judge.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QCoreApplication>

#include <thread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A stand-in for sendmail: records its arguments and its input, then exits with `status`
// (after `sleep` seconds).
class FakeMailProgram
{
public:
    // The script writes its arguments one per line to "args" and its input to "input", sleeps if
    // asked, prints "refused by policy" and exits with status. The owner's execute bit makes it
    // runnable.
    explicit FakeMailProgram(int status = 0, int sleep = 0)
    {
        m_path = m_dir.filePath(u"sendmail"_s);
        QFile script(m_path);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_dir.filePath(u"args"_s).toUtf8()
            + "'\ncat > '" + m_dir.filePath(u"input"_s).toUtf8() + "'\n"
            + (sleep ? "sleep " + QByteArray::number(sleep) + "\n" : QByteArray())
            + "echo 'refused by policy'\nexit " + QByteArray::number(status) + "\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    // The test runner expects this string to be split into the program path and the two flags.
    QString command() const { return m_path + u" -t -oi"_s; }
    // A file that does not exist reads as empty, which lets the tests show that the program never
    // ran.
    QByteArray read(const QString &name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Keeps everything up to and including the newline before the first blank line, where the header
// ends in the LF-separated input. With no blank line, indexOf returns -1 and the result is empty.
QByteArray header(const QByteArray &message)
{
    return message.left(message.indexOf("\n\n") + 1);
}

TEST(SystemMail, TheProgramGetsTheWholeMessageWithEveryRecipientInToAndNoFrom)
{
    FakeMailProgram program;
    const QString longText = QString(600, u'x') + u"\n.\nend"_s;
    const QString bin = program.path(u"data.bin"_s);
    QFile f(bin);
    f.open(QIODevice::WriteOnly);
    QByteArray bytes;
    // Since 7 and 256 have no common factor, any 256 consecutive values of i*7 cover every byte
    // value once, so the 3000 bytes hold every byte from 0 to 255.
    for (int i = 0; i < 3000; ++i)
        bytes += char(i * 7);
    f.write(bytes);
    f.close();

    TEmail mail;
    mail.SendmailCommand = program.command();
    EXPECT_TRUE(mail.MAPIavail());
    // The bracketed SMTP entry loses its wrapper and the empty entry is skipped. The 301-character
    // local part stays whole on its own continuation line.
    mail.Recipient = {u"[SMTP:a@example.org]"_s, u""_s, u"b@example.org"_s,
        u"c" + QString(300, u'c') + u"@example.org"_s};
    mail.Subject = QString(300, u's');
    mail.Text = longText;
    mail.Attachment = {bin};
    EXPECT_EQ(mail.SendMail(), 0) << mail.lastError().toStdString();

    EXPECT_EQ(program.read(u"args"_s), "-t\n-oi\n");
    const QByteArray message = program.read(u"input"_s);
    const QByteArray head = header(message);
    // With -t the program takes the recipients from the header and supplies the sender itself, so
    // no From line is written and every recipient goes in To.
    EXPECT_FALSE(head.contains("From:"));
    EXPECT_TRUE(head.contains("To:       <a@example.org>,\n          <b@example.org>,\n          <c"));
    EXPECT_TRUE(head.contains(QByteArray(QByteArray(300, 'c') + "@example.org>")));
    EXPECT_FALSE(head.contains("CC:"));
    EXPECT_TRUE(head.contains(QByteArray("Subject:  " + QByteArray(300, 's'))));

    QFile saved(program.path(u"message.eml"_s));
    saved.open(QIODevice::WriteOnly);
    saved.write(message);
    saved.close();
    int status = -1;
    // The saved message, the text and the attachment path go to the judge script, and exit status
    // 0 is its pass.
    const QByteArray verdict = runJudge(u"/usr/bin/python3"_s,
        {QStringLiteral(MAIL_TEST_DIR "/judge_mail.py"), saved.fileName(), longText, bin}, {}, &status);
    EXPECT_EQ(status, 0) << verdict.toStdString();
}

TEST(SystemMail, ResultCodesKeepTheirMeaning)
{
    {
        FakeMailProgram program(75);
        TEmail mail;
        mail.SendmailCommand = program.command();
        mail.Recipient = {u"a@example.org"_s};
        // Exit status 75 becomes Failure, and the error text quotes both the status and what the
        // program printed.
        EXPECT_EQ(mail.SendMail(), TEmail::Failure);
        EXPECT_TRUE(mail.lastError().contains(u"status 75: refused by policy"_s)) << mail.lastError().toStdString();
    }
    {
        // A missing attachment is found before the program runs.
        FakeMailProgram program;
        TEmail mail;
        mail.SendmailCommand = program.command();
        mail.Recipient = {u"a@example.org"_s};
        mail.Attachment = {program.path(u"missing.txt"_s)};
        EXPECT_EQ(mail.SendMail(), TEmail::AttachmentNotFound);
        EXPECT_TRUE(program.read(u"args"_s).isEmpty());
    }
    {
        // No recipient and no desktop: failure at once, nothing run.
        FakeMailProgram program;
        TEmail mail;
        mail.SendmailCommand = program.command();
        EXPECT_EQ(mail.SendMail(), TEmail::Failure);
        // With no recipient and no compose window allowed, nothing is opened.
        EXPECT_FALSE(mail.composeWindowOpened());
        EXPECT_TRUE(program.read(u"args"_s).isEmpty());
    }
    {
        // An address that would break the header is refused before the program runs.
        FakeMailProgram program;
        TEmail mail;
        mail.SendmailCommand = program.command();
        mail.Recipient = {u"a@example.org\nBcc: evil@example.org"_s};
        // A header-breaking address is thrown as EMailError rather than returned as a result code.
        EXPECT_THROW(mail.SendMail(), EMailError);
        EXPECT_TRUE(program.read(u"args"_s).isEmpty());
    }
}

TEST(SystemMail, WithoutTheProgramMailIsUnavailable)
{
    TEmail mail;
    // The cases are a missing path, a name not on PATH, a file that is not executable, and an
    // empty command.
    for (const QString &command : {u"/nonexistent/sendmail -t"_s, u"no-such-mailer-here"_s, u"/etc/passwd"_s, u""_s}) {
        mail.SendmailCommand = command;
        EXPECT_FALSE(mail.MAPIavail()) << command.toStdString();
        // A recipient is set so that the unavailable program, not a missing address, is what stops
        // the send.
        mail.Recipient = {u"a@example.org"_s};
        try {
            mail.SendMail();
            ADD_FAILURE() << "no exception";
        } catch (const EMAPIunavailable &e) {
            EXPECT_EQ(e.message(), u"MAPI services are not available on this system"_s);
        }
    }
}

TEST(SystemMail, AProgramThatHangsIsKilledAfterTheTimeOut)
{
    FakeMailProgram program(0, 30);
    TEmail mail;
    mail.SendmailCommand = program.command();
    // The script sleeps 30, far beyond the time-out of 1, and the 20000 ms bound shows that it was
    // killed rather than waited for.
    mail.TimeOut = 1;
    mail.Recipient = {u"a@example.org"_s};
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(mail.SendMail(), TEmail::Failure);
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(mail.lastError().contains(u"did not end within 1 seconds"_s));
}

TEST(SystemMail, BracketedEntriesLoseTheirBracketsAndTheSmtpType)
{
    // The SMTP prefix is matched in either case, and a plain bracketed address loses only its
    // brackets.
    EXPECT_EQ(TEmail::plainAddress(u"[SMTP:joe@example.org]"_s), u"joe@example.org"_s);
    EXPECT_EQ(TEmail::plainAddress(u"[smtp:joe@example.org]"_s), u"joe@example.org"_s);
    EXPECT_EQ(TEmail::plainAddress(u"joe@example.org"_s), u"joe@example.org"_s);
    EXPECT_EQ(TEmail::plainAddress(u"[joe@example.org]"_s), u"joe@example.org"_s);
}

TEST(SystemMail, WithoutARecipientTheDesktopComposeWindowOpensAndNothingCountsAsSent)
{
    FakeMailProgram program;
    // A stand-in xdg-email first on the PATH records what it was asked to open.
    QFile script(program.path(u"xdg-email"_s));
    script.open(QIODevice::WriteOnly);
    // The stub writes to a .tmp file and then renames it, so the poll below never reads a
    // half-written file.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + program.path(u"compose"_s).toUtf8() + ".tmp'\n"
        "mv '" + program.path(u"compose"_s).toUtf8() + ".tmp' '" + program.path(u"compose"_s).toUtf8() + "'\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The temporary directory goes first on PATH, so the stub is found before any real xdg-email.
    qputenv("PATH", program.path(QString()).toUtf8() + ":" + path);

    TEmail mail;
    mail.SendmailCommand = program.command();
    mail.AllowComposeWindow = true;
    mail.Subject = u"Weekly"_s;
    mail.Text = u"See attached"_s;
    mail.Attachment = {program.path(u"sendmail"_s)};
    // Opening the compose window counts as UserAbort, because the user may still drop the message.
    EXPECT_EQ(mail.SendMail(), TEmail::UserAbort);
    // PATH is restored at once so that later tests find the real programs.
    qputenv("PATH", path);
    EXPECT_TRUE(mail.composeWindowOpened());
    EXPECT_TRUE(mail.lastError().contains(u"compose window was opened"_s));
    QElapsedTimer timer;
    timer.start();
    // The stub runs on its own, so its output is polled for up to 10 s.
    while (!QFile::exists(program.path(u"compose"_s)) && timer.elapsed() < 10000)
        QThread::msleep(20);
    // Subject, body and each attachment are passed as separate flag and value arguments.
    EXPECT_EQ(program.read(u"compose"_s), "--subject\nWeekly\n--body\nSee attached\n--attach\n"
        + program.path(u"sendmail"_s).toUtf8() + "\n");
    EXPECT_TRUE(program.read(u"args"_s).isEmpty());
}

// A cancel from another thread (the scheduler quitting) ends the send at once.
TEST(SystemMail, ACancelWhileTheProgramRunsIsNoSuccess)
{
    FakeMailProgram program(0, 30);
    TEmail mail;
    MailCancel cancel;
    mail.Cancel = &cancel;
    mail.SendmailCommand = program.command();
    mail.Recipient = {u"a@example.org"_s};
    // The other thread cancels after 300 ms, long before the script's 30 s sleep ends.
    std::thread quit([&cancel] {
        QThread::msleep(300);
        cancel.cancel();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(mail.SendMail(), TEmail::Failure);
    // Joined before the checks, so the thread is finished before cancel goes out of scope.
    quit.join();
    EXPECT_EQ(mail.lastError(), u"Operation has been canceled"_s);
    EXPECT_LT(timer.elapsed(), 20000);
}

// However the program paces itself, a whole send has its limit.
TEST(SystemMail, AWholeSendIsBounded)
{
    FakeMailProgram program(0, 30);
    TEmail mail;
    mail.SendmailCommand = program.command();
    mail.Recipient = {u"a@example.org"_s};
    // Only the whole-send limit is set here, and it ends the send with the general time-out text.
    mail.SendLimit = 1;
    EXPECT_EQ(mail.SendMail(), TEmail::Failure);
    EXPECT_EQ(mail.lastError(), u"Operation timed out"_s);
}

// An attachment that cannot be encoded: the program gets the notice in its place, and the
// send fails with the reason, as by SMTP.
TEST(SystemMail, AnAttachmentThatCannotBeEncodedFailsTheSend)
{
    FakeMailProgram program;
    TEmail mail;
    mail.SendmailCommand = program.command();
    mail.Recipient = {u"a@example.org"_s};
    mail.Text = u"see attached"_s;
    // Readable by its mode, but no read at its start succeeds.
    mail.Attachment = {u"/proc/self/mem"_s};
    // The send still runs but reports Failure, and lastError names the file followed by the
    // reason.
    EXPECT_EQ(mail.SendMail(), TEmail::Failure);
    EXPECT_TRUE(mail.lastError().startsWith(u"The message was sent without its attachments: /proc/self/mem: "_s))
        << mail.lastError().toStdString();
    // The program received the encoding-failure notice in the attachment's place.
    EXPECT_TRUE(program.read(u"input"_s).contains("could not be sent due to error during encoding"));
}

} // namespace
