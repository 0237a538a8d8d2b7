// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "consolehost.h"

#include "engine/enginetext.h"
#include "platform/systemdservice.h"

#include <QCoreApplication>

#include <cstdio>

const QString ConsoleHost::statusPrefix = QStringLiteral("Status: ");
const QString ConsoleHost::messagePrefix = QStringLiteral("Message: ");

ConsoleHost::ConsoleHost(SystemdService &service)
    : m_service(service), m_journal(SystemdService::outputIsJournal())
{
}

void ConsoleHost::print(const QString &text, LogLevel level)
{
    QByteArray bytes = text.toUtf8() + '\n';
    // The journal reads "<N>" at a line's start as the line's priority and strips it.
    if (m_journal)
        bytes.prepend('<' + QByteArray::number(int(level)) + '>');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void ConsoleHost::logLineAdded(const QString &line, LogLevel level) { print(line, level); }

void ConsoleHost::showStatus(const QString &text)
{
    // The status line shows only the latest text; repeating it every tick says nothing.
    if (text == m_lastStatus)
        return;
    m_lastStatus = text;
    print(statusPrefix + text);
}

void ConsoleHost::showMessage(const QString &text) { print(messagePrefix + text); }

void ConsoleHost::setJobsToday(int count, const QString &nextJob, const QString &when)
{
    // The service sends a status only when it changed.
    m_service.setStatus(EngineText::jobsToday(count)
        + (nextJob.isEmpty() ? QString() : EngineText::statusNextStart(nextJob, when)));
}

void ConsoleHost::processPendingEvents() { QCoreApplication::processEvents(); }

void ConsoleHost::quit() { QCoreApplication::exit(0); }
