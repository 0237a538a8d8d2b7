// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/enginehost.h"
#include "log/logsink.h"

#include <QString>

class SystemdService;

// The engine's host without a desktop: log lines, status texts and messages go to
// standard output; windows, rows and the tray have no counterpart. When standard output
// is the journal each line starts with its syslog priority; under systemd today's job
// count and first start are the service's status.
class ConsoleHost final : public EngineHost, public LogSink
{
public:
    static const QString statusPrefix;
    static const QString messagePrefix;

    explicit ConsoleHost(SystemdService &service);

    void logLineAdded(const QString &line, LogLevel level) override;

    void showStatus(const QString &text) override;
    void showMessage(const QString &text) override;
    void setJobsToday(int count, const QString &nextJob, const QString &when) override;
    void processPendingEvents() override;
    void quit() override;

private:
    void print(const QString &text, LogLevel level = LogLevel::Info);

    SystemdService &m_service;
    const bool m_journal;
    QString m_lastStatus;
};
