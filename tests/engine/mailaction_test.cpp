// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/engine.h"
#include "engine/mailactions.h"
#include "engine/runnotices.h"
#include "platform/desktopnotifier.h"
#include "log/activitylog.h"
#include "mail/mailerror.h"
#include "mail/temail.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/schedulerfixture.h"
#include "support/fakeclock.h"
#include "support/fakeprocesslauncher.h"
#include "support/recordinghost.h"
#include "support/tempprofile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Tests the engine's mail path: e-mail jobs, per-job notification mails, and how their sends fit
// with job results, post-run actions, log lines, quitting and the scheduling loop. Each test
// writes jobs as key/value entries in the job store through the fixture's job(), starts the engine
// with FakeSender in place of the real sender, and then drives the fake clock with runUntil or
// tick. It then checks what the sender recorded, the activity log lines, the stored results and
// the queue entry states. FakeSender's failing and quiet lists decide, per recipient, whether a
// send succeeds, returns false or throws, so each failure branch can be reached. With MailWorker
// Manual mode, each send waits until worker().runNext() lets it through.
QDateTime at(int h, int m, int s) { return QDateTime(QDate(2026, 12, 10), QTime(h, m, s)); }

// Records every send; a recipient in `failing` makes the send fail, by a false result or an
// exception as `throwing` says.
struct FakeSender : MailSender
{
    // One record per send call, kept in call order; kind is "job", "quick" or "system" after the
    // method that took it, and profile stays default-constructed for system mail.
    struct Sent
    {
        QString kind;
        QStringList recipients;
        QString subject;
        QString text;
        QStringList attachments;
        SmtpProfile profile;
    };
    QList<Sent> sent;
    // Recipients whose sends fail. Only the first recipient of a job mail is checked, so a job
    // mail fails only when its first filled slot is listed here.
    QStringList failing;
    // When true, a failing recipient not in quiet throws: EMailError for SMTP sends,
    // EMAPIunavailable for system mail. When false, SMTP sends return false and system mail
    // returns systemResult.
    bool throwing = true;
    // These fail without an exception, whatever `throwing` says.
    QStringList quiet;
    // What sendSystemMail returns for a failing recipient that does not throw; every other system
    // send returns 0.
    int systemResult = 0;
    // Called by each job or quick send before its outcome is decided, so a test can look at engine
    // state while a send is in progress; system mail does not call it.
    std::function<void()> meanwhile;

    // The thrown message carries CR LF and a second line that looks like a log entry, so tests can
    // check that the log turns the control characters into '?' and that no line starts with the
    // forged text.
    bool outcome(const QString &recipient)
    {
        if (meanwhile)
            meanwhile();
        if (!failing.contains(recipient))
            return true;
        if (throwing && !quiet.contains(recipient))
            throw EMailError(u"550 no such user\r\nJob: forged line"_s);
        return false;
    }
    bool sendJobMail(const SmtpProfile &profile, const QString &subject, const QStringList &body,
        const QStringList &recipients, const QStringList &attachments) override
    {
        // Appended before outcome() runs, so a send that throws or fails still shows in sent.
        sent.append({u"job"_s, recipients, subject, body.join(u'\n'), attachments, profile});
        return outcome(recipients.value(0));
    }
    bool sendQuickMail(const SmtpProfile &profile, const QString &recipient, const QString &text) override
    {
        sent.append({u"quick"_s, {recipient}, profile.subject, text, {}, profile});
        return outcome(recipient);
    }
    int sendSystemMail(TEmail &email) override
    {
        sent.append({u"system"_s, email.Recipient, email.Subject, email.Text, email.Attachment, {}});
        // A system send throws only when its recipient is failing, throwing is on and the
        // recipient is not quiet; the same three checks as outcome().
        if (failing.contains(email.Recipient.value(0)) && throwing && !quiet.contains(email.Recipient.value(0)))
            throw EMAPIunavailable();
        return failing.contains(email.Recipient.value(0)) ? systemResult : 0;
    }
};

// The clock starts one second before 10:00, the hour job() gives each job, so the first runUntil
// to 10:00:00 or later makes the due jobs start.
class MailActionTest : public EngineFixture
{
protected:
    MailActionTest() : EngineFixture(at(9, 59, 59)) {}

    FakeSender sender;

    // Mail and debug logging are on, so tests can match the lines about each send;
    // AFailedSendAlwaysLeavesALine turns both off again.
    void SetUp() override
    {
        EngineFixture::SetUp();
        settings.setBoolean(settings::LogEmails, true);
        settings.setBoolean(settings::LogDebugInfo, true);
    }
    // Starts the engine as at start-up, with a callback that returns 2^30 for any string. Only
    // then is the fake sender put in place with the chosen worker mode, so no send can go out
    // before start() returns.
    void start(MailWorker::Mode mode = MailWorker::Mode::Inline)
    {
        startEngine(Engine::StartOfDayKind::StartUp,
            [](const QString &) { return std::optional<qint64>(qint64(1) << 30); });
        engine->mail().setSender(&sender, mode);
    }
    // Sends held until the test lets them through, one at a time.
    MailWorker &worker() { return engine->mail().worker(); }
    // Counts launches that were not detached and whose first argument is program. These are job
    // runs; detachedStarts counts the detached launches used by post-run actions.
    int starts(const QString &program)
    {
        int n = 0;
        for (const auto &p : launcher.processes())
            n += !p.detached && p.request.arguments.value(0) == program;
        return n;
    }
    // Writes a job under key name with its name, type, iFrequency 1 and iHour 10, and /bin/prog as
    // the program for type 0. The extra values are written afterwards as strings, so they can
    // override any of these, sJobName and sProgram included.
    void job(const QString &name, int type, std::initializer_list<std::pair<QString, QString>> values)
    {
        store.writeString(name, u"sJobName"_s, name);
        store.writeInteger(name, u"iJobType"_s, type);
        store.writeInteger(name, u"iFrequency"_s, 1);
        store.writeInteger(name, u"iHour"_s, 10);
        if (type == 0)
            store.writeString(name, u"sProgram"_s, u"/bin/prog"_s);
        for (const auto &[key, value] : values)
            store.writeString(name, key, value);
    }
    int detachedStarts(const QString &program)
    {
        int n = 0;
        for (const auto &p : launcher.processes())
            n += p.detached && p.request.arguments.value(0) == program;
        return n;
    }
    // The job must already be in the engine's queue, because find's result is used directly as an
    // index.
    const QueueEntry &entry(const QString &name) { return engine->queue()[engine->find(name)]; }
};

TEST_F(MailActionTest, AnSmtpEmailJobSendsToEveryRecipientSlotWithTheProfileFromTheSettings)
{
    settings.setText(settings::SMTPServer, u"mail.example:2525"_s);
    settings.setBoolean(settings::UseUserId, true);
    settings.setText(settings::UserId, u"ops@example.org"_s);
    settings.setText(settings::SMTPUserAddress, u"unused@example.org"_s);
    settings.setInteger(settings::SMTPSecurity, 1);
    settings.setText(settings::SMTPAuthUser, u"ops"_s);
    settings.setText(settings::SMTPAuthPassword, u"secret"_s);
    // The recipient slots 0, 2 and 5 and the file slots 1 and 255 leave gaps. The job mail still
    // collects every filled slot in slot order: three recipients and two files.
    job(u"Mail"_s, 6, {{u"sEmailSubject"_s, u"Report"_s}, {u"sEMailText"_s, u"line 1\nline 2"_s},
        {u"sEmailRecip0"_s, u"a@x"_s}, {u"sEmailRecip2"_s, u"b@x"_s}, {u"sEmailRecip5"_s, u"c@x"_s},
        {u"sEmailFile1"_s, u"/tmp/f1"_s}, {u"sEmailFile255"_s, u"/tmp/f2"_s},
        {u"iPostSuccessCode"_s, u"2"_s}, {u"sPostSuccessFile"_s, u"/bin/after"_s}});
    start();
    runUntil(at(10, 0, 1));

    ASSERT_EQ(sender.sent.size(), 1);
    const auto &s = sender.sent[0];
    EXPECT_EQ(s.recipients, QStringList({u"a@x"_s, u"b@x"_s, u"c@x"_s}));
    EXPECT_EQ(s.attachments, QStringList({u"/tmp/f1"_s, u"/tmp/f2"_s}));
    EXPECT_EQ(s.subject, u"Report"_s);
    EXPECT_EQ(s.text, u"line 1\nline 2"_s);
    EXPECT_EQ(s.profile.server, u"mail.example:2525"_s);
    EXPECT_EQ(s.profile.sender, u"ops@example.org"_s);
    EXPECT_EQ(s.profile.security, 1);
    EXPECT_EQ(s.profile.authUser, u"ops"_s);
    EXPECT_EQ(s.profile.authPassword, u"secret"_s);
    // The profile's subject is the fixed one from the settings, while the job's own subject is
    // passed separately and is what the mail carries.
    EXPECT_EQ(s.profile.subject, u"Quennet System Information"_s);
    EXPECT_TRUE(s.profile.standardHeaders);

    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"Debug, job: Mail email: SMTP - recipients: 3 attached files: 2 successful!"_s));
    EXPECT_TRUE(lines.contains(u"Email job: Mail (successful)"_s));
    EXPECT_TRUE(store.readBoolean(u"Mail"_s, u"bLastStartStatus"_s, false));
    EXPECT_EQ(entry(u"Mail"_s).runState, QueueEntry::Complete);
    EXPECT_EQ(detachedStarts(u"/bin/after"_s), 1);
    // The host is marked busy for the e-mail job and cleared once its result is recorded.
    EXPECT_EQ(host.busyCalls, QList<bool>({true, false}));

    // The profile is built from the settings each time it is asked for: with UseUserId off, the
    // sender falls back to SMTPUserAddress.
    settings.setBoolean(settings::UseUserId, false);
    EXPECT_EQ(engine->mail().profile().sender, u"unused@example.org"_s);
}

// Keys whose sJobName differs from them: the mail is read from the key, and the mail and
// its lines name the job.
TEST_F(MailActionTest, MailsNameTheJobNotItsKey)
{
    // The key differs from sJobName, and a later check rejects any log line that contains a key,
    // so lines must use the display name.
    job(u"nightly"_s, 0, {{u"sJobName"_s, u"Nightly backup"_s}, {u"bNotifyCode"_s, u"1"_s},
        {u"iNotifyType"_s, u"1"_s}, {u"iNotifyStart"_s, u"0"_s}, {u"sNotifyRecip0"_s, u"ops@x"_s}});
    job(u"weekly"_s, 6, {{u"sJobName"_s, u"Weekly report"_s}, {u"sEmailRecip0"_s, u"boss@x"_s}});
    start();
    runUntil(at(10, 0, 1));

    ASSERT_EQ(sender.sent.size(), 2);
    for (const auto &s : sender.sent) {
        if (s.kind == u"quick")
            EXPECT_TRUE(s.text.endsWith(u" Job: Nightly backup started status: successful "_s)) << s.text.toStdString();
        else
            EXPECT_EQ(s.recipients, QStringList(u"boss@x"_s));
    }
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"Email job: Weekly report (successful)"_s));
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(u"nightly"_s) || line.contains(u"weekly"_s)) << line.toStdString();
    for (const QString &key : {u"nightly"_s, u"weekly"_s})
        EXPECT_FALSE(store.readString(key, u"sLastStartDate"_s).isEmpty()) << key.toStdString();
}

TEST_F(MailActionTest, EveryFailedEmailJobIsRecordedOnceAsFailedAndNeverLeftActive)
{
    struct Case
    {
        const char *name;
        bool smtp;
        bool throwing;
        bool recipient;
        const char *reason;
    };
    // Each row reaches one failure branch: a thrown SMTP error, a false SMTP result, no recipient
    // at all, a nonzero system-mail result, and a thrown system error. reason is the expected
    // start of the debug line, or null where none is checked.
    const Case cases[] = {
        {"refused", true, true, true, "550 no such user??Job: forged line"},
        {"false", true, false, true, nullptr},
        {"none", true, false, false, "the e-mail job has no recipient, nothing was sent"},
        {"sysfail", false, false, true, "the mail program's result 2: "},
        {"sysgone", false, true, true, "MAPI services are not available on this system"},
    };
    // Every job puts its only recipient, a failing address, in slot 3, except the "none" row. That
    // row writes no recipient, so its job never calls the sender.
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        job(name, 6, {{u"bEmailSMTP"_s, c.smtp ? u"1"_s : u"0"_s}, {u"iPostFailCode"_s, u"2"_s},
            {u"sPostFailFile"_s, u"/bin/on-fail-"_s + name}});
        if (c.recipient)
            store.writeString(name, u"sEmailRecip3"_s, u"bad-"_s + name);
        sender.failing << u"bad-"_s + name;
        if (!c.throwing)
            sender.quiet << u"bad-"_s + name;
    }
    // The quiet system-mail failure returns 2, which the sysfail reason line reports as the mail
    // program's result.
    sender.systemResult = 2;
    start();
    runUntil(at(10, 0, 0));
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(store.readBoolean(name, u"bLastStartStatus"_s, true));
        EXPECT_EQ(entry(name).runState, QueueEntry::Complete);
        EXPECT_EQ(detachedStarts(u"/bin/on-fail-"_s + name), 1);
        const QStringList lines = logLines();
        EXPECT_EQ(lines.count(u"Email job: "_s + name + u" (failed)"_s), 1);
        EXPECT_TRUE(lines.contains(u"Debug, job: "_s + name + u" email: "_s + (c.smtp ? u"SMTP"_s : u"MAPI"_s)
            + u" - recipients: "_s + (c.recipient ? u"1"_s : u"0"_s) + u" attached files: 0 failed!"_s));
        if (c.reason) {
            bool found = false;
            for (const QString &line : lines)
                found = found || line.startsWith(u"Debug, job: "_s + name + u" email failed: "_s + QString::fromUtf8(c.reason));
            EXPECT_TRUE(found);
        }
        // The CR LF in the thrown text must never let "Job: forged" begin a log line of its own.
        for (const QString &line : lines)
            EXPECT_FALSE(line.startsWith(u"Job: forged"_s));
    }
    // The job without a recipient never reached the sender; the throwing one did not stop the walk.
    int none = 0;
    for (const auto &s : sender.sent)
        none += s.recipients.isEmpty();
    EXPECT_EQ(none, 0);
    // Four sends for five jobs: every job except the one with no recipient reached the sender,
    // including those after the throwing ones.
    EXPECT_EQ(sender.sent.size(), 4);
    // Busy is set and cleared once per job, also for the job that sent nothing.
    EXPECT_EQ(host.busyCalls.count(true), 5);
    EXPECT_EQ(host.busyCalls.count(false), 5);
    EXPECT_FALSE(host.busyCalls.last());
}

TEST_F(MailActionTest, NotificationsGoToEachRecipientUpToTheFirstGapBeforeThePostRunAction)
{
    // Slot 2 is empty, so slot 3 is never used. Notifications stop at the first gap, unlike the
    // e-mail job's recipient slots.
    job(u"P"_s, 0, {{u"bNotifyCode"_s, u"1"_s}, {u"iNotifyType"_s, u"1"_s}, {u"iNotifyStart"_s, u"0"_s},
        {u"iNotifyEnd"_s, u"1"_s}, {u"sNotifyRecip0"_s, u"one@x"_s}, {u"sNotifyRecip1"_s, u"two@x"_s},
        {u"sNotifyRecip3"_s, u"never@x"_s}, {u"bUseErrLevel"_s, u"1"_s},
        {u"iPostFailCode"_s, u"2"_s}, {u"sPostFailFile"_s, u"/bin/after"_s}});
    start();
    // Only exit code 0 counts as success; the second value is the reason written into the failure
    // line.
    engine->setSuccessEvaluation([](const QString &, int code) { return std::pair(code == 0, u"exit code 3"_s); });
    // one@x fails quietly at the start and throws at the end, once throwing is turned back on
    // below.
    sender.failing << u"one@x"_s;
    sender.throwing = false;
    runUntil(at(10, 0, 0));
    ASSERT_EQ(sender.sent.size(), 2);
    EXPECT_EQ(sender.sent[0].recipients, QStringList{u"one@x"_s});
    EXPECT_EQ(sender.sent[1].recipients, QStringList{u"two@x"_s});
    EXPECT_TRUE(sender.sent[0].text.startsWith(u"2026-12-10 "_s));
    EXPECT_TRUE(sender.sent[0].text.endsWith(u" Job: P started status: successful "_s));
    EXPECT_EQ(sender.sent[0].kind, u"quick"_s);

    // The end, a failure: the first recipient's send throws, the second still gets its own.
    sender.throwing = true;
    int afterAtSend = -1;
    // Records how many post-run actions had started when each send ran. A final value of 0 shows
    // the action starts only after the last send.
    sender.meanwhile = [&] { afterAtSend = detachedStarts(u"/bin/after"_s); };
    // Ends the program with code 3, which the evaluation above judges a failure.
    launcher.finishLast(3);
    engine->tick();
    ASSERT_EQ(sender.sent.size(), 4);
    EXPECT_TRUE(sender.sent[2].text.endsWith(u" Job: P ended status: failed "_s));
    EXPECT_EQ(sender.sent[3].recipients, QStringList{u"two@x"_s});
    EXPECT_EQ(afterAtSend, 0);
    EXPECT_EQ(detachedStarts(u"/bin/after"_s), 1);
    EXPECT_FALSE(store.readBoolean(u"P"_s, u"bLastStartStatus"_s, true));
    EXPECT_EQ(entry(u"P"_s).runState, QueueEntry::Complete);

    const QStringList lines = logLines();
    // Two lines per recipient, one for the start notification and one for the end notification.
    EXPECT_EQ(lines.count(u"Auto SMTP email sent to: one@x (failed)"_s), 2);
    EXPECT_EQ(lines.count(u"Auto SMTP email sent to: two@x (successful)"_s), 2);
    EXPECT_EQ(lines.count(u"Job: P failed, exit code 3"_s), 1);
    EXPECT_TRUE(lines.contains(u"Debug, SMTP notification to one@x failed: 550 no such user??Job: forged line"_s));
}

TEST_F(MailActionTest, NotificationCriteriaChooseByStartAndOutcome)
{
    // iNotifyStart 1 with a program that starts: nothing; iNotifyEnd -1: nothing at the end.
    job(u"Quiet"_s, 0, {{u"bNotifyCode"_s, u"1"_s}, {u"iNotifyType"_s, u"1"_s}, {u"iNotifyStart"_s, u"1"_s},
        {u"iNotifyEnd"_s, u"-1"_s}, {u"sNotifyRecip0"_s, u"q@x"_s}});
    start();
    runUntil(at(10, 0, 0));
    launcher.finishLast(0);
    engine->tick();
    EXPECT_TRUE(sender.sent.isEmpty());

    // A program that cannot start: one message per recipient, by the system mail program.
    job(u"Broken"_s, 0, {{u"bNotifyCode"_s, u"1"_s}, {u"iNotifyType"_s, u"0"_s}, {u"iNotifyStart"_s, u"1"_s},
        {u"sNotifyRecip0"_s, u"a@x"_s}, {u"sNotifyRecip1"_s, u"b@x"_s}, {u"iHour"_s, u"11"_s}});
    // Stored as an integer as well, the way job() stores iHour, so the job comes due at 11:00.
    store.writeInteger(u"Broken"_s, u"iHour"_s, 11);
    // The job was added after start, so the engine's job list is reread before its hour comes.
    engine->refreshJobList();
    launcher.setStartFailure(u"no such file"_s);
    runUntil(at(11, 0, 0));
    // iNotifyType 0 sends through system mail, one message for each recipient rather than one mail
    // for all.
    ASSERT_EQ(sender.sent.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sender.sent[i].kind, u"system"_s);
        EXPECT_EQ(sender.sent[i].recipients.size(), 1);
        EXPECT_TRUE(sender.sent[i].attachments.isEmpty());
        EXPECT_EQ(sender.sent[i].subject, u"Halvorn automatic job notification"_s);
        EXPECT_TRUE(sender.sent[i].text.endsWith(u" Job: Broken started status: failed "_s));
    }
    EXPECT_TRUE(logLines().contains(u"Auto MAPI email sent to: b@x (successful)"_s));
}

TEST_F(MailActionTest, SystemMailNotificationsCarryNoAttachmentAfterAnEmailJobWithOnes)
{
    job(u"Mail"_s, 6, {{u"bEmailSMTP"_s, u"0"_s}, {u"sEmailRecip0"_s, u"a@x"_s},
        {u"sEmailFile0"_s, u"/tmp/report"_s}});
    start();
    runUntil(at(10, 0, 0));
    // Sent right after a system-mail e-mail job with an attachment, to check that the attachment
    // list is not carried into the next system send.
    engine->mail().SendMAPINotification(u"hello"_s, u"b@x"_s);
    ASSERT_EQ(sender.sent.size(), 2);
    EXPECT_EQ(sender.sent[0].attachments, QStringList{u"/tmp/report"_s});
    EXPECT_EQ(sender.sent[1].recipients, QStringList{u"b@x"_s});
    EXPECT_TRUE(sender.sent[1].attachments.isEmpty());
    EXPECT_TRUE(logLines().contains(u"Email job: Mail (successful)"_s));
}

TEST_F(MailActionTest, ControlCharactersFromOutsideNeverReachTheLogRaw)
{
    // Each control character, here CR, LF, ESC and NEL, is replaced by one '?'; printable text is
    // kept as it is.
    EXPECT_EQ(ActivityLog::printable(u"a\r\nb\x1b[31m\u0085c"_s), u"a??b?[31m?c"_s);
}

// A send that never ends holds nothing but its own job: the e-mail job's entry stays active
// without a result, a program due meanwhile starts on its second, and the result, when it
// comes, is recorded with the run's post-run action after it.
TEST_F(MailActionTest, ASendHoldsOnlyItsOwnJob)
{
    job(u"Mail"_s, 6, {{u"sEmailRecip0"_s, u"a@x"_s}, {u"iPostSuccessCode"_s, u"2"_s},
        {u"sPostSuccessFile"_s, u"/bin/after"_s}});
    job(u"Prog"_s, 0, {});
    // Prog comes due at 10:00:24, while Mail's send is still held by the Manual worker.
    store.writeInteger(u"Prog"_s, u"iSec"_s, 24);
    start(MailWorker::Mode::Manual);
    runUntil(at(10, 0, 30));
    EXPECT_EQ(entry(u"Mail"_s).runState, QueueEntry::Active);
    EXPECT_TRUE(store.readString(u"Mail"_s, u"sLastEndDate"_s).isEmpty());
    EXPECT_EQ(starts(u"/bin/prog"_s), 1);
    // No "late" line: the held send did not keep the loop from starting Prog on time.
    EXPECT_FALSE(logLines().join(u'\n').contains(u"late"_s));
    EXPECT_EQ(host.busyCalls, QList<bool>({true}));

    // The minute changes: still active, not started again.
    runUntil(at(10, 1, 10));
    EXPECT_EQ(entry(u"Mail"_s).runState, QueueEntry::Active);
    // Lets the one held send go through. Its result is recorded on a later tick, so the post-run
    // action has not started yet.
    ASSERT_TRUE(worker().runNext());
    EXPECT_EQ(detachedStarts(u"/bin/after"_s), 0);
    runUntil(at(10, 1, 11));
    EXPECT_TRUE(store.readBoolean(u"Mail"_s, u"bLastStartStatus"_s, false));
    EXPECT_EQ(entry(u"Mail"_s).runState, QueueEntry::Complete);
    EXPECT_EQ(detachedStarts(u"/bin/after"_s), 1);
    EXPECT_EQ(host.busyCalls, QList<bool>({true, false}));
    EXPECT_EQ(sender.sent.size(), 1);
}

// A program's end keeps its order while its notifications are sent: judged, logged and
// recorded at once; the post-run action and the end of the run only after the last send.
TEST_F(MailActionTest, ARunsEndWaitsForItsNotificationsBeforeThePostRunAction)
{
    job(u"P"_s, 0, {{u"bNotifyCode"_s, u"1"_s}, {u"iNotifyType"_s, u"1"_s}, {u"iNotifyEnd"_s, u"0"_s},
        {u"sNotifyRecip0"_s, u"one@x"_s}, {u"sNotifyRecip1"_s, u"two@x"_s},
        {u"iPostSuccessCode"_s, u"2"_s}, {u"sPostSuccessFile"_s, u"/bin/after"_s}});
    start(MailWorker::Mode::Manual);
    runUntil(at(10, 0, 1));
    launcher.finishLast(0);
    // The end is judged, logged and stored at once, but the entry stays Active until both
    // notifications have been sent.
    runUntil(at(10, 0, 3));
    EXPECT_TRUE(logLines().contains(u"Job: P ended successfully, exit code: 0"_s));
    EXPECT_TRUE(store.readBoolean(u"P"_s, u"bLastStartStatus"_s, false));
    EXPECT_EQ(entry(u"P"_s).runState, QueueEntry::Active);
    // First of the two held notifications: the post-run action still waits for the second.
    ASSERT_TRUE(worker().runNext());
    runUntil(at(10, 0, 4));
    EXPECT_EQ(detachedStarts(u"/bin/after"_s), 0);
    ASSERT_TRUE(worker().runNext());
    // Nothing is left in the worker after the second notification.
    EXPECT_FALSE(worker().runNext());
    runUntil(at(10, 0, 5));
    EXPECT_EQ(detachedStarts(u"/bin/after"_s), 1);
    EXPECT_EQ(entry(u"P"_s).runState, QueueEntry::Complete);
    EXPECT_EQ(starts(u"/bin/prog"_s), 1);
}

// A failed send is never silent: one line with the job, the recipient and the reason, with
// every mail and debug category off.
TEST_F(MailActionTest, AFailedSendAlwaysLeavesALine)
{
    settings.setBoolean(settings::LogEmails, false);
    settings.setBoolean(settings::LogDebugInfo, false);
    job(u"P"_s, 0, {{u"bNotifyCode"_s, u"1"_s}, {u"iNotifyType"_s, u"1"_s}, {u"iNotifyStart"_s, u"0"_s},
        {u"sNotifyRecip0"_s, u"one@x"_s}, {u"sNotifyRecip1"_s, u"two@x"_s}});
    // bad@x is the first slot, so the whole job mail fails; the line names every recipient of that
    // mail.
    job(u"Mail"_s, 6, {{u"sEmailRecip0"_s, u"bad@x"_s}, {u"sEmailRecip1"_s, u"c@x"_s}});
    sender.failing << u"one@x"_s << u"bad@x"_s;
    start();
    runUntil(at(10, 0, 1));
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"Job: P SMTP notification to one@x not sent: 550 no such user??Job: forged line"_s))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(u"Email job: Mail not sent to bad@x, c@x: 550 no such user??Job: forged line"_s));
    // With logging off, the successful sends to two@x and c@x leave no lines.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(u"two@x"_s) || line.contains(u"(successful)"_s)) << line.toStdString();
}

// Once a quit is asked for, a send still going ends as a failure without its post-run
// action, and nothing new starts.
TEST_F(MailActionTest, AQuitCancelsTheSendAndStartsNothingMore)
{
    job(u"Mail"_s, 6, {{u"sEmailRecip0"_s, u"a@x"_s}, {u"iPostFailCode"_s, u"2"_s},
        {u"sPostFailFile"_s, u"/bin/on-fail"_s}});
    job(u"Prog"_s, 0, {});
    store.writeInteger(u"Prog"_s, u"iSec"_s, 30);
    start(MailWorker::Mode::Manual);
    runUntil(at(10, 0, 10));
    // Quits while Mail's send is still held in the Manual worker, so it never reaches the sender
    // and is recorded as canceled.
    engine->quit();
    EXPECT_FALSE(store.readBoolean(u"Mail"_s, u"bLastStartStatus"_s, true));
    EXPECT_TRUE(sender.sent.isEmpty());
    EXPECT_EQ(detachedStarts(u"/bin/on-fail"_s), 0);
    EXPECT_TRUE(logLines().contains(u"Email job: Mail not sent to a@x: Operation has been canceled"_s));
    runUntil(at(10, 0, 40));
    // Prog would be due at 10:00:30, but after the quit it is not started.
    EXPECT_EQ(starts(u"/bin/prog"_s), 0);
}

// Whatever held the loop, a start that came due meanwhile is made when it is free, late,
// with a line saying so; once, and not for what came due while jobs were suspended.
TEST_F(MailActionTest, AStartThatCameDueWhileTheLoopWasHeldIsMadeLate)
{
    settings.setBoolean(settings::LogJobStarts, true);
    job(u"Fixed"_s, 0, {});
    // Fixed comes due at 10:00:24. After the clock jump to 10:00:40 it starts 40 - 24 = 16 s late.
    store.writeInteger(u"Fixed"_s, u"iSec"_s, 24);
    job(u"Listed"_s, 0, {});
    store.writeInteger(u"Listed"_s, u"iCustomTimeType"_s, 2);
    store.writeString(u"Listed"_s, u"sCustomTime0"_s, u"10:00:05"_s);
    job(u"Later"_s, 0, {});
    store.writeInteger(u"Later"_s, u"iMin"_s, 5);
    // Paused, at minute 3, comes due while every job is suspended, so it is never started late.
    job(u"Paused"_s, 0, {});
    store.writeInteger(u"Paused"_s, u"iMin"_s, 3);
    start();
    // A first tick at 9:59:59, then none until 10:00:40, so the starts due in between are found
    // late.
    engine->tick();
    clock.set(at(10, 0, 40)); // nothing ticked for 41 s
    engine->tick();
    runUntil(at(10, 1, 0));
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"Job: Fixed starts 16 s late: the scheduler was busy when it came due"_s))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(u"Job: Listed starts 40 s late: the scheduler was busy when it came due"_s));
    EXPECT_EQ(starts(u"/bin/prog"_s), 2);

    engine->suspendAll();
    runUntil(at(10, 4, 10));
    engine->restartAll();
    runUntil(at(10, 4, 30));
    EXPECT_EQ(starts(u"/bin/prog"_s), 2);
    runUntil(at(10, 5, 1));
    // Later, at minute 5, starts on time after the restart, and no new late line is added.
    EXPECT_EQ(starts(u"/bin/prog"_s), 3);
    EXPECT_EQ(logLines().filter(u" late: "_s).size(), 2);
}

// A job at listed minutes that its rule started before the hold is not started again for
// that minute; one whose minute passed unseen within the hold starts late.
TEST_F(MailActionTest, AHoldAcrossAMinuteChangeStartsAListedMinuteOnce)
{
    settings.setBoolean(settings::LogJobStarts, true);
    job(u"AtZero"_s, 0, {{u"sProgram"_s, u"/bin/zero"_s}, {u"iCustomTimeType"_s, u"1"_s},
        {u"sCustomTime0"_s, u"0"_s}});
    job(u"AtOne"_s, 0, {{u"sProgram"_s, u"/bin/one"_s}, {u"iCustomTimeType"_s, u"1"_s},
        {u"sCustomTime0"_s, u"1"_s}});
    // AtZero and AtOne are due at minutes 0 and 1 of the hour.
    clock.set(at(9, 59, 59));
    start();
    runUntil(at(10, 0, 10));
    ASSERT_EQ(starts(u"/bin/zero"_s), 1);
    // Ends the running programs, so only the start rules decide what runs next.
    for (const auto &p : launcher.processes())
        if (p.running)
            launcher.finish(p.handle, 0);
    // Minute 1 passes with no tick: AtOne starts late once, while AtZero, already started for
    // minute 0, does not start again.
    clock.set(at(10, 2, 20)); // nothing ticked from 10:00:10 on
    runUntil(at(10, 2, 30));
    EXPECT_EQ(starts(u"/bin/zero"_s), 1) << logLines().join(u'\n').toStdString();
    EXPECT_EQ(starts(u"/bin/one"_s), 1);
    EXPECT_EQ(logLines().filter(u"Job: AtOne starts "_s).size(), 1);
}

// On the real threads, a send that hangs holds only its own job's mail: another job's
// notification goes past it, and the hanging job is recorded when its send ends.
TEST_F(MailActionTest, OneHangingSendHoldsNoOtherJobsMail)
{
    // A sender whose job mail blocks until release is set, while quick sends return at once and
    // are counted.
    struct Blocking : MailSender
    {
        std::atomic<bool> release{false};
        std::atomic<int> quick{0};
        bool sendJobMail(const SmtpProfile &, const QString &, const QStringList &,
            const QStringList &, const QStringList &) override
        {
            while (!release)
                QThread::msleep(5);
            return true;
        }
        bool sendQuickMail(const SmtpProfile &, const QString &, const QString &) override
        {
            ++quick;
            return true;
        }
    } blocking;
    job(u"Mail"_s, 6, {{u"sEmailRecip0"_s, u"a@x"_s}});
    job(u"P"_s, 0, {{u"bNotifyCode"_s, u"1"_s}, {u"iNotifyType"_s, u"1"_s}, {u"iNotifyStart"_s, u"0"_s},
        {u"sNotifyRecip0"_s, u"one@x"_s}});
    start();
    // Switched after start to real-thread mode with the blocking sender.
    engine->mail().setSender(&blocking, MailWorker::Mode::Thread);
    // Ticks the engine every 5 ms until done() holds or 20 s pass, and returns done().
    auto tickUntil = [&](const std::function<bool()> &done) {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) {
            engine->tick();
            QThread::msleep(5);
        }
        return done();
    };
    runUntil(at(10, 0, 0));
    // P's start notification goes out while Mail's send is still blocked.
    EXPECT_TRUE(tickUntil([&] { return blocking.quick == 1; }));
    EXPECT_EQ(entry(u"Mail"_s).runState, QueueEntry::Active);
    blocking.release = true;
    EXPECT_TRUE(tickUntil([&] { return entry(u"Mail"_s).runState == QueueEntry::Complete; }));
    EXPECT_TRUE(store.readBoolean(u"Mail"_s, u"bLastStartStatus"_s, false));
    // blocking is a local of this test body and was handed to the engine, so the engine is
    // destroyed first.
    engine.reset();
}

} // namespace

// A notification e-mail that was not sent is a failure of its own on the desktop, beside
// the run's notice.
TEST_F(MailActionTest, AFailedNotificationMailIsToldOnTheDesktop)
{
    // Records every desktop notice shown, in order.
    struct Desk : DesktopNotifier
    {
        QList<DesktopNotice> shown;
        void show(const DesktopNotice &n) override { shown.append(n); }
    } desk;
    notifier = &desk;
    // A notice is asked for at the end of every run.
    settings.setInteger(settings::DesktopNotify, RunNotices::everyEnd);
    job(u"P"_s, 0, {{u"bNotifyCode"_s, u"1"_s}, {u"iNotifyType"_s, u"1"_s}, {u"iNotifyEnd"_s, u"0"_s},
        {u"sNotifyRecip0"_s, u"one@x"_s}});
    start();
    sender.failing << u"one@x"_s;
    runUntil(at(10, 0, 0));
    launcher.finishLast(0);
    engine->tick();
    // The run's end notice comes first, then a separate critical notice for the notification mail
    // that failed.
    ASSERT_EQ(desk.shown.size(), 2);
    EXPECT_EQ(desk.shown[0].summary, u"P ended"_s);
    EXPECT_EQ(desk.shown[1].summary, u"P: the notification e-mail was not sent"_s);
    EXPECT_TRUE(desk.shown[1].critical);
    // The two notices carry different tags.
    EXPECT_NE(desk.shown[1].tag, desk.shown[0].tag);
    engine.reset(); // before the notifier it holds goes
}
