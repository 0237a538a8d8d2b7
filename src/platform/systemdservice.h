// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QObject>
#include <QString>

class QTimer;

// voltraned's side of systemd's service protocol: readiness, a status line, the watchdog
// and the stop, sent to the socket systemd names in NOTIFY_SOCKET. Outside systemd every
// call does nothing. Also tells whether standard output is the journal, where lines carry
// a syslog priority.
class SystemdService : public QObject
{
    Q_OBJECT
public:
    explicit SystemdService(QObject *parent = nullptr);

    // Whether systemd listens at all (NOTIFY_SOCKET is set).
    static bool isManaged();
    // Whether standard output is the journal's stream: JOURNAL_STREAM names its device and
    // inode. A redirected output inherits the variable but not the stream.
    static bool outputIsJournal();

    // The program is up: its first Start of Day is done. Starts the watchdog when the unit
    // asks for one.
    void ready();
    // The one-line status `systemctl status` shows; sent only when it changed.
    void setStatus(const QString &text);
    // The program is ending.
    void stopping();

    // The watchdog's keep-alive interval in milliseconds (half of what systemd gives), or 0
    // when no watchdog is asked for.
    static int watchdogInterval();

private:
    bool notify(const QByteArray &state);

    QString m_status;
    QTimer *m_watchdog = nullptr;
};
