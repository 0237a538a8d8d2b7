// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QByteArray>
#include <QFile>
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/prctl.h>

// A session bus of the test's own: a dbus-daemon started on a socket in a temporary
// folder, named by DBUS_SESSION_BUS_ADDRESS for the programs the test starts (set after
// any TempProfile), stopped with the test. `connection()` is a connection of the test
// itself, apart from Qt's cached session bus.
class PrivateBus
{
public:
    static bool isAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(); }

    PrivateBus()
    {
        const QString config = m_dir.path() + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
            + QFile::encodeName(m_dir.path())
            + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
              "<allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        // A test that crashes takes its bus with it rather than leave a daemon behind.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
                QStringLiteral("--nofork")});
        if (!m_daemon.waitForStarted(10000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = m_daemon.readLine().trimmed();
        m_saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
        m_name = QStringLiteral("test-bus-") + QString::number(qintptr(this));
    }

    ~PrivateBus()
    {
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
        for (const QString &name : std::as_const(m_others))
            QDBusConnection::disconnectFromBus(name);
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_saved);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    // Another connection each time, as another program would have.
    QDBusConnection connect()
    {
        m_others.append(m_name + QStringLiteral("-") + QString::number(m_others.size()));
        return QDBusConnection::connectToBus(QString::fromLocal8Bit(m_address), m_others.last());
    }
    QByteArray address() const { return m_address; }
    QDBusConnection connection() const
    {
        return QDBusConnection::connectToBus(QString::fromLocal8Bit(m_address), m_name);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QByteArray m_address;
    QByteArray m_saved;
    QString m_name;
    QStringList m_others;
};
