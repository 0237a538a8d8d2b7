// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/busaddress.h"
#include "control/schedulerbus.h"
#include "history/runhistory.h"
#include "support/files.h"
#include "support/privatebus.h"
#include "support/schedulerfixture.h"
#include "support/writelock.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The scheduler's engine on a bus of the test's own, asked through a second connection as
// another program would ask it.
class SchedulerBusTest : public EngineFixture
{
protected:
    // Every test starts at 14:05:09 on one fixed day, so next starts and JobsToday come out the
    // same on every run.
    SchedulerBusTest() : EngineFixture(QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        // Without a dbus-daemon to run a private bus, each test here is skipped rather than
        // failed.
        if (!PrivateBus::isAvailable())
            GTEST_SKIP() << "dbus-daemon is not installed";
        registerWireTypes();
        // Three jobs in total: Backup daily at 15:00, Early one daily at 14:30, and Manual, which
        // has iCustomTimeType -1 and no frequency and is later listed as on demand and secure.
        addJob(u"Backup"_s, 15, 0);
        addJob(u"Early one"_s, 14, 30);
        store.writeString(u"Manual"_s, u"sJobName"_s, u"Manual"_s);
        store.writeInteger(u"Manual"_s, u"iCustomTimeType"_s, -1);
        store.writeString(u"Manual"_s, u"sProgram"_s, u"/bin/true"_s);
        store.writeBoolean(u"Manual"_s, u"bSecureJob"_s, true);
        startEngine(Engine::StartOfDayKind::StartUp, [](const QString &) { return qint64(1) << 40; });
        bus = std::make_unique<PrivateBus>();
        ASSERT_TRUE(bus->isRunning());
        // The hooks only count reload and wake requests, so a test can check that a bus call asked
        // for each one exactly once.
        server = std::make_unique<SchedulerBus>(*engine, store, clock, u"voltraned"_s,
            registry.path(), SchedulerBus::Hooks{[this] { ++reloads; }, [this] { ++wakes; }});
        ASSERT_TRUE(server->publish(bus->connection()));
        // A second connection, named "client", sends the calls as another program would; TearDown
        // disconnects it by that name.
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromLocal8Bit(bus->address()), u"client"_s));
        ASSERT_TRUE(client->isConnected());
    }

    void TearDown() override
    {
        // Torn down in reverse order of setup: the client and its named connection first, then the
        // server, then the bus, and the engine last.
        client.reset();
        QDBusConnection::disconnectFromBus(u"client"_s);
        server.reset();
        bus.reset();
        EngineFixture::TearDown();
    }

    // A daily job (iFrequency 1) at hour:minute whose command line is its own name, so its
    // launched process can be picked out by its arguments.
    void addJob(const QString &name, int hour, int minute)
    {
        store.writeString(name, u"sJobName"_s, name);
        store.writeInteger(name, u"iFrequency"_s, 1);
        store.writeInteger(name, u"iHour"_s, hour);
        store.writeInteger(name, u"iMin"_s, minute);
        store.writeString(name, u"sProgram"_s, u"/bin/echo"_s);
        store.writeString(name, u"sCommand Line"_s, name);
    }

    // Served by the test's own event loop, which the blocking call runs.
    QDBusMessage call(const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(server->serviceName(),
            BusAddress::objectPath, BusAddress::interfaceName, method);
        message.setArguments(arguments);
        // BlockWithGui keeps the event loop running while the call waits, so the server on this
        // same thread can answer; the reply timeout is 10000 ms.
        return client->call(message, QDBus::BlockWithGui, 10000);
    }

    // Reads the first reply argument as a list of maps; a reply that is not a ReplyMessage fails
    // the test and gives an empty list.
    VariantMapList maps(const QDBusMessage &reply)
    {
        VariantMapList list;
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (!reply.arguments().isEmpty())
            reply.arguments().first().value<QDBusArgument>() >> list;
        return list;
    }

    JobInfoList jobs()
    {
        const QDBusMessage reply = call(u"ListJobs"_s);
        JobInfoList list;
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (!reply.arguments().isEmpty())
            reply.arguments().first().value<QDBusArgument>() >> list;
        return list;
    }

    // Reads a property through the standard Properties interface; the value arrives wrapped in a
    // QDBusVariant, and an empty reply gives an invalid QVariant.
    QVariant property(const QString &name)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(server->serviceName(),
            BusAddress::objectPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        message.setArguments({BusAddress::interfaceName, name});
        const QDBusMessage reply = client->call(message, QDBus::BlockWithGui, 10000);
        return reply.arguments().isEmpty() ? QVariant()
                                           : reply.arguments().first().value<QDBusVariant>().variant();
    }

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<SchedulerBus> server;
    std::unique_ptr<QDBusConnection> client;
    // Counted by the hooks handed to the server.
    int reloads = 0;
    int wakes = 0;
};

TEST_F(SchedulerBusTest, ListsTheJobsAndTheirNextStartsAsTheListShowsThem)
{
    const JobInfoList list = jobs();
    ASSERT_EQ(list.size(), 3);
    const JobInfo &backup = list[0];
    EXPECT_EQ(backup.key, u"Backup"_s);
    EXPECT_EQ(backup.name, u"Backup"_s);
    EXPECT_EQ(backup.status, u"waiting"_s);
    EXPECT_EQ(backup.schedule, u"every day at 3:00:00pm"_s);
    // The next start is today's 15:00, because 14:05:09 comes before it.
    EXPECT_EQ(backup.nextStart, QDateTime(QDate(2026, 12, 10), QTime(15, 0)));
    EXPECT_EQ(backup.lastResult, QString());
    EXPECT_EQ(backup.lastRun, 0);
    // With no run recorded, lastRun is 0 and lastExitCode is -1.
    EXPECT_EQ(backup.lastExitCode, -1);
    EXPECT_FALSE(backup.held || backup.secure || backup.onDemand);
    const JobInfo &manual = list[2];
    EXPECT_EQ(manual.status, u"demand"_s);
    EXPECT_TRUE(manual.onDemand);
    EXPECT_TRUE(manual.secure);
    EXPECT_FALSE(manual.nextStart.isValid());

    // Across jobs, in time order; the on-demand job has none.
    const VariantMapList starts = maps(call(u"NextStarts"_s, {3}));
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[0].value(u"name"_s).toString(), u"Early one"_s);
    EXPECT_EQ(starts[1].value(u"name"_s).toString(), u"Backup"_s);
    EXPECT_EQ(starts[2].value(u"name"_s).toString(), u"Early one"_s);
    EXPECT_EQ(WireTime::parse(starts[2].value(u"at"_s).toString()),
        QDateTime(QDate(2026, 12, 11), QTime(14, 30)));

    EXPECT_EQ(property(u"Program"_s).toString(), u"voltraned"_s);
    EXPECT_EQ(property(u"Registry"_s).toString(), BusAddress::canonicalPath(registry.path()));
    // Two starts are due today, Backup's and Early one's; the on-demand job is not counted.
    EXPECT_EQ(property(u"JobsToday"_s).toInt(), 2);
    EXPECT_FALSE(property(u"Suspended"_s).toBool());
    EXPECT_EQ(WireTime::parse(property(u"NextStart"_s).toString()), QDateTime(QDate(2026, 12, 10), QTime(14, 30)));
    EXPECT_EQ(property(u"Version"_s).toString(), QStringLiteral(HALVORN_VERSION));
    engine->suspendAll();
    EXPECT_TRUE(property(u"Suspended"_s).toBool());
    // While suspended, NextStart is sent as an empty string rather than as a time.
    EXPECT_EQ(property(u"NextStart"_s).toString(), QString());
}

TEST_F(SchedulerBusTest, RunJobStartsTheJobAsTheRunNowButtonDoesWhateverTheLetterCase)
{
    QStringList events;
    QObject::connect(server.get(), &SchedulerBus::JobStarted, [&events](const QString &name, qlonglong, const QString &cause) {
        events.append(u"started "_s + name + u' ' + cause);
    });
    QObject::connect(server.get(), &SchedulerBus::JobEnded,
        [&events](const QString &name, qlonglong, const QString &result, int code) {
            events.append(u"ended "_s + name + u' ' + result + u' ' + QString::number(code));
        });
    // The name is sent in capitals; the job is found regardless of letter case.
    const QDBusMessage reply = call(u"RunJob"_s, {u"MANUAL"_s});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The call wakes the engine once through the hook, and the process itself starts at the next
    // tick, 250 ms later.
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(logLines().contains(u"User manually invoked job: Manual ok."_s));
    clock.advanceMs(250);
    engine->tick();
    ASSERT_NE(launcher.last(), nullptr);
    // Manual has no command line, so the arguments are its program alone.
    EXPECT_EQ(launcher.last()->request.arguments, QStringList{u"/bin/true"_s});
    EXPECT_EQ(jobs()[2].status, u"active"_s);
    // Exit code 3 makes the result failed, both in the JobEnded signal and in ListJobs.
    launcher.finishLast(3);
    clock.advanceMs(250);
    engine->tick();
    EXPECT_EQ(events, (QStringList{u"started Manual run now"_s, u"ended Manual failed 3"_s}));
    EXPECT_EQ(jobs()[2].lastResult, u"failed"_s);
}

TEST_F(SchedulerBusTest, HoldAndReleaseChangeTheStoreAndTheQueueAtOnceAndSaySo)
{
    int changed = 0;
    QObject::connect(server.get(), &SchedulerBus::JobsChanged, [&changed] { ++changed; });
    // "backup" in lower case finds the job Backup.
    ASSERT_EQ(call(u"Hold"_s, {u"backup"_s}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(store.readBoolean(u"Backup"_s, u"bHold"_s));
    // The hold is written to the store and also applied to the running queue, without waiting for
    // a reload, and JobsChanged fires once.
    EXPECT_TRUE(engine->queue()[engine->queue().findKey(u"Backup"_s)].hold);
    EXPECT_EQ(changed, 1);
    JobInfo backup = jobs()[0];
    EXPECT_TRUE(backup.held);
    EXPECT_EQ(backup.status, u"hold"_s);
    EXPECT_FALSE(backup.nextStart.isValid());
    // The time passes while held: nothing starts.
    runUntil(QDateTime(QDate(2026, 12, 10), QTime(15, 1, 1)));
    EXPECT_TRUE(std::none_of(launcher.processes().cbegin(), launcher.processes().cend(),
        [](const auto &p) { return p.request.arguments.contains(u"Backup"_s); }));
    EXPECT_TRUE(std::any_of(launcher.processes().cbegin(), launcher.processes().cend(),
        [](const auto &p) { return p.request.arguments.contains(u"Early"_s); }));

    ASSERT_EQ(call(u"Release"_s, {u"Backup"_s}).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(store.readBoolean(u"Backup"_s, u"bHold"_s, true));
    EXPECT_FALSE(engine->queue()[engine->queue().findKey(u"Backup"_s)].hold);
    backup = jobs()[0];
    EXPECT_EQ(backup.status, u"waiting"_s);
    // Released after its time has passed, Backup's next start is the next day's 15:00, not the
    // missed one.
    EXPECT_EQ(backup.nextStart, QDateTime(QDate(2026, 12, 11), QTime(15, 0)));
}

// A catch-up still to be made is a coming start: in NextStarts with its cause, and as the
// job's and the scheduler's next start while it comes first.
TEST_F(SchedulerBusTest, APendingCatchUpIsAComingStart)
{
    // With catch-up on, the engine sleeps at 14:05:09 and resumes at 15:30, past Backup's 15:00,
    // so one catch-up is planned.
    store.writeBoolean(u"Backup"_s, u"bCatchUp"_s, true);
    engine->schedulerStarted();
    engine->sleeping();
    clock.set(QDateTime(QDate(2026, 12, 10), QTime(15, 30, 0)));
    engine->resumed();
    ASSERT_EQ(engine->catchUp().planned().size(), 1);

    const VariantMapList starts = maps(call(u"NextStarts"_s, {3}));
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[0].value(u"name"_s).toString(), u"Backup"_s);
    EXPECT_EQ(starts[0].value(u"cause"_s).toString(), u"catch-up"_s);
    // The catch-up is planned for 15:31, a minute after the resume, and it comes before the
    // scheduled starts.
    EXPECT_EQ(WireTime::parse(starts[0].value(u"at"_s).toString()), QDateTime(QDate(2026, 12, 10), QTime(15, 31)));
    EXPECT_EQ(starts[1].value(u"cause"_s).toString(), u"schedule"_s);
    EXPECT_EQ(WireTime::parse(property(u"NextStart"_s).toString()), QDateTime(QDate(2026, 12, 10), QTime(15, 31)));
    for (const JobInfo &job : jobs()) {
        if (job.name == u"Backup"_s)
            EXPECT_EQ(job.nextStart, QDateTime(QDate(2026, 12, 10), QTime(15, 31)));
    }

    // Made: the schedule's next start again.
    clock.set(QDateTime(QDate(2026, 12, 10), QTime(15, 31, 0, 100)));
    // 100 ms past 15:31 the tick launches the catch-up, after which the first coming start is a
    // scheduled one again.
    engine->tick();
    ASSERT_NE(launcher.last(), nullptr);
    EXPECT_EQ(maps(call(u"NextStarts"_s, {1})).value(0).value(u"cause"_s).toString(), u"schedule"_s);
}

TEST_F(SchedulerBusTest, RequestsForAJobThatDoesNotExistAreErrorsThatNameIt)
{
    // Each of the three job methods gives the same named error, with the unknown name quoted in
    // its message.
    for (const QString &method : {u"RunJob"_s, u"Hold"_s, u"Release"_s}) {
        const QDBusMessage reply = call(method, {u"Nothing here"_s});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << method.toStdString();
        EXPECT_EQ(reply.errorName(), u"org.halvorn.Scheduler1.Error.NoSuchJob"_s);
        EXPECT_EQ(reply.errorMessage(), u"no job is named \"Nothing here\""_s);
    }
    // Nothing is made of a name that names no job.
    EXPECT_EQ(store.listJobs().size(), 3);
    // No job and no registry key are created for the unknown name.
    EXPECT_FALSE(Registry().keyExists(JobStore::storeKey + u"\\Nothing here"_s));
}

// Today's queue grows: RunJob is not refused however many jobs are due today, only for a
// job the scheduler has not read yet.
TEST_F(SchedulerBusTest, RunJobStartsAJobWhateverTheQueueHoldsAndRefusesOneNotReadYet)
{
    // 300 extra daily jobs at 23:00 make the queue far longer than three, and RunJob must still be
    // accepted.
    for (int i = 0; i < 300; ++i) {
        const QString name = u"Filler "_s + QString::number(i);
        ASSERT_TRUE(store.replaceJob(name, {{u"sJobName"_s, name}, {u"iFrequency"_s, u"1"_s},
            {u"iHour"_s, u"23"_s}, {u"sProgram"_s, u"/bin/true"_s}}));
    }
    engine->refreshJobList();
    ASSERT_GT(engine->queue().count(), 300);
    ASSERT_EQ(call(u"RunJob"_s, {u"Manual"_s}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(wakes, 1);
    clock.advanceMs(250);
    engine->tick();
    ASSERT_NE(launcher.last(), nullptr);

    // Stored by another program, not yet read by a tick.
    ASSERT_TRUE(store.replaceJob(u"Fresh"_s, {{u"sJobName"_s, u"Fresh"_s}, {u"iFrequency"_s, u"1"_s},
        {u"iCustomTimeType"_s, u"-1"_s}, {u"sProgram"_s, u"/bin/true"_s}}));
    // A job written to the store but not yet read by refreshJobList or a tick is refused, with a
    // message asking the caller to try again.
    const QDBusMessage reply = call(u"RunJob"_s, {u"Fresh"_s});
    EXPECT_EQ(reply.errorName(), u"org.halvorn.Scheduler1.Error.Refused"_s);
    EXPECT_EQ(reply.errorMessage(),
        u"the scheduler refused to start \"Fresh\": it has not read the job yet; try again in a moment"_s);
}

TEST_F(SchedulerBusTest, ReloadAsksTheProgramToReadItsSettingsAndJobsAgain)
{
    // Reload only triggers the hook, which counts the request.
    ASSERT_EQ(call(u"Reload"_s).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(reloads, 1);
}

TEST_F(SchedulerBusTest, ARefreshOfTheJobListIsSignalled)
{
    int changed = 0;
    QObject::connect(server.get(), &SchedulerBus::JobsChanged, [&changed] { ++changed; });
    addJob(u"New"_s, 16, 0);
    engine->refreshJobList();
    // One refresh gives exactly one JobsChanged signal.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(jobs().size(), 4);

    // What the list tells is read again after any write, this store's own or another
    // program's, before the engine has looked.
    store.writeBoolean(u"New"_s, u"bSecureJob"_s, true);
    // ListJobs reads the store again, so a write shows at once, with no refresh.
    EXPECT_TRUE(jobs()[3].secure);
    // A second Registry and JobStore write the same store as another program would; the rename
    // shows in ListJobs, and RunJob finds the job under its new name in lower case.
    Registry other;
    JobStore elsewhere(other);
    ASSERT_TRUE(elsewhere.writeString(u"New"_s, u"sJobName"_s, u"Renamed"_s));
    EXPECT_EQ(jobs()[3].name, u"Renamed"_s);
    EXPECT_EQ(call(u"RunJob"_s, {u"renamed"_s}).type(), QDBusMessage::ReplyMessage);
}

TEST_F(SchedulerBusTest, HistoryListsTheRunsAndListJobsTheirLastResult)
{
    // Without a history: a clear error.
    EXPECT_EQ(call(u"History"_s, {QString(), 0}).errorName(), u"org.halvorn.Scheduler1.Error.NoHistory"_s);
    settings.setText(settings::HistoryFile, profile.path(u"history.db"_s));
    engine->openHistory();
    qint64 announced = -1;
    QObject::connect(server.get(), &SchedulerBus::JobEnded,
        [&announced](const QString &, qlonglong run, const QString &, int) { announced = run; });

    ASSERT_EQ(call(u"RunJob"_s, {u"manual"_s}).type(), QDBusMessage::ReplyMessage);
    clock.advanceMs(250);
    engine->tick();
    launcher.finishLast(0);
    clock.advanceMs(250);
    engine->tick();
    // Waits until the run has been recorded before History is queried.
    engine->history()->waitForIdle();

    // A job name in capitals finds Manual's single run.
    const VariantMapList runs = maps(call(u"History"_s, {u"MANUAL"_s, 0}));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].value(u"job"_s).toString(), u"Manual"_s);
    EXPECT_EQ(runs[0].value(u"cause"_s).toString(), u"run now"_s);
    EXPECT_EQ(runs[0].value(u"result"_s).toString(), u"succeeded"_s);
    EXPECT_EQ(runs[0].value(u"exit_code"_s).toInt(), 0);
    // The run id in History is the same one that JobEnded announced.
    EXPECT_EQ(runs[0].value(u"id"_s).toLongLong(), announced);
    EXPECT_EQ(maps(call(u"History"_s, {QString(), 0})).size(), 1);

    const JobInfo manual = jobs()[2];
    EXPECT_EQ(manual.lastRun, announced);
    EXPECT_EQ(manual.lastResult, u"succeeded"_s);
    EXPECT_EQ(manual.lastExitCode, 0);
    // The expected value works out to 14:05:09.000, the clock's time when RunJob was called, 250
    // ms before the tick that launched the process.
    EXPECT_EQ(manual.lastStart, QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9, 250)).addMSecs(-250));

    EXPECT_EQ(call(u"History"_s, {u"Nothing here"_s, 0}).errorName(), u"org.halvorn.Scheduler1.Error.NoSuchJob"_s);
    // A run id 100 past the only recorded one names no run.
    EXPECT_EQ(call(u"Output"_s, {qlonglong(announced + 100)}).errorName(), u"org.halvorn.Scheduler1.Error.NoSuchRun"_s);
}

// While the history cannot be used (another program holds its lock) the list shows the
// jobs' stored run status and says why, History says so rather than read a stale file, and
// once the lock is gone all comes back with the run made meanwhile.
TEST_F(SchedulerBusTest, WhileTheHistoryCannotBeUsedTheListShowsTheStoredStatus)
{
    const QString path = profile.path(u"history.db"_s);
    settings.setText(settings::HistoryFile, path);
    engine->openHistory();
    engine->history()->setRetryDelays(100ms, 400ms);
    // Starts Manual through RunJob and ends it with the given exit code, using two ticks 250 ms
    // apart.
    const auto runManual = [&](int exit) {
        ASSERT_EQ(call(u"RunJob"_s, {u"manual"_s}).type(), QDBusMessage::ReplyMessage);
        clock.advanceMs(250);
        engine->tick();
        launcher.finishLast(exit);
        clock.advanceMs(250);
        engine->tick();
    };
    runManual(0);
    engine->history()->waitForIdle();
    EXPECT_EQ(jobs()[2].lastResult, u"succeeded"_s);

    // Holding the history file's write lock here keeps the next run from being recorded.
    WriteLock lock(path);
    ASSERT_TRUE(lock.isHeld());
    runManual(1);
    // Once recording has stopped, HistoryProblem holds a non-empty text.
    ASSERT_TRUE(waitFor([&] { return !engine->history()->isRecording(); }));
    EXPECT_FALSE(property(u"HistoryProblem"_s).toString().isEmpty());
    // The list falls back to the stored status: result failed, and lastRun 0 because no recorded
    // run id exists; ticks run inside the wait until this shows.
    EXPECT_TRUE(waitFor([&] {
        engine->tick();
        const JobInfo manual = jobs()[2];
        return manual.lastResult == u"failed"_s && manual.lastRun == 0;
    }));
    const QDBusMessage history = call(u"History"_s, {QString(), 0});
    // History refuses with NoHistory rather than answer from the file it cannot use.
    EXPECT_EQ(history.errorName(), u"org.halvorn.Scheduler1.Error.NoHistory"_s);
    EXPECT_TRUE(history.errorMessage().contains(u"cannot be used now"_s)) << history.errorMessage().toStdString();

    lock.release();
    ASSERT_TRUE(waitFor([&] { return engine->history()->isRecording(); }));
    engine->history()->waitForIdle();
    // After the lock is released, both runs are in the history, including the one made while it
    // was locked.
    EXPECT_EQ(maps(call(u"History"_s, {QString(), 0})).size(), 2);
    EXPECT_TRUE(property(u"HistoryProblem"_s).toString().isEmpty());
    EXPECT_EQ(jobs()[2].lastResult, u"failed"_s);
}

// The interface file shipped in dist/ is the one the object exports.
TEST_F(SchedulerBusTest, TheInstalledInterfaceFileDescribesWhatIsExported)
{
    // Compares the methods, signals and properties from introspection with those in the shipped
    // XML file.
    QDBusMessage message = QDBusMessage::createMethodCall(server->serviceName(),
        BusAddress::objectPath, u"org.freedesktop.DBus.Introspectable"_s, u"Introspect"_s);
    const QDBusMessage reply = client->call(message, QDBus::BlockWithGui, 10000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    const QString exported = reply.arguments().first().toString();
    const QString shipped = QString::fromUtf8(readFile(QStringLiteral(DIST_DIR "/org.halvorn.Scheduler1.xml")));
    // Each member with the types of its arguments, in order.
    const auto members = [](QString xml) {
        const qsizetype start = xml.indexOf(u"<interface name=\"org.halvorn.Scheduler1\""_s);
        // Only the org.halvorn.Scheduler1 block is kept, and its comments are stripped so that
        // commented-out text is not taken for members.
        xml = xml.mid(start, xml.indexOf(u"</interface>"_s, start) - start);
        xml.remove(QRegularExpression(u"<!--.*?-->"_s, QRegularExpression::DotMatchesEverythingOption));
        QStringList list;
        // Captures kind, name, an optional type (as properties carry) and the body, up to a
        // self-closing end or the matching closing tag.
        static const QRegularExpression member(
            u"<(method|signal|property) name=\"(\\w+)\"( type=\"([^\"]+)\")?(.*?)(/>|</\\1>)"_s,
            QRegularExpression::DotMatchesEverythingOption);
        // Picks each arg's type and direction; the pattern matches only when type comes before
        // direction inside the tag.
        static const QRegularExpression arg(u"<arg[^>]*type=\"([^\"]+)\"[^>]*direction=\"(\\w+)\""_s);
        for (auto m = member.globalMatch(xml); m.hasNext();) {
            const auto one = m.next();
            // Each entry is the kind, the name and the type, then direction:type for each argument
            // in the order written.
            QString entry = one.captured(1) + u' ' + one.captured(2) + u' ' + one.captured(4);
            for (auto a = arg.globalMatch(one.captured(5)); a.hasNext();) {
                const auto argument = a.next();
                entry += u' ' + argument.captured(2) + u':' + argument.captured(1);
            }
            list.append(entry);
        }
        // Sorted, so the order of members in either file does not matter; argument order within a
        // member still does.
        list.sort();
        return list;
    };
    EXPECT_EQ(members(shipped), members(exported)) << exported.toStdString();
    // Besides matching, the shipped file must hold exactly 20 members.
    EXPECT_EQ(members(shipped).size(), 20);
}

TEST(SchedulerBusPublish, WithoutASessionBusTheSchedulerSaysSoOnceAndRunsOn)
{
    TempProfile profile;
    Registry registry;
    JobStore store(registry);
    Settings settings(registry);
    FakeClock clock;
    FakeProcessLauncher launcher;
    ActivityLog log(settings, clock);
    RecordingHost host;
    Engine engine({store, settings, log, clock, launcher, host, {}});
    // Empty Hooks: no reload or wake callbacks are given.
    SchedulerBus server(engine, store, clock, u"voltraned"_s, registry.path(), {});
    testing::internal::CaptureStderr();
    // The test expects publish to fail on this connection, so it relies on no session bus being
    // reachable at that address.
    EXPECT_FALSE(server.publish(QDBusConnection::connectToBus(
        QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), u"none"_s)));
    const std::string err = testing::internal::GetCapturedStderr();
    QDBusConnection::disconnectFromBus(u"none"_s);
    EXPECT_NE(err.find("voltraned: the session bus cannot be reached"), std::string::npos) << err;
    // The first newline is the last character, so exactly one line was written to stderr.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

} // namespace
