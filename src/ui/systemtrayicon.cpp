// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/systemtrayicon.h"

#include <QSystemTrayIcon>

// The QSystemTrayIcon is a child of this object, so it is deleted with it, and it stays hidden
// until add() shows it.
SystemTrayIcon::SystemTrayIcon(QObject *parent) : TrayIcon(parent), m_icon(new QSystemTrayIcon(this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single click and a double click both count as a left click, and a context request
        // counts as a right click; a middle click and unknown reasons emit nothing.
        switch (reason) {
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            emit clicked(Click::Left);
            break;
        case QSystemTrayIcon::Context:
            emit clicked(Click::Right);
            break;
        default:
            break;
        }
    });
}

bool SystemTrayIcon::isSystemTrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool SystemTrayIcon::add(const QIcon &icon, const QString &tip)
{
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
    m_icon->show();
    // The icon is shown either way; the result only says whether a notification area exists to
    // display it.
    return isSystemTrayAvailable();
}

void SystemTrayIcon::change(const QIcon &icon) { m_icon->setIcon(icon); }

void SystemTrayIcon::remove() { m_icon->hide(); }

void SystemTrayIcon::setContextMenu(QMenu *menu) { m_icon->setContextMenu(menu); }

void SystemTrayIcon::setTip(const QString &tip)
{
    if (m_icon)
        m_icon->setToolTip(tip);
}
