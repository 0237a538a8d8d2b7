// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "mail/smtpprofile.h"

#include "mail/mailcancel.h"
#include "mail/mailerror.h"
#include "mail/smtp.h"

namespace {

// Copies the profile's settings onto the client. The port is clamped before the cast to quint16 so
// that an out-of-range setting does not wrap: 70000 becomes 65535, and -1 becomes 0.
void fill(TSMTP &smtp, const SmtpProfile &profile)
{
    smtp.Server = profile.server;
    smtp.DefaultPort = quint16(std::clamp(profile.port, 0, 65535));
    smtp.From = profile.sender;
    smtp.TimeOut = profile.timeOut;
    smtp.SecurityMode = profile.security;
    smtp.AuthUser = profile.authUser;
    smtp.AuthPassword = profile.authPassword;
    smtp.CAFile = profile.caFile;
    smtp.StandardHeaders = profile.standardHeaders;
    smtp.NoMessage = true;
}

// The send, stoppable through the profile's cancel from the thread that owns it.
void send(TSMTP &smtp, const SmtpProfile &profile)
{
    // A cancel that was asked for before the send ends it with the same ECanceledError a running
    // send would give, before any connection is made.
    if (profile.cancel && profile.cancel->isCanceled())
        throw ECanceledError();
    // The scope is given a callback that calls smtp.Cancel(), and the scope lasts only until this
    // function returns, so the link covers just the Send below.
    MailCancelScope scope(profile.cancel, [&smtp] { smtp.Cancel(); });
    smtp.Send();
}

} // namespace

bool SendQuickMail(const SmtpProfile &profile, const QString &recipient, const QString &text,
                   MailConnection *connection)
{
    TSMTP smtp(connection);
    fill(smtp, profile);
    smtp.Recipient = recipient;
    smtp.Subject = profile.subject;
    smtp.Body = QStringList{text};
    send(smtp, profile);
    // The result is true only when Send returns, because every failure leaves as an exception.
    return true;
}

bool SendJobMail(const SmtpProfile &profile, const QString &subject, const QStringList &body,
                 const QStringList &recipients, const QStringList &attachments,
                 MailConnection *connection)
{
    TSMTP smtp(connection);
    // The check comes before fill, so an empty list fails without anything being configured or
    // sent.
    if (recipients.isEmpty())
        throw EMailError(QStringLiteral("The mail has no recipient"));
    fill(smtp, profile);
    // The first address becomes the main recipient and the rest are CC.
    smtp.Recipient = recipients.first();
    smtp.CC = recipients.mid(1);
    smtp.Subject = subject;
    smtp.Body = body;
    smtp.Attachments = attachments;
    send(smtp, profile);
    return true;
}
