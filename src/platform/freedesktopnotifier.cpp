// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/freedesktopnotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// The service, object path and interface that the notification specification names. Every call and
// signal subscription below uses all three.
const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;
const QString interface = u"org.freedesktop.Notifications"_s;
// The action a click on the notice's body invokes, and our own one.
const QString defaultAction = u"default"_s;
const QString ownAction = u"show-output"_s;

// The urgency hint's values. They are sent as a byte, the type the hint is declared with.
enum Urgency : uchar { Normal = 1, Critical = 2 };

// The body may be read as markup (the servers that show it plainly are few): a program's
// output line holding "<" or "&" must reach the screen as written.
QString plainBody(const QString &text) { return text.toHtmlEscaped(); }

} // namespace

FreedesktopNotifier::FreedesktopNotifier(const QString &appName, const QString &icon,
    const QString &desktopEntry, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_appName(appName), m_icon(icon), m_desktopEntry(desktopEntry), m_bus(bus)
{
    // Without a bus, no signals are subscribed. show() then drops each notice and reports through
    // failed().
    if (!m_bus.isConnected())
        return;
    // These signals arrive for notices of every application. Ids that are absent from m_actions
    // are ignored.
    m_bus.connect(service, path, interface, u"ActionInvoked"_s, this,
        SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, u"NotificationClosed"_s, this,
        SLOT(onClosed(uint, uint)));
    // A daemon that starts later is used at once.
    auto *watcher = new QDBusServiceWatcher(service, m_bus,
        QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        // A newly registered daemon ends the quiet period at once, and the next failure is
        // reported again.
        m_quietUntil = QDeadlineTimer(0);
        m_reported = false;
    });
}

void FreedesktopNotifier::show(const DesktopNotice &notice)
{
    // While quiet, a notice is dropped without a call and without a report.
    if (!m_quietUntil.hasExpired())
        return;
    if (!m_bus.isConnected()) {
        failed(u"no session bus"_s);
        return;
    }
    QStringList actions;
    // Actions go as key/label pairs. Both keys carry the same label, so a click on the body and on
    // the button both reach the same handler.
    if (!notice.actionLabel.isEmpty())
        actions << defaultAction << notice.actionLabel << ownAction << notice.actionLabel;
    QVariantMap hints;
    hints.insert(u"urgency"_s, QVariant::fromValue(uchar(notice.critical ? Critical : Normal)));
    if (!m_desktopEntry.isEmpty())
        hints.insert(u"desktop-entry"_s, m_desktopEntry);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"Notify"_s);
    // Critical notices stay until the user closes them (the service decides); -1 lets the
    // service choose for the others.
    call << m_appName << m_ids.value(notice.tag, 0u) << m_icon << notice.summary << plainBody(notice.body)
         << actions << hints << qint32(-1);
    // The call returns at once. The watcher is parented to this object and is deleted in shown()
    // once the reply or timeout arrives.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    // Tag and data are captured by value, since the notice may be gone when the reply comes. The
    // data is empty without a label, so shown() forgets any earlier action for the tag.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, tag = notice.tag, data = notice.actionLabel.isEmpty() ? QString() : notice.actionData](
            QDBusPendingCallWatcher *w) { shown(w, tag, data); });
}

void FreedesktopNotifier::shown(QDBusPendingCallWatcher *call, const QString &tag,
    const QString &actionData)
{
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        failed(reply.error().name() + u": "_s + reply.error().message());
        return;
    }
    const uint id = reply.value();
    const uint previous = m_ids.value(tag, 0u);
    // The service may answer with a new id rather than replacing the old notice. For example, tag
    // "a" held id 7 and the reply gives 9: the action stored under 7 is dropped, and "a" maps to
    // 9.
    if (previous != id)
        m_actions.remove(previous);
    m_ids.insert(tag, id);
    if (actionData.isEmpty())
        m_actions.remove(id);
    else
        m_actions.insert(id, actionData);
    m_reported = false;
}

void FreedesktopNotifier::failed(const QString &why)
{
    // Every failure restarts the quiet period. Only the first failure since the last success or
    // registration reaches the sink.
    m_quietUntil = QDeadlineTimer(quietPeriodMs);
    if (m_reported)
        return;
    m_reported = true;
    if (m_problem)
        m_problem(why);
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != defaultAction && actionKey != ownAction)
        return;
    const auto data = m_actions.constFind(id);
    if (data != m_actions.cend() && m_action)
        m_action(*data);
}

// The close reason is unused. m_ids keeps the id, so the tag's next notice still asks to replace
// it.
void FreedesktopNotifier::onClosed(uint id, uint) { m_actions.remove(id); }
