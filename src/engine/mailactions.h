// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "log/loglevel.h"
#include "engine/jobactivity.h"
#include "engine/mailworker.h"
#include "mail/smtpprofile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ActivityLog;
class EngineHost;
class JobStore;
class Settings;
class TEmail;
struct LogCategories;

class MailCancel;

// Where mail leaves the program; tests put a fake in place. Failures may throw. Called on
// the mail worker's thread.
class MailSender
{
public:
    virtual ~MailSender() = default;
    virtual bool sendJobMail(const SmtpProfile &profile, const QString &subject,
        const QStringList &body, const QStringList &recipients, const QStringList &attachments);
    virtual bool sendQuickMail(const SmtpProfile &profile, const QString &recipient,
        const QString &text);
    // The system mail program's result code, 0 when sent.
    virtual int sendSystemMail(TEmail &email);
};

// E-mail jobs (type 6) and the start and end notifications of program jobs, by SMTP or
// through the system mail program. Every mail error is caught here and ends as a failed
// send with its log lines: a send never escapes into the timer loop. What a send needs is
// read on the loop's thread; the send itself runs on the mail worker, and its lines are
// written and its result handed on when the loop takes it.
class MailActions final : public JobActivity
{
public:
    static constexpr int maxEntries = 256;

    // `now` gives the date and time texts of a notification's line.
    MailActions(JobStore &store, Settings &settings, ActivityLog &log, EngineHost &host,
        const LogCategories &categories, std::function<QString()> now);
    ~MailActions() override;

    // Not owned; null restores the real senders. A fake sender is called at once on the
    // loop's thread unless `mode` says otherwise.
    void setSender(MailSender *sender, MailWorker::Mode mode = MailWorker::Mode::Inline);
    // The desktop may open its compose window for a system mail without a recipient.
    void setComposeWindowAllowed(bool allowed) { m_composeAllowed = allowed; }

    MailWorker &worker() { return m_worker; }

    bool run(const Job &job, QueueEntry &) override { return SendEmailJob(job); }

    // On the calling thread, to its end.
    bool SendEmailJob(const Job &job);
    // On the worker: `done` gets the result at the loop's next look.
    void startEmailJob(const Job &job, std::function<void(bool success)> done);
    // The notifications the job's criteria ask for, one per recipient, on the worker;
    // `done` runs once they have all ended, told whether every one was sent (nothing at
    // once when none is due). `output`, when not empty, follows the text after an empty line.
    void NotifyJob(const Job &job, bool isStart, bool success,
        std::function<void(std::optional<bool> sent)> done = {}, const QByteArray &output = {});
    // On the calling thread, to its end.
    bool SendSMTPNotification(const QString &message, const QString &recipient);
    bool SendMAPINotification(const QString &message, const QString &recipient);

    // The settings as the SMTP client needs them; `subject` is the notifications' one.
    SmtpProfile profile();
    // "<date> <time> Job: <job> started status: successful ".
    static QString notificationText(const QString &stamp, const QString &job, bool isStart,
        bool success);

private:
    struct Outcome
    {
        bool success = false;
        QString reason;
    };
    // What one e-mail job sends.
    struct EmailJob
    {
        QString name;
        bool smtp = true;
        QString subject;
        QString text;
        QStringList recipients;
        QStringList attachments;
        SmtpProfile profile;
        QString sendmailCommand;
        bool composeAllowed = false;
    };
    // One notification to one recipient.
    struct Notification
    {
        QString job; // empty when sent on its own
        bool smtp = true;
        QString recipient;
        QString message;
        SmtpProfile profile;
        QString mapiSubject;
        QString sendmailCommand;
        bool composeAllowed = false;
    };

    EmailJob readEmailJob(const Job &job);
    // These two on any thread; every error caught.
    Outcome send(const EmailJob &mail, MailCancel *cancel);
    Outcome send(const Notification &notification, MailCancel *cancel);
    void logOutcome(const EmailJob &mail, const Outcome &outcome);
    void logOutcome(const Notification &notification, const Outcome &outcome);
    Notification notification(const QString &job, bool smtp, const QString &message,
        const QString &recipient);
    TEmail systemMail(const QString &command, bool composeAllowed) const;
    void setBusy(bool busy);
    void log(const QString &line, LogLevel level = LogLevel::Info);

    JobStore &m_store;
    Settings &m_settings;
    ActivityLog &m_log;
    EngineHost &m_host;
    const LogCategories &m_categories;
    std::function<QString()> m_now;
    MailSender m_realSender;
    MailSender *m_sender;
    bool m_composeAllowed = false;
    int m_busySends = 0;
    MailWorker m_worker;
};
