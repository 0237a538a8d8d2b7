// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// The desktop program's two timers on the real clock: the engine's, which sleeps between
// the moments it can do anything, and the screen's, which keeps the clocks on screen.

#include "engine/engine.h"
#include "engine/enginetimer.h"
#include "log/activitylog.h"
#include "platform/clock.h"
#include "platform/datetimetext.h"
#include "platform/posixprocesslauncher.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/tempprofile.h"
#include "ui/mainform.h"
#include "ui/mainformtext.h"
#include "ui/trayhooks.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class DesktopTimersTest : public ::testing::Test
{
protected:
    TempProfile profile;
    Registry registry{Registry::Role::Scheduler};
    JobStore store{registry};
    Settings settings{registry};
    SystemClock clock;
    ActivityLog log{settings, clock};
    PosixProcessLauncher launcher;
    std::unique_ptr<MainForm> form;

    void SetUp() override
    {
        settings.setText(settings::LogFile, profile.path(u"test.log"_s));
        settings.setText(settings::InstalledVersion, MainFormText::version());
    }
    void TearDown() override
    {
        if (form)
            form->closeWithoutQuestions();
    }
    void open()
    {
        form = std::make_unique<MainForm>(MainForm::Services{store, settings, log, clock, launcher,
            [](const QString &) { return std::optional<qint64>(qint64(1) << 40); }});
        form->start({u"voltrane"_s});
    }
    QLabel *clockPanel() const { return form->findChild<QLabel *>(u"ClockPanel"_s); }
};

// With nothing running and one job due a few seconds ahead, the engine looks at start-up,
// then not again before the job's second (bar a change of minute), and starts it on it.
TEST_F(DesktopTimersTest, TheEngineSleepsUntilTheJobsSecondAndStartsItThen)
{
    const QDateTime due = QDateTime::currentDateTime().addSecs(4).addMSecs(
        -QDateTime::currentDateTime().time().msec() + 1000);
    if (due.date() != QDate::currentDate())
        GTEST_SKIP() << "the job would be tomorrow's";
    store.writeString(u"Soon"_s, u"sJobName"_s, u"Soon"_s);
    store.writeInteger(u"Soon"_s, u"iFrequency"_s, 1);
    store.writeInteger(u"Soon"_s, u"iHour"_s, due.time().hour());
    store.writeInteger(u"Soon"_s, u"iMin"_s, due.time().minute());
    store.writeInteger(u"Soon"_s, u"iSec"_s, due.time().second());
    store.writeString(u"Soon"_s, u"sProgram"_s, u"/bin/true"_s);
    open();
    QList<qint64> looks; // ms since the epoch
    EngineTimer timer(form->engine(), launcher, registry.path(), [&looks] {
        looks.append(QDateTime::currentMSecsSinceEpoch());
        return true;
    });
    const qint64 begin = QDateTime::currentMSecsSinceEpoch();
    timer.start();
    QDeadlineTimer deadline(due.toMSecsSinceEpoch() - begin + 5000);
    while (store.readString(u"Soon"_s, u"sLastStartTime"_s).isEmpty() && !deadline.hasExpired())
        QTest::qWait(20);

    EXPECT_EQ(store.readString(u"Soon"_s, u"sLastStartTime"_s), DateTimeText::longTime(due.time()));
    int between = 0;
    for (const qint64 at : std::as_const(looks)) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(at);
        // The first look; a change of minute; the registry's own writes, looked at again
        // 100 ms and 1 s after them.
        if (at - begin > 1500 && at < due.toMSecsSinceEpoch() && when.time().second() != 0)
            ++between;
    }
    // On a loaded machine the looks after the registry's own writes can come late; a timer
    // at every interval would have looked some ten times or more in those seconds.
    EXPECT_LE(between, 4) << looks.size() << " looks";
}

// The clock panel changes on each second's edge while the window is on the screen, and
// nothing changes it while nothing shows it; the engine never looks here.
TEST_F(DesktopTimersTest, TheClockPanelTicksOnSecondEdgesWhileShown)
{
    open();
    ASSERT_TRUE(form->isVisible());
    QStringList seen;
    int current = 0;
    int samples = 0;
    for (QDeadlineTimer deadline(2600); !deadline.hasExpired(); ++samples) {
        QTest::qWait(20);
        const QString text = clockPanel()->text();
        if (seen.isEmpty() || seen.constLast() != text)
            seen.append(text);
        if (text == DateTimeText::longTime(QTime::currentTime()))
            ++current;
    }
    ASSERT_GE(seen.size(), 3) << seen.join(u',').toStdString();
    // Each text is the second after the one before: no second left out, none shown late.
    for (qsizetype i = 2; i < seen.size(); ++i)
        EXPECT_EQ(QTime::fromString(seen[i - 1], u"HH:mm:ss"_s).addSecs(1),
            QTime::fromString(seen[i], u"HH:mm:ss"_s)) << seen.join(u',').toStdString();
    // Mostly the second it is: a loaded machine may show one late now and then.
    EXPECT_GT(current * 2, samples);

    form->hide();
    QTest::qWait(100);
    const QString hidden = clockPanel()->text();
    QTest::qWait(1200);
    EXPECT_EQ(clockPanel()->text(), hidden);
}

class TurningTray : public TrayHooks
{
public:
    int frames = 0;
    bool hasTrayIcon() const override { return true; }
    void setTrayFrame(int) override { ++frames; }
};

// The tray icon turns at every interval with no engine looking, and stands still while
// every job is suspended.
TEST_F(DesktopTimersTest, TheTrayTurnsAtEveryIntervalUnlessSuspended)
{
    TurningTray tray;
    form = std::make_unique<MainForm>(MainForm::Services{store, settings, log, clock, launcher,
        [](const QString &) { return std::optional<qint64>(qint64(1) << 40); }});
    form->setTrayHooks(&tray);
    form->start({u"voltrane"_s});
    QTest::qWait(1100);
    EXPECT_GE(tray.frames, 3); // four a second; a loaded machine may lose one
    form->suspendAll();
    const int suspended = tray.frames;
    QTest::qWait(600);
    EXPECT_EQ(tray.frames, suspended);
    form->restartAll();
    QTest::qWait(600);
    EXPECT_GT(tray.frames, suspended);
    form->closeWithoutQuestions();
    form = nullptr; // before the tray it points at
}

} // namespace
