// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"

#include "control/controltext.h"
#include "control/filescheduler.h"

#include <QJsonDocument>

#include <cstdio>

using namespace Qt::StringLiterals;

// Neither the bus connection nor the files are touched here. Both are made on first use, so a
// command such as check never connects or reads the registry.
Context::Context(const QString &registryPath, bool json) : m_registryPath(registryPath), m_json(json) {}

Context::~Context() = default;

BusClient &Context::bus()
{
    // Built once and kept, so every bus call of one command goes through the same client and its
    // cached isRunning answer.
    if (!m_bus)
        m_bus = std::make_unique<BusClient>(m_registryPath);
    return *m_bus;
}

FileScheduler &Context::fileScheduler()
{
    // Shared by files() and historyPath(), so the registry is read once however many of them a
    // command calls.
    if (!m_files)
        m_files = std::make_unique<FileScheduler>(m_registryPath);
    return *m_files;
}

std::optional<SchedulerView *> Context::files(int *status)
{
    FileScheduler &files = fileScheduler();
    // A non-empty problem means the file exists but could not be read. The caller gets nothing and
    // must return *status, which already holds 1.
    if (!files.problem().isEmpty()) {
        *status = fail(Failed, u"RegistryUnreadable"_s, ControlText::registryUnreadable(m_registryPath, files.problem()));
        return std::nullopt;
    }
    // The view may be null when there is no registry file; callers treat that as an empty job
    // list.
    return files.view();
}

QString Context::historyPath() { return fileScheduler().historyPath(); }

void Context::print(const QString &text)
{
    // The UTF-8 bytes are written as they are. Error messages, by contrast, go to standard error
    // in the local encoding.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void Context::printJson(const QJsonObject &document)
{
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int Context::fail(int status, const QString &code, const QString &text)
{
    std::fprintf(stderr, "voltranectl: %s\n", text.toLocal8Bit().constData());
    // The error document also goes to standard output, so a JSON reader still gets one document
    // when a command fails.
    if (m_json)
        printJson({{u"error"_s, code}, {u"message"_s, text}});
    return status;
}

int Context::usage(const QString &text)
{
    // There is no JSON form here: usage errors go to standard error only, even in JSON mode.
    std::fprintf(stderr, "voltranectl: %s\nTry 'voltranectl --help'.\n", text.toLocal8Bit().constData());
    return Usage;
}

int Context::noScheduler()
{
    return fail(NoScheduler, u"NoScheduler"_s,
        u"no scheduler runs for the registry "_s + m_registryPath
            + u" (start voltrane or voltraned, or check that they can reach the session bus)"_s);
}
