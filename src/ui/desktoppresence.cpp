// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/desktoppresence.h"

#include "ui/miniform.h"
#include "ui/presencetext.h"

#include <QWidget>

// m_main is a QPointer, so a main window that has been destroyed reads as null in every later
// check here. The mini form gets no Qt parent and is deleted by the destructor.
DesktopPresence::DesktopPresence(QWidget *mainWindow, TrayIcon &tray, Settings &settings,
    Hooks hooks, QObject *parent)
    : QObject(parent), m_main(mainWindow), m_tray(tray), m_hooks(std::move(hooks)),
      m_mini(new MiniForm(settings))
{
    m_mini->setWindowTitle(QString());
    // The mini window may hide only while something else keeps the program reachable: a registered
    // icon on an available tray, or a visible main window.
    m_mini->setMayHide([this] { return hasTrayIcon() || (m_main && m_main->isVisible()); });
    // The two mini window buttons differ only in the page that restoreFromMini asks the main
    // window to open on.
    connect(m_mini, &MiniForm::restoreClicked, this, [this] { restoreFromMini(Page::Scheduler); });
    connect(m_mini, &MiniForm::logClicked, this, [this] { restoreFromMini(Page::Log); });
    connect(m_mini, &MiniForm::closeClicked, this, &DesktopPresence::closeFromMini);
    connect(&m_tray, &TrayIcon::clicked, this, &DesktopPresence::trayClicked);
}

DesktopPresence::~DesktopPresence()
{
    // The menu is taken off the tray before this object ends, since setTrayMenu leaves it owned by
    // the caller.
    m_tray.setContextMenu(nullptr);
    delete m_mini;
}

void DesktopPresence::setTrayMenu(QMenu *menu) { m_tray.setContextMenu(menu); }

void DesktopPresence::addTrayIcon()
{
    // Each registration starts again at frame 0. m_registered keeps the result of add(): while it
    // is false, setTrayFrame and removeTrayIcon leave the tray alone.
    m_frame = 0;
    m_registered = m_tray.add(m_frames.frame(0), PresenceText::trayTip());
}

void DesktopPresence::removeTrayIcon()
{
    if (m_registered)
        m_tray.remove();
    m_registered = false;
}

// A registered icon still counts as absent when the system tray is not available.
bool DesktopPresence::hasTrayIcon() const { return m_registered && m_tray.isSystemTrayAvailable(); }

void DesktopPresence::setTrayFrame(int frame)
{
    // Folds any int, negative ones too, into 0..count-1. If count were 4, -1 gives ((-1 % 4) + 4)
    // % 4 = 3 and 9 gives 1. Repeating the current frame then skips change().
    frame = ((frame % TrayFrames::count) + TrayFrames::count) % TrayFrames::count;
    if (!m_registered || frame == m_frame)
        return;
    m_frame = frame;
    m_tray.change(m_frames.frame(frame));
}

bool DesktopPresence::isMiniWindowVisible() const { return m_mini->isVisible(); }

void DesktopPresence::showMiniWindow()
{
    if (!m_mini->isVisible())
        m_mini->showStored();
}

void DesktopPresence::closeMiniWindow()
{
    if (m_mini->isVisible())
        m_mini->closeStored();
}

void DesktopPresence::setMiniJobCount(const QString &text) { m_mini->setJobCount(text); }

void DesktopPresence::setMiniCaption(const QString &text) { m_mini->setClock(text); }

void DesktopPresence::setNextStart(const QString &text)
{
    // The tip keeps its own first line; the next start follows it.
    m_tray.setTip(PresenceText::trayTip() + u'\n' + text);
    m_mini->setToolTip(text);
}

void DesktopPresence::trayClicked(TrayIcon::Click click)
{
    // A right click only opens the menu, which the panel or QSystemTrayIcon shows.
    if (click != TrayIcon::Click::Left || !m_main)
        return;
    // A window already on screen is only brought to the front. A hidden or minimized one is left
    // to the hook, which may ask a password. Without a hook it is simply shown normal.
    if (m_main->isVisible() && !m_main->isMinimized()) {
        m_main->raise();
        m_main->activateWindow();
    } else if (m_hooks.showFromTray) {
        m_hooks.showFromTray();
    } else {
        m_main->showNormal();
    }
}

void DesktopPresence::restoreFromMini(Page page)
{
    // A refused password leaves the mini window as it is.
    if (m_hooks.restore) {
        // A refused restore returns before closeMiniWindow(), so the mini window stays.
        if (!m_hooks.restore(page))
            return;
    } else if (m_main) {
        m_main->showNormal();
    }
    closeMiniWindow();
}

void DesktopPresence::closeFromMini()
{
    // The mini window closes before the close question. It comes back through showStored() when
    // the close is refused.
    m_mini->closeStored();
    // Without a hook, QWidget::close() decides. A main window that is already gone counts as
    // refused.
    const bool closed = m_hooks.close ? m_hooks.close() : (m_main && m_main->close());
    if (!closed)
        m_mini->showStored();
}
