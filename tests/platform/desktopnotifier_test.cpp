// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/freedesktopnotifier.h"
#include "support/privatebus.h"

#include <QCoreApplication>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QObject>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The notification service of a desktop, reduced to what it was asked; it can refuse.
class FakeNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call. Its fields follow the method's argument order, and the trailing
    // int (the expiry timeout in the freedesktop Notify signature) is not kept.
    struct Call
    {
        QString app;
        uint replaces;
        QString icon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    // When set, each call is still recorded but is answered with an AccessDenied error whose text
    // is "not now". The tests look for that text in the problem line.
    bool refuse = false;
    // The counter is pre-incremented, so the first new notice gets id 41. The tests expect that id
    // to be reused in replaces and to come back in signals.
    uint nextId = 40;

public Q_SLOTS:
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int)
    {
        calls.append({app, replaces, icon, summary, body, actions, hints});
        if (refuse) {
            sendErrorReply(u"org.freedesktop.DBus.Error.AccessDenied"_s, u"not now"_s);
            return 0;
        }
        // A nonzero replaces id is handed back unchanged, so only new notices use up nextId. In
        // the first test that makes the second Backup notice keep 41 while Mail gets 42.
        return replaces != 0 ? replaces : ++nextId;
    }
};

// Pumps the event loop in 20 ms slices until done holds or 10 s pass. The final call to done()
// decides the result, so a condition met right at the deadline still counts.
bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets pending calls and their replies run their course.
void settle()
{
    // Always runs the full 300 ms. It is used where a test checks that something did not happen,
    // where there is no condition to stop on, and where replies must arrive before the next step.
    QDeadlineTimer deadline(300);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The fake's side of the bus. It exports the fake under the service's path and name, and it can
// broadcast the service's signals to whoever listens.
struct ServiceSide
{
    explicit ServiceSide(QDBusConnection bus) : connection(bus) {}
    bool publish()
    {
        // The object path is registered first. The well-known name is claimed only if that
        // succeeded, because the && stops at the first failure.
        return connection.registerObject(u"/org/freedesktop/Notifications"_s, &fake,
                   QDBusConnection::ExportAllSlots)
            && connection.registerService(u"org.freedesktop.Notifications"_s);
    }
    void signal(const QString &name, const QVariantList &arguments)
    {
        // createSignal builds a broadcast with no destination, sent from the service's path and
        // interface.
        QDBusMessage message = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
            u"org.freedesktop.Notifications"_s, name);
        message.setArguments(arguments);
        connection.send(message);
    }
    QDBusConnection connection;
    FakeNotifications fake;
};

// The body holds a newline, angle brackets and an ampersand, so the first test can check that they
// arrive escaped, not read as markup.
DesktopNotice notice(const QString &tag, const QString &summary, bool critical)
{
    DesktopNotice n;
    n.tag = tag;
    n.summary = summary;
    n.body = u"exit code 2\ncp: <a> & <b> differ"_s;
    n.critical = critical;
    return n;
}

} // namespace

TEST(DesktopNotifier, ANoticeReachesTheServiceAndReplacesTheLastOfItsTag)
{
    PrivateBus bus;
    ServiceSide service(bus.connect());
    ASSERT_TRUE(service.publish());
    FreedesktopNotifier notifier(u"Halvorn"_s, u"voltrane"_s, u"voltrane"_s, bus.connect());
    QStringList problems;
    notifier.setProblemSink([&](const QString &line) { problems << line; });

    notifier.show(notice(u"Backup"_s, u"Backup failed"_s, true));
    ASSERT_TRUE(waitFor([&] { return service.fake.calls.size() == 1; }));
    // The reply to the first call must come in before the second Backup notice is shown. Without
    // it the notifier would have no id 41 to put in replaces.
    settle();
    notifier.show(notice(u"Backup"_s, u"Backup ended"_s, false));
    notifier.show(notice(u"Mail"_s, u"Mail failed"_s, true));
    ASSERT_TRUE(waitFor([&] { return service.fake.calls.size() == 3; }));

    const auto &first = service.fake.calls[0];
    EXPECT_EQ(first.app, u"Halvorn"_s);
    EXPECT_EQ(first.icon, u"voltrane"_s);
    EXPECT_EQ(first.summary, u"Backup failed"_s);
    EXPECT_EQ(first.body, u"exit code 2\ncp: &lt;a&gt; &amp; &lt;b&gt; differ"_s); // markup stays text
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_TRUE(first.actions.isEmpty());
    // A critical notice is sent with urgency 2 and a normal one with 1 (see below). The
    // desktop-entry hint carries the third constructor argument.
    EXPECT_EQ(first.hints.value(u"urgency"_s).toInt(), 2);
    EXPECT_EQ(first.hints.value(u"desktop-entry"_s).toString(), u"voltrane"_s);
    EXPECT_EQ(service.fake.calls[1].replaces, 41u); // the same job's notice is replaced
    EXPECT_EQ(service.fake.calls[1].hints.value(u"urgency"_s).toInt(), 1);
    EXPECT_EQ(service.fake.calls[2].replaces, 0u); // another job's is not
    EXPECT_TRUE(problems.isEmpty());
}

TEST(DesktopNotifier, TheActionComesBackWithItsDataUntilTheNoticeIsClosed)
{
    PrivateBus bus;
    ServiceSide service(bus.connect());
    ASSERT_TRUE(service.publish());
    FreedesktopNotifier notifier(u"Halvorn"_s, u"voltrane"_s, {}, bus.connect());
    QStringList picked;
    notifier.setActionHandler([&](const QString &data) { picked << data; });

    DesktopNotice n = notice(u"Backup"_s, u"Backup failed"_s, true);
    n.actionLabel = u"Show output"_s;
    n.actionData = u"run 17"_s;
    notifier.show(n);
    ASSERT_TRUE(waitFor([&] { return service.fake.calls.size() == 1; }));
    // The actions pair keys with labels. There is a "default" key and a key derived from the label
    // ("Show output" becomes "show-output"), and both use the label's text.
    EXPECT_EQ(service.fake.calls[0].actions,
        (QStringList{u"default"_s, u"Show output"_s, u"show-output"_s, u"Show output"_s}));
    // When the third constructor argument is empty, no desktop-entry hint is sent.
    EXPECT_FALSE(service.fake.calls[0].hints.contains(u"desktop-entry"_s));
    settle();

    service.signal(u"ActionInvoked"_s, {41u, u"show-output"_s});
    // Only id 41, the notice this notifier showed, may reach the handler. No notice here was ever
    // given id 99.
    service.signal(u"ActionInvoked"_s, {99u, u"show-output"_s}); // another program's notice
    ASSERT_TRUE(waitFor([&] { return picked.size() == 1; }));
    EXPECT_EQ(picked, QStringList{u"run 17"_s});

    // Once the notice is closed, its id no longer maps to the action data. Even its default action
    // is then dropped, so picked stays at one entry.
    service.signal(u"NotificationClosed"_s, {41u, 2u});
    settle();
    service.signal(u"ActionInvoked"_s, {41u, u"default"_s});
    settle();
    EXPECT_EQ(picked.size(), 1);
}

TEST(DesktopNotifier, WithoutTheServiceOneProblemLineAndNoRetriesUntilItAppears)
{
    PrivateBus bus;
    FreedesktopNotifier notifier(u"Halvorn"_s, u"voltrane"_s, {}, bus.connect());
    QStringList problems;
    notifier.setProblemSink([&](const QString &line) { problems << line; });

    notifier.show(notice(u"Backup"_s, u"Backup failed"_s, true));
    ASSERT_TRUE(waitFor([&] { return problems.size() == 1; }));
    // The problem line carries the D-Bus error name. The twenty shows that follow must not add
    // another line.
    EXPECT_TRUE(problems[0].contains(u"ServiceUnknown"_s)) << problems[0].toStdString();
    for (int i = 0; i < 20; ++i)
        notifier.show(notice(u"Backup"_s, u"Backup failed"_s, true));
    settle();
    EXPECT_EQ(problems.size(), 1);

    // A daemon that starts later is used at once.
    ServiceSide service(bus.connect());
    // The service is published on the same private bus after the failures. The next show must
    // reach it without any reset of the notifier.
    ASSERT_TRUE(service.publish());
    settle();
    notifier.show(notice(u"Backup"_s, u"Backup failed"_s, true));
    ASSERT_TRUE(waitFor([&] { return service.fake.calls.size() == 1; }));
}

TEST(DesktopNotifier, ARefusingServiceIsAskedOnceThenLeftAlone)
{
    PrivateBus bus;
    ServiceSide service(bus.connect());
    service.fake.refuse = true;
    ASSERT_TRUE(service.publish());
    FreedesktopNotifier notifier(u"Halvorn"_s, u"voltrane"_s, {}, bus.connect());
    QStringList problems;
    notifier.setProblemSink([&](const QString &line) { problems << line; });

    notifier.show(notice(u"Backup"_s, u"Backup failed"_s, true));
    ASSERT_TRUE(waitFor([&] { return problems.size() == 1; }));
    EXPECT_TRUE(problems[0].contains(u"not now"_s));
    for (int i = 0; i < 5; ++i)
        notifier.show(notice(u"Backup"_s, u"Backup failed"_s, true));
    settle();
    // Six shows produce exactly one call and one problem line. After the first refusal the
    // notifier asks no more.
    EXPECT_EQ(service.fake.calls.size(), 1);
    EXPECT_EQ(problems.size(), 1);
}

TEST(DesktopNotifier, WithoutABusNothingIsSentAndOneProblemIsSaid)
{
    // The address names a socket that does not exist, so the connection never opens. Both shows
    // together must give the single line "no session bus".
    FreedesktopNotifier notifier(u"Halvorn"_s, u"voltrane"_s, {},
        QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"halvorn-no-bus"_s));
    QStringList problems;
    notifier.setProblemSink([&](const QString &line) { problems << line; });
    notifier.show(notice(u"Backup"_s, u"Backup failed"_s, true));
    notifier.show(notice(u"Backup"_s, u"Backup failed"_s, true));
    EXPECT_EQ(problems, QStringList{u"no session bus"_s});
    // A connection opened under a name stays registered under that name until it is disconnected
    // by it, so the name is released here.
    QDBusConnection::disconnectFromBus(u"halvorn-no-bus"_s);
}

#include "desktopnotifier_test.moc"
