// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "mail/temail.h"

#include "mail/smtp.h"
#include "platform/commandline.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Recipients, counted over all three lists together, and attachments are capped separately. Going
// over either cap returns an error code before the mail program is started.
constexpr qsizetype maxEntries = 100000;
// The message goes to the program in batches of about this size, and waits while more
// than the backlog is unread.
constexpr qsizetype kBatchBytes = 64 * 1024;
// push keeps waiting while more than this many bytes are still unwritten in the process's buffer.
constexpr qint64 kBacklogBytes = 512 * 1024;

// The first word of the command names the program. A name that holds a slash is used as given; any
// other name is looked up on PATH. An empty or unsplittable command gives an empty path.
QString programPath(const QString &command)
{
    const auto words = CommandLine::split(command);
    if (!words || words->isEmpty())
        return {};
    const QString program = words->first();
    if (program.contains(u'/'))
        return program;
    return QStandardPaths::findExecutable(program);
}

} // namespace

QString TEmail::plainAddress(const QString &entry)
{
    QString address = entry.trimmed();
    const qsizetype open = address.indexOf(u'[');
    const qsizetype close = address.indexOf(u']');
    if (open < 0 || close < 0)
        return address;
    address.remove(close, 1);
    address.remove(open, 1);
    if (address.startsWith(QStringLiteral("SMTP:"), Qt::CaseInsensitive))
        address.remove(0, 5);
    return address.trimmed();
}

// True only when the command's program resolves to a regular, executable file.
bool TEmail::MAPIavail() const
{
    const QString path = programPath(SendmailCommand);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

void TEmail::CheckMAPI() const
{
    if (!MAPIavail())
        throw EMAPIunavailable();
}

int TEmail::Logon()
{
    CheckMAPI();
    return 0;
}

void TEmail::Logoff() { CheckMAPI(); }

// Records the reason in m_lastError and returns the code, so that each error path is a single
// return.
int TEmail::fail(int code, const QString &why)
{
    m_lastError = why;
    return code;
}

int TEmail::SendMail()
{
    // Both are reset so that nothing from an earlier call is reported for this one.
    m_lastError.clear();
    m_composeOpened = false;
    CheckMAPI();
    if (Recipient.size() + CC.size() + Bcc.size() > maxEntries)
        return fail(TooManyRecipients, QStringLiteral("too many recipients"));
    if (Attachment.size() > maxEntries)
        return fail(TooManyFiles, QStringLiteral("too many attachments"));

    QStringList to;
    // Main and copy recipients alike end up in To:. Blank entries are dropped.
    for (const QString &entry : Recipient + CC)
        if (!entry.trimmed().isEmpty())
            to << plainAddress(entry);
    QStringList bcc;
    for (const QString &entry : Bcc)
        if (!entry.trimmed().isEmpty())
            bcc << plainAddress(entry);

    // Before anything is started, as the mail system would refuse it.
    for (const QString &path : Attachment) {
        // Every attachment is checked before the program starts, so a missing file leaves no
        // half-written message behind.
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable())
            return fail(AttachmentNotFound, QStringLiteral("attachment not found: ") + path);
    }

    // With no recipient at all, the desktop's compose window is opened instead.
    if (to.isEmpty() && bcc.isEmpty())
        return openComposeWindow();

    // TSMTP only formats the message here. checkAddresses throws EMailError for a bad address, and
    // that exception leaves SendMail, because it is raised outside the try below.
    TSMTP message;
    message.Recipient = to.first();
    message.CC = to.mid(1);
    message.BCC = bcc;
    message.Subject = Subject;
    message.Body = QStringList{Text};
    message.Attachments = Attachment;
    message.ReturnReceipt = false;
    message.checkAddresses();

    // CheckMAPI has already proved that the command splits into at least one word, so words can be
    // dereferenced here.
    auto words = CommandLine::split(SendmailCommand);
    QProcess process;
    process.setProgram(words->takeFirst());
    process.setArguments(*words);
    // stderr is merged with stdout so that the program's complaints appear in the output quoted on
    // failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(10000))
        return fail(LoginFailure, QStringLiteral("the mail program could not be started: ")
            + process.errorString());
    auto stop = [&process] {
        process.kill();
        process.waitForFinished(5000);
    };
    auto canceled = [this] { return Cancel && Cancel->isCanceled(); };
    // This deadline bounds the whole send, covering both writing and waiting, at SendLimit
    // seconds.
    const QDeadlineTimer whole(qint64(SendLimit) * 1000);

    // The message goes into the program's input as it is encoded, a batch at a time, so
    // that no attachment is held whole. The time-out counts from the last progress.
    QByteArray batch;
    // Writes the batch, then waits in 200 ms steps while the backlog stays above kBacklogBytes.
    // The quiet timer restarts whenever the backlog shrinks. With TimeOut at 60, a program that
    // takes nothing for 60 seconds gives an EMailError.
    auto push = [&] {
        process.write(batch);
        batch.clear();
        QDeadlineTimer quiet(qint64(TimeOut) * 1000);
        while (process.bytesToWrite() > kBacklogBytes) {
            const qint64 before = process.bytesToWrite();
            process.waitForBytesWritten(200);
            if (process.bytesToWrite() < before)
                quiet.setRemainingTime(qint64(TimeOut) * 1000);
            if (canceled())
                throw ECanceledError();
            if (process.state() == QProcess::NotRunning)
                throw EMailError(QStringLiteral("the mail program ended before it had the whole message"));
            if (quiet.hasExpired())
                throw EMailError(QStringLiteral("the mail program took nothing for %1 seconds").arg(TimeOut));
            if (whole.hasExpired())
                throw ETimedOutError();
        }
    };
    // The system supplies the sender; every main and copy recipient goes into To:, the
    // blind copies into Bcc: (which the program removes).
    bool inHeader = true;
    QByteArray field;   // the name of the header field in hand
    QByteArray pending; // its last line, which may still get a comma
    // Writes out the held-back last line of the current field. Because the To: line carries one
    // mailbox and the CC lines continue it, that line gets a comma when more addresses follow.
    auto endField = [&] {
        if (field == "To:" && to.size() > 1)
            pending += ',';
        if (!pending.isNull())
            batch += pending + '\n';
        pending = QByteArray();
    };
    // Header lines pass through one at a time. From: and its folded continuation lines are
    // dropped, and the empty line that ends the header is where Bcc: is inserted.
    auto sink = [&](QByteArrayView view) {
        if (!inHeader) {
            batch += view;
            batch += '\n';
        } else if (view.isEmpty()) {
            endField();
            inHeader = false;
            if (!bcc.isEmpty())
                batch += "Bcc: " + bcc.join(QStringLiteral(", ")).toUtf8() + '\n';
            batch += '\n';
        } else if (view.startsWith(' ') || view.startsWith('\t')) {
            if (field != "From:") {
                if (!pending.isNull())
                    batch += pending + '\n';
                pending = view.toByteArray();
            }
        } else {
            endField();
            QByteArray line = view.toByteArray();
            field = line.left(line.indexOf(':') + 1);
            // The copy recipients continue the To: line.
            if (field == "CC:")
                line = QByteArray(10, ' ') + line.mid(10);
            if (field != "From:")
                pending = line;
        }
        if (batch.size() >= kBatchBytes)
            push();
    };
    // Any failure while streaming kills the program and becomes a Failure code with the
    // exception's message.
    try {
        message.streamMessage(sink);
        push();
    } catch (const ECanceledError &e) {
        stop();
        return fail(Failure, e.message());
    } catch (const std::exception &e) {
        stop();
        return fail(Failure, QString::fromUtf8(e.what()));
    }
    // Closing the input tells the program that the message is complete.
    process.closeWriteChannel();

    // The wait is the smaller of TimeOut and what remains of the whole limit, and never negative.
    // For example, with SendLimit 300, 280 seconds used and TimeOut 60, it is 20 seconds.
    QDeadlineTimer deadline(std::min(qint64(TimeOut) * 1000, std::max<qint64>(whole.remainingTime(), 0)));
    bool timedOut = false;
    // timedOut is set inside the condition, so it stays false when the loop ends because the
    // program exited or the send was canceled.
    while (process.state() != QProcess::NotRunning && !canceled() && !(timedOut = deadline.hasExpired()))
        process.waitForFinished(200);
    if (process.state() != QProcess::NotRunning) {
        stop();
        if (!timedOut)
            return fail(Failure, QStringLiteral("Operation has been canceled"));
        return fail(Failure, whole.hasExpired() ? ETimedOutError().message()
            : QStringLiteral("the mail program did not end within %1 seconds").arg(TimeOut));
    }
    // The output is capped at 500 characters for the error message.
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed().left(500);
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(Failure, QStringLiteral("the mail program crashed"));
    if (process.exitCode() != 0)
        return fail(Failure, QStringLiteral("the mail program ended with status %1%2")
            .arg(process.exitCode()).arg(output.isEmpty() ? QString() : QStringLiteral(": ") + output));
    // As by SMTP: the notice went in place of the attachments, and that is no success.
    if (!message.encodingError().isEmpty())
        return fail(Failure, QStringLiteral("The message was sent without its attachments: ")
            + message.encodingError());
    return 0;
}

// The return value is UserAbort even when xdg-email started. m_composeOpened is what tells that
// case apart from a failure to start it.
int TEmail::openComposeWindow()
{
    if (!AllowComposeWindow)
        return fail(Failure, QStringLiteral("no recipient, and no desktop to open a compose window on"));
    QStringList arguments;
    if (!Subject.isEmpty())
        arguments << QStringLiteral("--subject") << Subject;
    if (!Text.isEmpty())
        arguments << QStringLiteral("--body") << Text;
    for (const QString &path : Attachment)
        arguments << QStringLiteral("--attach") << path;
    if (!QProcess::startDetached(QStringLiteral("xdg-email"), arguments))
        return fail(LoginFailure, QStringLiteral("no recipient, and xdg-email could not be started"));
    m_composeOpened = true;
    // Nobody knows whether the user sends it.
    return fail(UserAbort, QStringLiteral("no recipient: the desktop's compose window was opened, "
        "whether the mail is sent is not known"));
}
