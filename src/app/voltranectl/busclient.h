// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The scheduler of one registry file on the user's session bus, as a client asks it.
class BusClient
{
public:
    explicit BusClient(const QString &registryPath);

    QString service() const { return m_service; }
    // True when a scheduler owns the registry's bus name.
    bool isRunning();
    // A method call; the reply is an error message when it failed (the scheduler's own
    // error, or none answering).
    QDBusMessage call(const QString &method, const QVariantList &arguments = {});
    // All properties at once; empty when none answered.
    QVariantMap properties();

private:
    QDBusConnection m_connection;
    QString m_service;
    std::optional<bool> m_running;
};
