// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/mailactions.h"

#include "engine/enginehost.h"
#include "log/activitylog.h"
#include "log/logcategories.h"
#include "mail/mailcancel.h"
#include "mail/mailerror.h"
#include "mail/temail.h"
#include "store/jobstore.h"
#include "store/settings.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QString errorText(const std::exception &error) { return QString::fromUtf8(error.what()); }

QString systemMailReason(int code, const TEmail &mail)
{
    return u"the mail program's result %1: %2"_s.arg(code).arg(mail.lastError());
}

} // namespace

bool MailSender::sendJobMail(const SmtpProfile &profile, const QString &subject,
    const QStringList &body, const QStringList &recipients, const QStringList &attachments)
{
    return SendJobMail(profile, subject, body, recipients, attachments);
}

bool MailSender::sendQuickMail(const SmtpProfile &profile, const QString &recipient,
    const QString &text)
{
    return SendQuickMail(profile, recipient, text);
}

int MailSender::sendSystemMail(TEmail &email) { return email.SendMail(); }

MailActions::MailActions(JobStore &store, Settings &settings, ActivityLog &log, EngineHost &host,
    const LogCategories &categories, std::function<QString()> now)
    : m_store(store), m_settings(settings), m_log(log), m_host(host), m_categories(categories),
      m_now(std::move(now)), m_sender(&m_realSender)
{
}

// Stops the worker while every member still exists, because the done callbacks that stop()
// delivers capture `this` and write log lines and lower the busy count.
MailActions::~MailActions() { m_worker.stop(); }

void MailActions::setSender(MailSender *sender, MailWorker::Mode mode)
{
    // A null sender brings back m_realSender and always the Thread mode, whatever `mode` says; a
    // fake sender runs in the given mode, Inline by default.
    m_sender = sender ? sender : &m_realSender;
    m_worker.setMode(sender ? mode : MailWorker::Mode::Thread);
}

TEmail MailActions::systemMail(const QString &command, bool composeAllowed) const
{
    TEmail mail;
    mail.SendmailCommand = command;
    mail.AllowComposeWindow = composeAllowed;
    return mail;
}

void MailActions::log(const QString &line, LogLevel level) { m_log.logMessage(line, level); }

// The hourglass shows while any e-mail job is being sent, also when a send throws.
void MailActions::setBusy(bool busy)
{
    // Counts overlapping sends, and the host hears only the changes from 0 to 1 and from 1 to 0.
    // For two overlapping sends the count goes 1, 2, 1, 0, so the host gets setBusy(true) once and
    // setBusy(false) once.
    m_busySends += busy ? 1 : -1;
    if (busy ? m_busySends == 1 : m_busySends == 0)
        m_host.setBusy(busy);
}

SmtpProfile MailActions::profile()
{
    SmtpProfile p;
    // Read anew on each call. The sender is the user id when UseUserId is set, else the SMTP user
    // address.
    p.server = m_settings.text(settings::SMTPServer);
    p.port = m_settings.integer(settings::SMTPPort);
    p.sender = m_settings.boolean(settings::UseUserId) ? m_settings.text(settings::UserId)
                                                        : m_settings.text(settings::SMTPUserAddress);
    p.subject = m_settings.text(settings::SMTPDefSubject, Settings::Variant::Alternate);
    p.security = m_settings.integer(settings::SMTPSecurity);
    p.authUser = m_settings.text(settings::SMTPAuthUser);
    p.authPassword = m_settings.text(settings::SMTPAuthPassword);
    p.caFile = m_settings.text(settings::SMTPCAFile);
    p.standardHeaders = m_settings.boolean(settings::SMTPStandardHeaders);
    return p;
}

QString MailActions::notificationText(const QString &stamp, const QString &job, bool isStart,
    bool success)
{
    // With stamp "S", job "Backup", a start and success this gives "S Job: Backup started status:
    // successful ", trailing space included.
    return stamp + u" Job: "_s + job + (isStart ? u" started "_s : u" ended "_s) + u"status:"_s
        + (success ? u" successful "_s : u" failed "_s);
}

MailActions::EmailJob MailActions::readEmailJob(const Job &job)
{
    EmailJob mail;
    mail.name = job.name;
    // Every value comes from the store under the job's key, read on the calling thread so that the
    // worker never reads the store or the settings.
    mail.smtp = m_store.readBoolean(job.key, u"bEmailSMTP"_s, true);
    mail.subject = m_store.readString(job.key, u"sEmailSubject"_s);
    mail.text = m_store.readString(job.key, u"sEMailText"_s);
    // All 256 slots are read and each empty one is skipped, so a gap does not end the list.
    // NotifyJob instead stops at its first empty recipient slot.
    for (int n = 0; n < maxEntries; ++n) {
        const QString recipient
            = m_store.readString(job.key, u"sEmailRecip"_s + QString::number(n));
        if (!recipient.isEmpty())
            mail.recipients << recipient;
        const QString file = m_store.readString(job.key, u"sEmailFile"_s + QString::number(n));
        if (!file.isEmpty())
            mail.attachments << file;
    }
    // The SMTP settings are read only for an SMTP job; the sendmail command is read either way.
    if (mail.smtp)
        mail.profile = profile();
    mail.sendmailCommand = m_settings.text(settings::SendmailCommand);
    // Takes the compose flag as it is now, so a later setComposeWindowAllowed does not change a
    // send already read.
    mail.composeAllowed = m_composeAllowed;
    return mail;
}

MailActions::Outcome MailActions::send(const EmailJob &mail, MailCancel *cancel)
{
    Outcome outcome;
    try {
        // A cancel marked before the send throws ECanceledError, which the catch below turns into
        // a failed outcome carrying its text.
        if (cancel && cancel->isCanceled())
            throw ECanceledError();
        if (mail.smtp) {
            // An SMTP job without recipients fails with this reason and never reaches the sender.
            if (mail.recipients.isEmpty()) {
                outcome.reason = u"the e-mail job has no recipient, nothing was sent"_s;
            } else {
                // Works on a copy so that the cancel pointer belongs to this send alone; `mail` is
                // const and may be shared with the done callback.
                SmtpProfile profile = mail.profile;
                profile.cancel = cancel;
                outcome.success = m_sender->sendJobMail(profile, mail.subject,
                    QStringList{mail.text}, mail.recipients, mail.attachments);
            }
        } else {
            TEmail email = systemMail(mail.sendmailCommand, mail.composeAllowed);
            email.Cancel = cancel;
            email.Text = mail.text;
            email.Recipient = mail.recipients;
            email.Subject = mail.subject;
            email.Attachment = mail.attachments;
            const int code = m_sender->sendSystemMail(email);
            // Only result code 0 counts as sent; any other code gives a reason built from the code
            // and the mail's last error.
            outcome.success = code == 0;
            if (!outcome.success)
                outcome.reason = systemMailReason(code, email);
        }
    } catch (const std::exception &error) {
        // Any exception, or a throw of another type below, ends as success false with a reason, so
        // no error leaves send().
        outcome = {false, errorText(error)};
    } catch (...) {
        outcome = {false, u"unknown error"_s};
    }
    return outcome;
}

void MailActions::logOutcome(const EmailJob &mail, const Outcome &outcome)
{
    const QString name = ActivityLog::printable(mail.name);
    const bool success = outcome.success;
    // With debugInfo, one summary line goes out, plus a second line with the reason when the send
    // failed.
    if (m_categories.debugInfo) {
        log(u"Debug, job: "_s + name + u" email: "_s + (mail.smtp ? u"SMTP"_s : u"MAPI"_s)
            + u" - recipients: "_s + QString::number(mail.recipients.size()) + u" attached files: "_s
            + QString::number(mail.attachments.size()) + (success ? u" successful!"_s : u" failed!"_s));
        if (!success)
            log(u"Debug, job: "_s + name + u" email failed: "_s + ActivityLog::printable(outcome.reason));
    }
    if (m_categories.emails)
        log(u"Email job: "_s + name + (success ? u" (successful)"_s : u" (failed)"_s),
            outcomeLevel(success));
    // A failure is never silent, whatever the categories.
    if (!success)
        log(u"Email job: "_s + name + u" not sent"_s
            + (mail.recipients.isEmpty() ? QString() : u" to "_s + ActivityLog::printable(mail.recipients.join(u", "_s)))
            + u": "_s + ActivityLog::printable(outcome.reason.isEmpty() ? u"the send reported a failure"_s : outcome.reason),
            LogLevel::Failure);
}

bool MailActions::SendEmailJob(const Job &job)
{
    // send() catches every error, so the busy count raised here is always lowered two lines on.
    setBusy(true);
    const EmailJob mail = readEmailJob(job);
    const Outcome outcome = send(mail, nullptr);
    logOutcome(mail, outcome);
    setBusy(false);
    return outcome.success;
}

void MailActions::startEmailJob(const Job &job, std::function<void(bool success)> done)
{
    setBusy(true);
    // The job is read here on the caller's thread. Both it and the outcome live in shared
    // pointers, so the send on the worker and the done callback on the loop's thread see the same
    // objects; the send writes the outcome before the done callback reads it.
    auto mail = std::make_shared<const EmailJob>(readEmailJob(job));
    auto outcome = std::make_shared<Outcome>();
    // The lane is the job's key, so sends of one job go one after another.
    m_worker.post(job.key, [this, mail, outcome](MailCancel &cancel) { *outcome = send(*mail, &cancel); },
        [this, mail, outcome, done = std::move(done)] {
            logOutcome(*mail, *outcome);
            // Busy is lowered only when the result is delivered, not when the send ends on the
            // worker.
            setBusy(false);
            if (done)
                done(outcome->success);
        });
}

MailActions::Notification MailActions::notification(const QString &job, bool smtp,
    const QString &message, const QString &recipient)
{
    Notification n;
    n.job = job;
    n.smtp = smtp;
    n.recipient = recipient;
    n.message = message;
    if (smtp)
        n.profile = profile();
    n.mapiSubject = m_settings.text(settings::MAPIDefSubject);
    n.sendmailCommand = m_settings.text(settings::SendmailCommand);
    n.composeAllowed = m_composeAllowed;
    return n;
}

void MailActions::NotifyJob(const Job &job, bool isStart, bool success,
    std::function<void(std::optional<bool> sent)> done, const QByteArray &output)
{
    QList<Notification> due;
    // Nothing is due unless bNotifyCode is set. iNotifyType 1 means SMTP and anything else the
    // system mail program.
    if (m_store.readBoolean(job.key, u"bNotifyCode"_s, false)) {
        const int type = m_store.readInteger(job.key, u"iNotifyType"_s, 0);
        const int when
            = m_store.readInteger(job.key, isStart ? u"iNotifyStart"_s : u"iNotifyEnd"_s, -1);
        // A `when` of 0 notifies on success and 1 on failure; the default -1 matches neither. For
        // example, iNotifyEnd = 1 with a failed run sends at the end, while the same setting with
        // a successful run sends nothing.
        if ((when == 0 && success) || (when == 1 && !success)) {
            QString message = notificationText(m_now(), job.name, isStart, success);
            if (!output.isEmpty())
                message += u"\n\n"_s + QString::fromUtf8(output);
            for (int n = 0; n < maxEntries; ++n) {
                const QString recipient
                    = m_store.readString(job.key, u"sNotifyRecip"_s + QString::number(n));
                // Recipients end at the first empty slot, so a recipient after a gap is never
                // notified.
                if (recipient.isEmpty())
                    break;
                due << notification(job.name, type == 1, message, recipient);
            }
        }
    }
    if (due.isEmpty()) {
        // With nothing due, `done` runs at once on the caller's thread and gets no value.
        if (done)
            done(std::nullopt);
        return;
    }
    // Each recipient gets a send of its own; `done` follows the last.
    auto left = std::make_shared<qsizetype>(due.size());
    // Both counters are touched only by done callbacks, which all run on the loop's thread through
    // deliver(). With three recipients where the second fails, left goes 3, 2, 1, 0, allSent turns
    // false, and done(false) runs once.
    auto allSent = std::make_shared<bool>(true);
    for (const Notification &n : std::as_const(due)) {
        auto shared = std::make_shared<const Notification>(n);
        auto outcome = std::make_shared<Outcome>();
        m_worker.post(job.key, [this, shared, outcome](MailCancel &cancel) { *outcome = send(*shared, &cancel); },
            [this, shared, outcome, left, allSent, done] {
                logOutcome(*shared, *outcome);
                *allSent = *allSent && outcome->success;
                if (--*left == 0 && done)
                    done(*allSent);
            });
    }
}

bool MailActions::SendSMTPNotification(const QString &message, const QString &recipient)
{
    // The job name stays empty, so the failure line carries no "Job:" prefix.
    const Notification n = notification(QString(), true, message, recipient);
    const Outcome outcome = send(n, nullptr);
    logOutcome(n, outcome);
    return outcome.success;
}

bool MailActions::SendMAPINotification(const QString &message, const QString &recipient)
{
    const Notification n = notification(QString(), false, message, recipient);
    const Outcome outcome = send(n, nullptr);
    logOutcome(n, outcome);
    return outcome.success;
}

MailActions::Outcome MailActions::send(const Notification &n, MailCancel *cancel)
{
    Outcome outcome;
    try {
        if (cancel && cancel->isCanceled())
            throw ECanceledError();
        if (n.smtp) {
            SmtpProfile profile = n.profile;
            profile.cancel = cancel;
            // An SMTP notification goes through sendQuickMail with its one recipient and text; its
            // subject comes from the profile.
            outcome.success = m_sender->sendQuickMail(profile, n.recipient, n.message);
        } else {
            TEmail mail = systemMail(n.sendmailCommand, n.composeAllowed);
            mail.Cancel = cancel;
            mail.Text = n.message;
            // The system mail gets the single recipient and the MAPIDefSubject setting as its
            // subject.
            mail.Recipient = QStringList{n.recipient};
            mail.Subject = n.mapiSubject;
            const int code = m_sender->sendSystemMail(mail);
            outcome.success = code == 0;
            if (!outcome.success)
                outcome.reason = systemMailReason(code, mail);
        }
    } catch (const std::exception &error) {
        outcome = {false, errorText(error)};
    } catch (...) {
        outcome = {false, u"unknown error"_s};
    }
    return outcome;
}

void MailActions::logOutcome(const Notification &n, const Outcome &outcome)
{
    const QString via = n.smtp ? u"SMTP"_s : u"MAPI"_s;
    const QString recipient = ActivityLog::printable(n.recipient);
    if (m_categories.emails)
        log(u"Auto "_s + via + u" email sent to: "_s + recipient
            + (outcome.success ? u" (successful)"_s : u" (failed)"_s),
            outcomeLevel(outcome.success));
    if (outcome.success)
        return;
    const QString reason = ActivityLog::printable(outcome.reason.isEmpty() ? u"the send reported a failure"_s : outcome.reason);
    // The debug line appears only when the send gave a reason of its own, never for the fallback
    // text.
    if (m_categories.debugInfo && !outcome.reason.isEmpty())
        log(u"Debug, "_s + via + u" notification to "_s + recipient + u" failed: "_s + reason);
    // A failure is never silent, whatever the categories.
    log((n.job.isEmpty() ? QString() : u"Job: "_s + ActivityLog::printable(n.job) + u" "_s) + via
        + u" notification to "_s + recipient + u" not sent: "_s + reason, LogLevel::Failure);
}
