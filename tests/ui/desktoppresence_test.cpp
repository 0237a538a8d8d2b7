// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/engine.h"
#include "engine/enginehost.h"
#include "log/activitylog.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/fakeclock.h"
#include "support/fakeprocesslauncher.h"
#include "support/tempprofile.h"
#include "support/ui/faketrayicon.h"
#include "ui/desktoppresence.h"
#include "ui/presencetext.h"
#include "ui/miniform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Click = TrayIcon::Click;
using Page = DesktopPresence::Page;

namespace {

// A close by the window manager, as opposed to one by the program.
bool closeByWindowManager(QWidget &window)
{
    // Marked spontaneous, the event reads as coming from the window system; the presence can tell
    // the two kinds of close apart only by this flag.
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    // Straight to the handler: sendEvent would mark the event as the program's own.
    static_cast<QObject &>(window).event(&event);
    // An ignored event means the handler refused the close and the window stays.
    return event.isAccepted();
}

// The hooks record every call the presence makes, and the three flags decide what those calls
// answer. The presence itself is built on first use.
class DesktopPresenceTest : public ::testing::Test
{
protected:
    DesktopPresenceTest()
    {
        // Counts each request from the tray and shows the window, so a second left click finds it
        // already visible.
        hooks.showFromTray = [this] {
            ++trayShows;
            window.show();
        };
        // Records each page asked for. With showPassword false, the window stays hidden and the
        // call returns false, which the presence takes as a refusal.
        hooks.restore = [this](Page page) {
            restores.append(page);
            if (showPassword)
                window.show();
            return showPassword;
        };
        // Each call counts as one question, and closeAllowed is the answer handed back.
        hooks.close = [this] {
            ++closeQuestions;
            return closeAllowed;
        };
    }

    DesktopPresence &presence()
    {
        // Built on the first call, so anything a test sets first is in place when the presence is
        // made: tray.available, settings, hooks.
        if (!m_presence)
            m_presence = std::make_unique<DesktopPresence>(&window, tray, settings, hooks);
        return *m_presence;
    }
    QToolButton *button(const char *name)
    {
        // The button is looked up by object name inside the mini window. A name that matches
        // nothing gives nullptr.
        return presence().miniForm().findChild<QToolButton *>(QString::fromLatin1(name));
    }

    TempProfile profile;
    // Members are built in declaration order, so profile, registry and settings must keep this
    // order: each takes the one before.
    Registry registry{Registry::Role::ShortLived, profile.registryPath()};
    Settings settings{registry};
    QMainWindow window;
    FakeTrayIcon tray;
    DesktopPresence::Hooks hooks;
    int trayShows = 0;
    QList<Page> restores;
    bool showPassword = true;
    bool closeAllowed = true;
    int closeQuestions = 0;

private:
    // Declared last, so it is destroyed first, before the window and tray it was given.
    std::unique_ptr<DesktopPresence> m_presence;
};

// Forwards the engine's tray frames to the presence, as the main window does.
class TrayHost final : public EngineHost
{
public:
    // Keeps a reference, so the presence must outlive the host.
    explicit TrayHost(DesktopPresence &presence) : m_presence(presence) {}
    void showStatus(const QString &) override {}
    void showMessage(const QString &) override {}
    void processPendingEvents() override {}
    void quit() override {}
    // Only the frame is passed on; the other host calls do nothing here.
    void setTrayFrame(int frame) override { m_presence.setTrayFrame(frame); }

private:
    DesktopPresence &m_presence;
};

} // namespace

TEST_F(DesktopPresenceTest, TheIconGoesRoundItsEightCachedFramesAndStandsStillWhileSuspended)
{
    presence().addTrayIcon();
    ASSERT_TRUE(tray.shown);
    EXPECT_EQ(tray.tip, u"Halvorn"_s);
    TrayHost host(presence());
    FakeClock clock;
    FakeProcessLauncher launcher;
    JobStore store(registry);
    ActivityLog log(settings, clock);
    settings.setText(settings::LogFile, profile.path(u"test.log"_s));
    // The last service answers every lookup with no value.
    Engine engine({store, settings, log, clock, launcher, host, [](const QString &) { return std::nullopt; }});
    engine.readSettings();
    engine.setFirstShow(false);
    // Nine ticks 250 ms apart, plus the icon set by addTrayIcon, make ten icons: frames 0 to 7,
    // then 0 and 1 again.
    for (int i = 0; i < 9; ++i) {
        clock.advanceMs(250);
        engine.tick();
    }
    ASSERT_EQ(tray.icons.size(), 10);
    // Eight different icons in turn, then the first again; each frame is one icon made once.
    EXPECT_EQ(QSet<qint64>(tray.icons.begin(), tray.icons.begin() + 8).size(), 8);
    EXPECT_EQ(tray.icons[8], tray.icons[0]);
    EXPECT_EQ(tray.icons[9], tray.icons[1]);

    // While suspended, eight more ticks add no icon.
    engine.suspendAll();
    for (int i = 0; i < 8; ++i) {
        clock.advanceMs(250);
        engine.tick();
    }
    EXPECT_EQ(tray.icons.size(), 10);
    engine.restartAll();
    // One tick after restarting adds one icon: 10 becomes 11.
    engine.tick();
    EXPECT_EQ(tray.icons.size(), 11);

    // Handing over the frame it already shows costs nothing.
    presence().setTrayFrame(presence().trayFrame());
    EXPECT_EQ(tray.icons.size(), 11);
}

TEST_F(DesktopPresenceTest, ALeftClickShowsTheHiddenWindowARightClickNever)
{
    presence().addTrayIcon();
    tray.click(Click::Right);
    EXPECT_FALSE(window.isVisible());
    tray.click(Click::Left);
    EXPECT_EQ(trayShows, 1);
    EXPECT_TRUE(window.isVisible());
    // Already showing: brought forward without asking again.
    tray.click(Click::Left);
    EXPECT_EQ(trayShows, 1);
    QMenu menu;
    // The menu goes straight to the tray.
    presence().setTrayMenu(&menu);
    EXPECT_EQ(tray.menu, &menu);
}

TEST_F(DesktopPresenceTest, AWindowManagerCloseHidesTheMiniWindowOnlyWithATrayToComeBackBy)
{
    // With no tray available, addTrayIcon makes none, and a window manager close is refused so the
    // mini window cannot vanish with no way back.
    tray.available = false;
    presence().addTrayIcon();
    EXPECT_FALSE(presence().hasTrayIcon());
    presence().showMiniWindow();
    EXPECT_FALSE(closeByWindowManager(presence().miniForm()));
    EXPECT_TRUE(presence().isMiniWindowVisible());

    tray.available = true;
    presence().addTrayIcon();
    // Once a tray exists, the same close hides the mini window.
    closeByWindowManager(presence().miniForm());
    EXPECT_FALSE(presence().isMiniWindowVisible());

    // The program's end closes it in any case: QApplication::quit closes every window.
    tray.available = false;
    presence().showMiniWindow();
    // Moved before the close so the stored left edge, 130, shows the position is saved on this
    // path too.
    presence().miniForm().move(130, 140);
    EXPECT_TRUE(presence().miniForm().close());
    EXPECT_FALSE(presence().isMiniWindowVisible());
    EXPECT_EQ(settings.integer(settings::MiniFormLeft), 130);
}

TEST_F(DesktopPresenceTest, TheMiniWindowsButtonsGoToTheirPagesAndARefusalKeepsIt)
{
    presence().addTrayIcon();
    presence().showMiniWindow();
    // With the restore refused, both buttons still ask for their page, and the mini window stays
    // while the main window stays hidden.
    showPassword = false;
    button("RestoreButton")->click();
    button("LogButton")->click();
    // RestoreButton asks for the scheduler page, LogButton for the log page.
    EXPECT_EQ(restores, QList<Page>({Page::Scheduler, Page::Log}));
    EXPECT_TRUE(presence().isMiniWindowVisible());
    EXPECT_FALSE(window.isVisible());

    showPassword = true;
    // This time the restore is accepted: the mini window goes and the main window shows.
    button("LogButton")->click();
    EXPECT_EQ(restores.last(), Page::Log);
    EXPECT_FALSE(presence().isMiniWindowVisible());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(DesktopPresenceTest, ClosingFromTheMiniWindowBringsItBackWhenRefused)
{
    settings.setInteger(settings::MiniFormLeft, 150);
    settings.setInteger(settings::MiniFormTop, 120);
    presence().addTrayIcon();
    presence().showMiniWindow();
    // Opens at the stored 150,120.
    EXPECT_EQ(presence().miniForm().pos(), QPoint(150, 120));
    presence().miniForm().move(170, 130);

    // A refused close still saves the moved position, 170,130, and keeps the mini window up.
    closeAllowed = false;
    button("CloseButton")->click();
    EXPECT_EQ(closeQuestions, 1);
    EXPECT_TRUE(presence().isMiniWindowVisible());
    EXPECT_EQ(settings.integer(settings::MiniFormLeft), 170);
    EXPECT_EQ(settings.integer(settings::MiniFormTop), 130);

    closeAllowed = true;
    // Accepted on the second try: two questions in all, and the mini window is gone.
    button("CloseButton")->click();
    EXPECT_EQ(closeQuestions, 2);
    EXPECT_FALSE(presence().isMiniWindowVisible());
}

TEST_F(DesktopPresenceTest, TheMiniWindowKeepsItsStoredSizeWithoutGrowing)
{
    presence().addTrayIcon();
    presence().showMiniWindow();
    // The size as first shown, at least 104 by 41.
    const QSize designed = presence().miniForm().size();
    EXPECT_GE(designed.width(), 104);
    EXPECT_GE(designed.height(), 41);
    // Three rounds of closing and showing must neither grow it nor change the stored width.
    for (int i = 0; i < 3; ++i) {
        presence().closeMiniWindow();
        presence().showMiniWindow();
    }
    EXPECT_EQ(presence().miniForm().size(), designed);
    EXPECT_EQ(settings.integer(settings::MiniFormWidth), designed.width());
}

TEST_F(DesktopPresenceTest, TheTipAndTheMiniWindowsHintNameTheNextStart)
{
    presence().addTrayIcon();
    // The tip holds the program name and the next start on two lines; the mini window's hint holds
    // only the next start.
    presence().setNextStart(PresenceText::nextStart(u"Backup"_s, u"2026-12-14 02:30:00"_s));
    EXPECT_EQ(tray.tip, u"Halvorn\nNext: Backup at 2026-12-14 02:30:00"_s);
    EXPECT_EQ(presence().miniForm().toolTip(), u"Next: Backup at 2026-12-14 02:30:00"_s);
}
