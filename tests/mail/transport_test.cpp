// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "mail/mailerror.h"
#include "mail/smtp.h"
#include "scriptedconnection.h"

#include <gtest/gtest.h>

namespace {

const QHostAddress silentV6(QStringLiteral("2001:db8::1"));
const QHostAddress answering(QStringLiteral("192.0.2.7"));

// The lookup hands out two addresses in order, and the first is silent. Send is expected to try
// it, then move to the second address, run the whole dialogue there and record that address in
// AddressText.
TEST(Transport, AnAddressThatDoesNotAnswerGivesWayToTheNext)
{
    auto *c = new ScriptedConnection;
    c->lookupAnswer = {silentV6, answering};
    c->silent = {silentV6};
    // The replies are read in order, one per step: the opening exchange, MAIL FROM, RCPT TO, DATA
    // (which needs the 354), the final "." and QUIT. The scripts in
    // OnlyTheRightReplyMovesTheDialogueOn keep the same order.
    c->replies = {"250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"};
    TSMTP smtp(c);
    smtp.Server = QStringLiteral("mail.example.org");
    smtp.TimeOut = 30;
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    smtp.Send();
    EXPECT_EQ(c->tried, (QList<QHostAddress>{silentV6, answering}));
    EXPECT_EQ(smtp.AddressText, answering.toString());
    EXPECT_TRUE(smtp.QuitError.isEmpty());
    // The recipient line must be followed directly by DATA, which shows that the dialogue on the
    // second address reached the message.
    EXPECT_TRUE(c->written.contains("RCPT TO:<a@example.org>\r\nDATA\r\n"));
}

TEST(Transport, OneSilentAddressTimesOut)
{
    auto *c = new ScriptedConnection;
    c->lookupAnswer = {silentV6};
    c->silent = {silentV6};
    TSMTP smtp(c);
    smtp.Server = QStringLiteral("mail.example.org");
    // The only address is silent, so there is nothing to fall back to. The one-unit TimeOut is
    // what ends Send, and it must end as ETimedOutError rather than a general mail error.
    smtp.TimeOut = 1;
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    EXPECT_THROW(smtp.Send(), ETimedOutError);
}

// A failing lookup must surface as ESocketError carrying the text expected for the code set in
// lookupError. A lookup that succeeds with no address at all (a fresh connection with an empty
// lookupAnswer) must still fail, as some EMailError.
TEST(Transport, LookUpFailuresReadAsTheirTexts)
{
    auto *c = new ScriptedConnection;
    c->lookupError = 11001;
    TSMTP smtp(c);
    smtp.Server = QStringLiteral("no.such.host");
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    try {
        smtp.Send();
        FAIL();
    } catch (const ESocketError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Host not found"));
    }
    auto *empty = new ScriptedConnection;
    TSMTP other(empty);
    other.Server = QStringLiteral("no.address.host");
    other.From = QStringLiteral("me@example.org");
    other.Recipient = QStringLiteral("a@example.org");
    EXPECT_THROW(other.Send(), EMailError);
}

// The 535 refusal ends Send with the reply text after the three-digit code. From "535 5.7.8 Bad
// credentials" that leaves " 5.7.8 Bad credentials", and its leading space is kept.
TEST(Transport, RefusedSignInIsAMailErrorWithTheServersText)
{
    auto *c = new ScriptedConnection;
    c->lookupAnswer = {answering};
    c->replies = {"250-hello\r\n250-AUTH LOGIN\r\n250 STARTTLS\r\n", "334 VXNlcm5hbWU6\r\n",
                  "334 UGFzc3dvcmQ6\r\n", "535 5.7.8 Bad credentials\r\n"};
    TSMTP smtp(c);
    smtp.Server = QStringLiteral("mail.example.org");
    smtp.SecurityMode = TSMTP::SecurityTls;
    smtp.AuthUser = QStringLiteral("me");
    smtp.AuthPassword = QStringLiteral("pw");
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    try {
        smtp.Send();
        FAIL();
    } catch (const EMailError &e) {
        EXPECT_EQ(e.message(), QStringLiteral(" 5.7.8 Bad credentials"));
    }
    // The user and the password go out as two separate lines after AUTH LOGIN, one for each 334
    // challenge. The refusal that follows stops the dialogue before MAIL FROM.
    EXPECT_TRUE(c->written.contains("AUTH LOGIN\r\nbWU=\r\ncHc=\r\n"));
    EXPECT_FALSE(c->written.contains("MAIL FROM"));
}

// Whatever the settings hold, a password crosses no plain connection: an unknown security
// value is refused before connecting, and the sign-in refuses a connection that is not
// encrypted.
TEST(Transport, ThePasswordNeverGoesOutInClear)
{
    // Neither 3 nor -1 is accepted as a security mode. Each must be refused with the value named
    // in the message, and tried must stay empty, so no address was contacted.
    for (int mode : {3, -1}) {
        auto *c = new ScriptedConnection;
        c->lookupAnswer = {answering};
        TSMTP smtp(c);
        smtp.Server = QStringLiteral("mail.example.org");
        smtp.SecurityMode = mode;
        smtp.AuthUser = QStringLiteral("me");
        smtp.AuthPassword = QStringLiteral("secret");
        smtp.From = QStringLiteral("me@example.org");
        smtp.Recipient = QStringLiteral("a@example.org");
        try {
            smtp.Send();
            ADD_FAILURE() << "sent with security " << mode;
        } catch (const EMailError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Unknown SMTP security value %1:").arg(mode)))
                << e.message().toStdString();
        }
        EXPECT_TRUE(c->tried.isEmpty());
    }

    auto *c = new ScriptedConnection;
    c->lookupAnswer = {answering};
    // With tlsWorks off, the connection never becomes encrypted even though the server offers
    // AUTH. The sign-in must then stop Send without writing any AUTH line.
    c->tlsWorks = false;
    c->replies = {"250-hello\r\n250 AUTH PLAIN LOGIN\r\n", "235 ok\r\n"};
    TSMTP smtp(c);
    smtp.Server = QStringLiteral("mail.example.org");
    smtp.SecurityMode = TSMTP::SecurityTls;
    smtp.AuthUser = QStringLiteral("me");
    smtp.AuthPassword = QStringLiteral("secret");
    smtp.From = QStringLiteral("me@example.org");
    smtp.Recipient = QStringLiteral("a@example.org");
    try {
        smtp.Send();
        FAIL();
    } catch (const EMailError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The sign-in is only done over an encrypted connection"));
    }
    EXPECT_FALSE(c->written.contains("AUTH"));
}

// After DATA only 354 lets the message follow; after the final "." only 2xx means sent;
// elsewhere a 354 is no success either.
TEST(Transport, OnlyTheRightReplyMovesTheDialogueOn)
{
    struct Case
    {
        QByteArrayList replies;
        const char *lastWritten;
    };
    const Case cases[] = {
        {{"250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n"}, "DATA\r\n"},
        {{"250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "354 more\r\n"}, ".\r\n"},
        {{"250 hello\r\n", "250 ok\r\n", "354 go\r\n"}, "RCPT TO:<a@example.org>\r\n"},
    };
    for (const Case &k : cases) {
        auto *c = new ScriptedConnection;
        c->lookupAnswer = {answering};
        c->replies = k.replies;
        TSMTP smtp(c);
        smtp.Server = QStringLiteral("mail.example.org");
        smtp.From = QStringLiteral("me@example.org");
        smtp.Recipient = QStringLiteral("a@example.org");
        EXPECT_THROW(smtp.Send(), EMailError) << k.lastWritten;
        EXPECT_TRUE(c->written.endsWith(k.lastWritten)) << c->written.right(200).toStdString();
        // SendFailed is expected to be set next to the thrown error in every case.
        EXPECT_TRUE(smtp.SendFailed);
    }
}

// What today's servers refuse is refused here first, before any connection.
TEST(Transport, NoSenderAndNonAsciiAddressesFailBeforeConnecting)
{
    struct Case
    {
        QString from;
        QString to;
        const char *message;
    };
    // A From with nothing before the '|' counts as no sender. A non-ASCII address on either side
    // is named, quoted, in the message.
    const Case cases[] = {
        {QString(), QStringLiteral("a@example.org"), "No sender address is set"},
        {QStringLiteral("|Name only"), QStringLiteral("a@example.org"), "No sender address is set"},
        {QStringLiteral("me@example.org"), QStringLiteral("j\u00f6rg@example.org"), "The address \"j\u00f6rg@example.org\" is not plain ASCII"},
        {QStringLiteral("m\u00e9@example.org"), QStringLiteral("a@example.org"), "The address \"m\u00e9@example.org\" is not plain ASCII"},
    };
    for (const Case &k : cases) {
        auto *c = new ScriptedConnection;
        c->lookupAnswer = {answering};
        TSMTP smtp(c);
        smtp.Server = QStringLiteral("mail.example.org");
        smtp.From = k.from;
        smtp.Recipient = k.to;
        try {
            smtp.Send();
            ADD_FAILURE() << k.message;
        } catch (const EMailError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(k.message))) << e.message().toStdString();
        }
        // Each case is refused before the connection is used, so no address is ever tried.
        EXPECT_TRUE(c->tried.isEmpty());
    }
}

} // namespace
