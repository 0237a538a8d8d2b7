// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "platform/desktopnotifier.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QDBusPendingCallWatcher;

// Notices through the freedesktop notification service (org.freedesktop.Notifications) on
// the session bus. Calls never wait: a daemon that hangs cannot hold up the timer loop.
// Without a bus or a service, or when the service refuses, the notice is dropped, the
// problem is reported once, and nothing is sent again until the service appears on the bus
// or a quiet period has passed, so a missing daemon costs one line, not one per run.
class FreedesktopNotifier : public QObject, public DesktopNotifier
{
    Q_OBJECT
public:
    using ProblemSink = std::function<void(const QString &line)>;
    using ActionHandler = std::function<void(const QString &data)>;

    // `icon` is an icon name of the theme or a file path; `desktopEntry` the program's
    // .desktop file name without its extension.
    FreedesktopNotifier(const QString &appName, const QString &icon, const QString &desktopEntry,
        const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void setProblemSink(ProblemSink sink) { m_problem = std::move(sink); }
    // Called with a notice's `actionData` when the user picks its action.
    void setActionHandler(ActionHandler handler) { m_action = std::move(handler); }

    void show(const DesktopNotice &notice) override;

    // How long a refused or missing service is left alone.
    static constexpr int quietPeriodMs = 10 * 60 * 1000;
    static constexpr int callTimeoutMs = 5000;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onClosed(uint id, uint reason);

private:
    void shown(QDBusPendingCallWatcher *call, const QString &tag, const QString &actionData);
    void failed(const QString &why);

    QString m_appName;
    QString m_icon;
    QString m_desktopEntry;
    QDBusConnection m_bus;
    ProblemSink m_problem;
    ActionHandler m_action;
    // By tag: the id of the notice shown last, for replaces_id.
    QHash<QString, uint> m_ids;
    // By notice id: the data of its action.
    QHash<uint, QString> m_actions;
    QDeadlineTimer m_quietUntil{0};
    bool m_reported = false;
};
