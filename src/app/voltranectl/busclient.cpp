// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "busclient.h"

#include "control/busaddress.h"
#include "control/jobinfo.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

using namespace Qt::StringLiterals;

namespace {
// A scheduler answers between two ticks; a longer wait means it is stuck.
constexpr int callTimeoutMs = 15000;
} // namespace

// The service name is chosen from the registry path by BusAddress::serviceFor, and m_running stays
// empty until isRunning first asks the bus.
BusClient::BusClient(const QString &registryPath)
    : m_connection(QDBusConnection::sessionBus()), m_service(BusAddress::serviceFor(registryPath))
{
    registerWireTypes();
}

bool BusClient::isRunning()
{
    // The bus is asked once and the answer is cached for the client's life, so a scheduler that
    // starts or stops later in the same command is not noticed.
    if (!m_running) {
        // Starts as false so that a missing connection, a missing bus daemon interface or a failed
        // query all leave the answer "not running".
        m_running = false;
        if (m_connection.isConnected() && m_connection.interface()) {
            const QDBusReply<bool> owned = m_connection.interface()->isServiceRegistered(m_service);
            m_running = owned.isValid() && owned.value();
        }
    }
    return *m_running;
}

// QDBus::Block waits for the reply without running the event loop. After 15 s the call returns an
// error reply, which callers tell from success by the message type.
QDBusMessage BusClient::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, BusAddress::objectPath,
        BusAddress::interfaceName, method);
    message.setArguments(arguments);
    return m_connection.call(message, QDBus::Block, callTimeoutMs);
}

// Asks the standard Properties interface for every property of the scheduler's interface in one
// round trip.
QVariantMap BusClient::properties()
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, BusAddress::objectPath,
        u"org.freedesktop.DBus.Properties"_s, u"GetAll"_s);
    message.setArguments({BusAddress::interfaceName});
    const QDBusReply<QVariantMap> reply = m_connection.call(message, QDBus::Block, callTimeoutMs);
    // An error reply and a scheduler that has no properties both give an empty map.
    return reply.isValid() ? reply.value() : QVariantMap();
}
