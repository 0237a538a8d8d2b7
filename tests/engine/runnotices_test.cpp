// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/runnotices.h"
#include "platform/posixprocesslauncher.h"
#include "platform/desktopnotifier.h"
#include "support/schedulerfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every time in these tests falls on 2026-12-10.
QDateTime at(int h, int m, int s, int ms = 0) { return QDateTime(QDate(2026, 12, 10), QTime(h, m, s, ms)); }

// Keeps each notice in shown instead of putting it on the desktop.
struct RecordingNotifier : DesktopNotifier
{
    QList<DesktopNotice> shown;
    void show(const DesktopNotice &notice) override { shown.append(notice); }
    QStringList summaries() const
    {
        QStringList s;
        for (const auto &n : shown)
            s << n.summary;
        return s;
    }
};

class RunNoticesTest : public EngineFixture
{
protected:
    RunNoticesTest() : EngineFixture(at(9, 59, 59, 500)) {}

    RecordingNotifier desk;
    // What the free-space callback returns for every path; EveryKindOfFailureSaysWhatHappened
    // lowers it to 1024 bytes.
    std::optional<qint64> freeBytes = qint64(1) << 30;

    void SetUp() override
    {
        EngineFixture::SetUp();
        // Set after the base SetUp, so engines made later by the fixture get desk as their
        // notifier.
        notifier = &desk;
    }
    void start()
    {
        startEngine(Engine::StartOfDayKind::StartUp, [this](const QString &) { return freeBytes; });
    }
    void program(const QString &job, int m, std::initializer_list<std::pair<QString, QString>> extra = {})
    {
        store.writeString(job, u"sJobName"_s, job);
        store.writeInteger(job, u"iJobType"_s, 0);
        store.writeInteger(job, u"iFrequency"_s, 1);
        store.writeInteger(job, u"iHour"_s, 10);
        store.writeInteger(job, u"iMin"_s, m);
        store.writeString(job, u"sProgram"_s, u"/bin/prog-"_s + job);
        for (const auto &[name, value] : extra)
            store.writeString(job, name, value);
    }
    // Two jobs start at 10:00; "Bad" ends with 3, "Good" with 0.
    void runTwo()
    {
        program(u"Good"_s, 0);
        program(u"Bad"_s, 0);
        // Processes launched earlier in the same test are skipped, so the count and the finishing
        // cover only this call's two starts.
        const qsizetype before = launcher.processes().size();
        start();
        runUntil(at(10, 0, 0));
        ASSERT_EQ(launcher.processes().size(), before + 2);
        for (const auto &p : launcher.processes().mid(before))
            launcher.finish(p.handle, p.request.arguments.value(0).endsWith(u"Bad"_s) ? 3 : 0);
        runUntil(at(10, 0, 1));
    }
};

} // namespace

TEST_F(RunNoticesTest, TheSettingChoosesFailuresEveryEndOrNothing)
{
    struct Case
    {
        const char16_t *level;
        QStringList summaries;
    };
    // Level "0" shows nothing, "1" only failures, "2" every end.
    const Case cases[] = {
        {u"0", {}},
        {u"1", {u"Bad failed"_s}},
        {u"2", {u"Good ended"_s, u"Bad failed"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.level).toStdString());
        desk.shown.clear();
        engine.reset();
        settings.setText(settings::DesktopNotify, QString::fromUtf16(c.level));
        runTwo();
        QStringList summaries = desk.summaries();
        summaries.sort();
        QStringList expected = c.summaries;
        expected.sort();
        EXPECT_EQ(summaries, expected);
        // The clock goes back before 10:00, so the next case's jobs start again.
        clock.set(at(9, 59, 59, 500));
    }
    // Without the setting: failures only.
    desk.shown.clear();
    engine.reset();
    settings.setText(settings::DesktopNotify, QString());
    runTwo();
    ASSERT_EQ(desk.shown.size(), 1);
    const DesktopNotice &n = desk.shown[0];
    EXPECT_EQ(n.tag, u"Bad"_s);
    EXPECT_TRUE(n.critical);
    EXPECT_EQ(n.body, u"exit code: 3"_s);
    EXPECT_TRUE(n.actionLabel.isEmpty()); // no history run to show
}

TEST_F(RunNoticesTest, ASuccessIsNormalAndASilencedJobShowsNothing)
{
    settings.setInteger(settings::DesktopNotify, RunNotices::everyEnd);
    // Bad is silenced for itself, so even its failure shows nothing.
    store.writeBoolean(u"Bad"_s, RunNotices::jobValue, false);
    runTwo();
    ASSERT_EQ(desk.summaries(), QStringList{u"Good ended"_s});
    EXPECT_FALSE(desk.shown[0].critical);
    EXPECT_EQ(desk.shown[0].body, u"Ended successfully"_s);
}

TEST_F(RunNoticesTest, EveryKindOfFailureSaysWhatHappened)
{
    settings.setBoolean(settings::LogJobPrestarts, true);
    program(u"Missing"_s, 0);
    program(u"Long"_s, 1, {{u"iTerminationType"_s, u"1"_s}, {u"iTerminationDur"_s, u"1"_s}});
    // Disk needs 100 MB at 10:03 while only 1024 bytes are reported free, so its prestart check
    // refuses the start.
    program(u"Disk"_s, 3, {{u"bCheckPreStart"_s, u"1"_s}, {u"bCheckDiskFree"_s, u"1"_s}, {u"iDiskFreeMb"_s, u"100"_s}});
    store.writeString(u"Copy"_s, u"sJobName"_s, u"Copy"_s);
    // Copy, a type-4 job at 10:04, gets no other values and ends as failed.
    store.writeInteger(u"Copy"_s, u"iJobType"_s, 4);
    store.writeInteger(u"Copy"_s, u"iFrequency"_s, 1);
    store.writeInteger(u"Copy"_s, u"iHour"_s, 10);
    store.writeInteger(u"Copy"_s, u"iMin"_s, 4);
    freeBytes = 1024;
    start();
    // The start failure is set only after start(), so it hits Missing at 10:00; it is cleared
    // before Long starts at 10:01, and Long is then terminated a minute later.
    launcher.setStartFailure(u"No such file or directory"_s);
    runUntil(at(10, 0, 1));
    launcher.setStartFailure({});
    runUntil(at(10, 5, 0));
    // The refused start is told once although every tick of its minute asks again.
    EXPECT_EQ(desk.summaries(), (QStringList{u"Missing could not start"_s, u"Long was terminated"_s,
        u"Disk did not start: its prestart check failed"_s, u"Copy failed"_s}));
    EXPECT_EQ(desk.shown[0].body, u"No such file or directory"_s);
    for (const auto &n : desk.shown)
        EXPECT_TRUE(n.critical);
}

TEST_F(RunNoticesTest, MissedStartsMakeOneNoticePerBatch)
{
    start();
    store.writeString(u"Quiet"_s, u"sJobName"_s, u"Quiet"_s);
    store.writeBoolean(u"Quiet"_s, RunNotices::jobValue, false);
    // Quiet is silenced and left out: A twice and B once make three missed starts, the two true
    // flags make two caught up, and the body names each job once.
    engine->notices().missedStarts({{Job(u"A"_s), true}, {Job(u"B"_s), false}, {Job(u"A"_s), true},
        {Job(u"Quiet"_s), true}});
    ASSERT_EQ(desk.shown.size(), 1);
    EXPECT_EQ(desk.shown[0].summary, u"3 missed starts; 2 caught up"_s);
    EXPECT_EQ(desk.shown[0].body, u"A, B"_s);
    EXPECT_TRUE(desk.shown[0].critical);

    // A batch of only silenced jobs shows nothing, and "never" shows nothing either, so the count
    // stays at one until "failures" is set.
    engine->notices().missedStarts({{Job(u"Quiet"_s), true}});
    settings.setInteger(settings::DesktopNotify, RunNotices::never);
    engine->notices().missedStarts({{Job(u"A"_s), false}});
    EXPECT_EQ(desk.shown.size(), 1);
    settings.setInteger(settings::DesktopNotify, RunNotices::failures);
    engine->notices().missedStarts({{Job(u"A"_s), false}});
    // A single start is named in the singular.
    EXPECT_EQ(desk.shown.last().summary, u"1 missed start; 0 caught up"_s);
}

TEST_F(RunNoticesTest, AServiceProblemIsOneDebugLine)
{
    settings.setBoolean(settings::LogDebugInfo, true);
    start();
    engine->notices().serviceProblem(u"no session bus"_s);
    EXPECT_EQ(logLines().last(),
        u"Debug, desktop notifications: not shown (no session bus); tried again when the service appears"_s);
}

TEST(RunNoticesAction, TheShowOutputDataNamesTheRunAndTheJob)
{
    qint64 run = 0;
    QString key;
    ASSERT_TRUE(RunNotices::parseActionData(RunNotices::actionData(17, u"Nightly backup"_s), &run, &key));
    EXPECT_EQ(run, 17);
    EXPECT_EQ(key, u"Nightly backup"_s);
    // Text not made by actionData is refused.
    EXPECT_FALSE(RunNotices::parseActionData(u"x y"_s, &run, &key));
}

TEST(RunNoticesOutput, TheLastLineIsTheLastThatIsNotBlank)
{
    // Blank and whitespace-only lines at the end are skipped, and the trailing \r is dropped.
    EXPECT_EQ(RunNotices::lastLine("copying\nrsync error: 23\r\n\n  \n"), u"rsync error: 23"_s);
    EXPECT_EQ(RunNotices::lastLine(""), QString());
    // The escape byte becomes U+FFFD, so control codes do not reach the notice.
    EXPECT_EQ(RunNotices::lastLine("a\x1b[31mred"), u"a\uFFFD[31mred"_s);
    const QString longLine = RunNotices::lastLine(QByteArray(500, 'x'));
    // 500 characters are cut to 200, the last one being the ellipsis U+2026.
    EXPECT_EQ(longLine.size(), 200);
    EXPECT_TRUE(longLine.endsWith(QChar(0x2026)));
}

// A real program, so its output goes through the capture into the history.
TEST_F(RunNoticesTest, AFailedRunsNoticeCarriesItsLastOutputLineAndTheRunToShow)
{
    settings.setText(settings::HistoryFile, profile.path(u"history.db"_s));
    // /bin/sh prints a line to stdout, a line to stderr and then a blank line, and exits with 4.
    program(u"Out"_s, 0, {{u"sProgram"_s, u"/bin/sh"_s},
        {u"sCommand Line"_s, u"-c 'echo copying; echo \"rsync: <host> refused\" >&2; echo; exit 4'"_s}});
    PosixProcessLauncher real;
    Engine::Services services{store, settings, log, clock, real, host,
        [](const QString &) { return std::optional<qint64>(qint64(1) << 40); }};
    services.notifier = &desk;
    engine = std::make_unique<Engine>(services);
    engine->readSettings();
    engine->openHistory();
    engine->startOfDay(Engine::StartOfDayKind::StartUp);
    engine->setFirstShow(false);
    engine->notices().setOutputAction(true);
    runUntil(at(10, 0, 0));
    // The real process ends on its own, so the test polls every 10 ms for up to 20 s, handling
    // events and ticking until a notice appears.
    QDeadlineTimer deadline(20000);
    while (desk.shown.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
        engine->tick();
    }
    ASSERT_EQ(desk.shown.size(), 1);
    const DesktopNotice &n = desk.shown[0];
    EXPECT_EQ(n.summary, u"Out failed"_s);
    // The exit code comes first, then the last line that is not blank, here the stderr line
    // although a blank line follows it.
    EXPECT_EQ(n.body, u"exit code: 4\nrsync: <host> refused"_s);
    EXPECT_EQ(n.actionLabel, u"Show output"_s);
    qint64 run = 0;
    QString key;
    ASSERT_TRUE(RunNotices::parseActionData(n.actionData, &run, &key));
    EXPECT_GT(run, 0);
    EXPECT_EQ(key, u"Out"_s);
}
