// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "mail/mailerror.h"
#include "mail/smtp.h"
#include "mail/smtpprofile.h"
#include "peer.h"

#include <QTcpServer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every line, the last one included, ends with CRLF, which is how the peer's record of received
// bytes ends.
QByteArray crlf(const QByteArrayList &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

TEST(SmtpDialogue, ExactOnTheWireWithDotStuffingAndSplitLines)
{
    QTemporaryDir dir;
    FaultPeer peer(QStringLiteral("ok"), dir);
    TSMTP smtp;
    smtp.Server = peer.server();
    smtp.StandardHeaders = false;
    // The HELO name is the domain of the sender's address, example.org here.
    smtp.From = QStringLiteral("me@example.org|Me");
    smtp.Recipient = QStringLiteral("you@example.com|You There");
    smtp.CC = QStringList{QStringLiteral("c1@x.org"), QStringLiteral("c2@x.org|Two")};
    smtp.BCC = QStringList{QStringLiteral("b@x.org")};
    smtp.Subject = QStringLiteral("Report");
    // Body lines holding LF, CRLF or a bare CR are split into separate wire lines. Any line
    // starting with '.' gets a second dot, so ".dot" becomes "..dot" and a lone "." becomes "..",
    // and neither the dot nor the embedded QUIT can end the data early.
    smtp.Body = QStringList{QStringLiteral("first"), QStringLiteral(".dot"),
                            QStringLiteral("multi\nline\r\n.\r\nQUIT\rlast")};
    QString shown;
    // The handler collects every shown text; after a good send it must equal exactly the success
    // text.
    smtp.OnMessage = [&](const QString &text) { shown += text; };
    smtp.Send();
    EXPECT_EQ(shown, QString::fromLatin1(TSMTP::SuccessText));
    // RCPT goes to the recipient, then to each CC in order, then to each BCC. The BCC address
    // never appears in the headers, and the data ends with "." followed by QUIT.
    EXPECT_EQ(peer.record(), crlf({"HELO example.org", "MAIL FROM:<me@example.org>",
                                   "RCPT TO:<you@example.com>", "RCPT TO:<c1@x.org>",
                                   "RCPT TO:<c2@x.org>", "RCPT TO:<b@x.org>", "DATA",
                                   "From:     Me<me@example.org>",
                                   "To:       You There<you@example.com>",
                                   "CC:       <c1@x.org>,", "          Two<c2@x.org>",
                                   "Subject:  Report", "Mime-Version: 1.0",
                                   "Content-Type: text/plain; charset=\"us-ascii\"",
                                   "Content-Transfer-Encoding: 7bit", "", "first", "..dot",
                                   "multi", "line", "..", "QUIT", "last", ".", "QUIT"}));
}

// A sender with no '@' leaves no domain to use, so HELO must fall back to a non-empty host name.
// Standard headers are on by default here, so Date and Message-ID are sent.
TEST(SmtpDialogue, ASenderWithoutDomainMakesHeloNameTheHost)
{
    QTemporaryDir dir;
    FaultPeer peer(QStringLiteral("ok"), dir);
    TSMTP smtp;
    smtp.Server = peer.server();
    smtp.From = QStringLiteral("me");
    smtp.Recipient = QStringLiteral("you@example.com");
    smtp.Send();
    const QByteArray record = peer.record();
    EXPECT_TRUE(record.contains("\r\nMAIL FROM:<me>\r\n"));
    EXPECT_FALSE(record.startsWith("HELO \r\n"));
    EXPECT_TRUE(record.startsWith("HELO "));
    EXPECT_TRUE(record.contains("\r\nRCPT TO:<you@example.com>\r\nDATA\r\n"));
    EXPECT_TRUE(record.contains("\r\nDate: "));
    EXPECT_TRUE(record.contains("\r\nMessage-ID: <"));
}

// One scripted server behaviour: mode selects how the peer acts, and result is the outcome Send
// must reach.
struct FaultCase
{
    const char *mode;
    enum Result { Sent, MailError, SocketError, TimedOut } result;
    const char *message; // the start of the exception's text
};

class SmtpFaults : public ::testing::TestWithParam<FaultCase>
{
};

// A generous time-out: every failure below except the silent peer must come from the
// socket or the reply, never from the clock.
TEST_P(SmtpFaults, EndAsTheyShould)
{
    // Each case builds its own peer and client, so no state passes between cases.
    const FaultCase c = GetParam();
    QTemporaryDir dir;
    FaultPeer peer(QString::fromLatin1(c.mode), dir);
    TSMTP smtp;
    smtp.Server = peer.server();
    // Only the silent peer gets the short time-out, so it fails fast while the others have ample
    // time.
    smtp.TimeOut = c.result == FaultCase::TimedOut ? 2 : 50;
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    smtp.CC = QStringList{QStringLiteral("b@example.org")};
    smtp.NoMessage = true;
    FaultCase::Result result = FaultCase::Sent;
    QString message;
    // The two specific exception types are caught before EMailError. If they derive from it, the
    // reverse order would file every failure as MailError.
    try {
        smtp.Send();
    } catch (const ETimedOutError &e) {
        result = FaultCase::TimedOut;
        message = e.message();
    } catch (const ESocketError &e) {
        result = FaultCase::SocketError;
        message = e.message();
    } catch (const EMailError &e) {
        result = FaultCase::MailError;
        message = e.message();
    }
    EXPECT_EQ(result, c.result) << message.toStdString();
    const QString expected = QString::fromLatin1(c.message);
    // Only the start of the text is compared. An empty expected text matches anything, including
    // the empty message of a send that succeeded.
    EXPECT_EQ(message.left(expected.size()), expected);
}

// The mode string also names each instance, so it must stay a plain identifier.
INSTANTIATE_TEST_SUITE_P(
    Peers, SmtpFaults,
    ::testing::Values(FaultCase{"ok", FaultCase::Sent, ""},
                      FaultCase{"pieces", FaultCase::Sent, ""},
                      FaultCase{"notext", FaultCase::Sent, ""},
                      FaultCase{"longreply", FaultCase::Sent, ""},
                      FaultCase{"quitclose", FaultCase::Sent, ""},
                      FaultCase{"nogreeting", FaultCase::TimedOut, "Operation timed out"},
                      FaultCase{"hugereply", FaultCase::MailError, "The server's reply is too long"},
                      FaultCase{"closehelo", FaultCase::SocketError, "Connection closed by the server"},
                      FaultCase{"reject", FaultCase::MailError, " No such user here"}),
    [](const auto &info) { return std::string(info.param.mode); });

TEST(SmtpTransport, RefusedConnectionFailsAtOnceWithItsSocketError)
{
    QTcpServer probe;
    // Listening and then closing yields a local port that nothing listens on.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close(); // nobody listens there now
    TSMTP smtp;
    smtp.Server = QStringLiteral("127.0.0.1:") + QString::number(port);
    smtp.TimeOut = 50;
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    try {
        smtp.Send();
        // Reached only if Send returns normally.
        FAIL() << "sent";
    } catch (const ESocketError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Connection refused"));
    }
}

TEST(SmtpTransport, ServerValueAndErrorTexts)
{
    using P = std::pair<QString, quint16>;
    // A trailing ":port" is split off, and a bracketed IPv6 host may carry one. A bare IPv6
    // address is left whole with port 0, since its colons are not a port separator.
    EXPECT_EQ(TMailBase::splitServer(QStringLiteral("mail.example.org")), P(QStringLiteral("mail.example.org"), 0));
    EXPECT_EQ(TMailBase::splitServer(QStringLiteral("mail.example.org:2525")), P(QStringLiteral("mail.example.org"), 2525));
    EXPECT_EQ(TMailBase::splitServer(QStringLiteral("[::1]:587")), P(QStringLiteral("::1"), 587));
    EXPECT_EQ(TMailBase::splitServer(QStringLiteral("::1")), P(QStringLiteral("::1"), 0));
    // Code 0 gives no text, 10061 a known text, and an unknown code a generic text with its
    // number.
    EXPECT_EQ(TMailBase::WinsockErrorText(0), QString());
    EXPECT_EQ(TMailBase::WinsockErrorText(10061), QStringLiteral("Connection refused"));
    EXPECT_EQ(TMailBase::WinsockErrorText(10999), QStringLiteral("Winsock Error No. 10999"));
}

TEST(SmtpTransport, PortFromTheServiceElseTheDefault)
{
    TSMTP smtp;
    smtp.Server = QStringLiteral("127.0.0.1");
    smtp.DefaultPort = 80;
    // With the default service, the port comes from the system's "smtp" entry rather than from
    // DefaultPort.
    smtp.Connect();
    EXPECT_EQ(smtp.Port, 25); // "smtp" from the services database
    smtp.Service = QStringLiteral("no-such-service-here");
    // The qualified call runs only the base class's Connect. An unknown service there falls back
    // to DefaultPort.
    smtp.TMailBase::Connect();
    EXPECT_EQ(smtp.Port, 80);
    // With STARTTLS, TSMTP's own Connect chooses 587.
    smtp.SecurityMode = TSMTP::SecurityStartTls;
    smtp.Connect();
    EXPECT_EQ(smtp.Port, 587);
    // A port written in Server takes precedence over both.
    smtp.Server = QStringLiteral("127.0.0.1:2525");
    smtp.Connect();
    EXPECT_EQ(smtp.Port, 2525);
    smtp.Service.clear();
    smtp.Server = QStringLiteral("127.0.0.1");
    // With no service and no port in Server, the base Connect throws even though DefaultPort is
    // still 80.
    EXPECT_THROW(smtp.TMailBase::Connect(), EMailError);
}

// A server that answers every command just inside the time-out still cannot hold a send
// beyond its whole limit.
TEST(SmtpTransport, AWholeSendIsBoundedHoweverTheServerPacesItsReplies)
{
    QTemporaryDir dir;
    // The peer paces each reply so that it stays inside the per-reply time-out of 4, but three
    // RCPT commands push the whole send past SendLimit 2 before DATA.
    FaultPeer peer(QStringLiteral("slow:1"), dir);
    TSMTP smtp;
    smtp.Server = peer.server();
    smtp.TimeOut = 4;
    smtp.SendLimit = 2;
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    smtp.CC = QStringList{QStringLiteral("b@example.org"), QStringLiteral("c@example.org")};
    EXPECT_THROW(smtp.Send(), ETimedOutError);
    EXPECT_FALSE(peer.record().contains("DATA"));
}

TEST(SmtpTransport, CancelDuringTheWaitEndsIt)
{
    QTemporaryDir dir;
    FaultPeer peer(QStringLiteral("nogreeting"), dir);
    TSMTP smtp;
    smtp.Server = peer.server();
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    // The timer lives on the client, and it can fire only because Send keeps handling events while
    // it waits for the greeting.
    smtp.OnStatusChange = [](TSMTP &s) {
        if (s.Status == 2)
            QTimer::singleShot(50, &s, [&s] { s.Cancel(); });
    };
    EXPECT_THROW(smtp.Send(), ECanceledError);
}

TEST(SmtpTransport, CancelWhileEncodingStopsTheCoderAndSendsNothing)
{
    QTemporaryDir dir;
    FaultPeer peer(QStringLiteral("ok"), dir);
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 8 MiB, large enough that encoding reports progress more than once before the second call
        // cancels it.
        f.write(QByteArray(8 * 1024 * 1024, 'x'));
    }
    TSMTP smtp;
    smtp.Server = peer.server();
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    smtp.Attachments = QStringList{big};
    int calls = 0;
    smtp.OnProgress = [&](TSMTP &s) {
        if (s.Status == 9 && ++calls == 2)
            s.Cancel();
    };
    EXPECT_THROW(smtp.Send(), ECanceledError);
    // After the cancel the status reads 8 rather than 9, and no recipient command has been sent.
    EXPECT_EQ(smtp.Status, 8);
    EXPECT_FALSE(peer.record().contains("RCPT"));
}

TEST(SmtpTransport, BadAddressesAndPlainTextSignInAreRefusedBeforeConnecting)
{
    // An empty address, a blank in the address, a CRLF that would smuggle in another RCPT, angle
    // brackets given by the caller, and a trailing LF.
    const QString bad[] = {QString(), QStringLiteral("a b@x.org"), QStringLiteral("a@x.org>\r\nRCPT TO:<e@x.org"),
                           QStringLiteral("<a@x.org>"), QStringLiteral("a@x.org\n")};
    for (const QString &address : bad) {
        TSMTP smtp;
        // Nothing listens on port 1. An attempt to connect would end in some other exception,
        // which the catch-all reports as a failure.
        smtp.Server = QStringLiteral("127.0.0.1:1");
        smtp.Recipient = QStringLiteral("ok@x.org");
        smtp.BCC = QStringList{address};
        try {
            smtp.Send();
            ADD_FAILURE() << "sent to " << address.toStdString();
        } catch (const EMailError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Invalid e-mail address")));
        } catch (...) {
            ADD_FAILURE() << "connected for " << address.toStdString();
        }
    }
    TSMTP smtp;
    smtp.Server = QStringLiteral("127.0.0.1:1");
    smtp.Recipient = QStringLiteral("ok@x.org");
    // A user name on a connection with no TLS means a plain-text sign-in, which is refused before
    // connecting.
    smtp.AuthUser = QStringLiteral("me");
    EXPECT_THROW(smtp.Send(), EMailError);
    // A default-constructed profile is refused with EMailError as well.
    EXPECT_THROW(SendJobMail(SmtpProfile{}, {}, {}, {}, {}), EMailError);
}

} // namespace
