// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/systemdservice.h"

#include <QTimer>

#include <systemd/sd-daemon.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

SystemdService::SystemdService(QObject *parent) : QObject(parent) {}

bool SystemdService::isManaged()
{
    const char *socket = std::getenv("NOTIFY_SOCKET");
    return socket && *socket;
}

bool SystemdService::outputIsJournal()
{
    const char *stream = std::getenv("JOURNAL_STREAM");
    if (!stream)
        return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2)
        return false;
    struct stat status {};
    if (::fstat(1, &status) != 0)
        return false;
    return status.st_dev == device && status.st_ino == inode;
}

int SystemdService::watchdogInterval()
{
    uint64_t microseconds = 0;
    if (sd_watchdog_enabled(0, &microseconds) <= 0 || microseconds == 0)
        return 0;
    // Half the interval leaves a late tick room before systemd gives up on the program.
    const uint64_t ms = microseconds / 2000;
    return int(std::clamp<uint64_t>(ms, 1, uint64_t(std::numeric_limits<int>::max())));
}

bool SystemdService::notify(const QByteArray &state)
{
    if (!isManaged())
        return false;
    return sd_notify(0, state.constData()) > 0;
}

void SystemdService::ready()
{
    notify("READY=1");
    const int interval = watchdogInterval();
    if (interval <= 0 || m_watchdog)
        return;
    // A timer of the event loop: the keep-alive stops when the loop stops turning.
    m_watchdog = new QTimer(this);
    m_watchdog->setInterval(interval);
    connect(m_watchdog, &QTimer::timeout, this, [this] { notify("WATCHDOG=1"); });
    m_watchdog->start();
    notify("WATCHDOG=1");
}

void SystemdService::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    // One line: a line break would end the assignment early.
    QString line = text;
    line.replace(u'\n', u' ');
    notify("STATUS=" + line.toUtf8());
}

void SystemdService::stopping()
{
    if (m_watchdog)
        m_watchdog->stop();
    notify("STOPPING=1");
}
