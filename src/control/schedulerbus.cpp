// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/schedulerbus.h"

#include "control/busaddress.h"
#include "control/controltext.h"
#include "control/schedulerview.h"
#include "engine/engine.h"
#include "history/historyfile.h"
#include "history/runhistory.h"
#include "platform/clock.h"
#include "store/jobstore.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

// m_since takes the clock's time at construction and is what the Since property reports. The view
// asks the engine for the history's path and problem through these lambdas at each call, so it
// follows whatever history the engine holds at that moment.
SchedulerBus::SchedulerBus(Engine &engine, JobStore &store, const Clock &clock,
    const QString &program, const QString &registryPath, Hooks hooks, QObject *parent)
    : QObject(parent), m_engine(engine), m_program(program),
      m_registry(BusAddress::canonicalPath(registryPath)),
      m_service(BusAddress::serviceFor(registryPath)), m_hooks(std::move(hooks)),
      m_since(clock.now()),
      m_view(std::make_unique<SchedulerView>(engine, store, clock, [this] { return historyPath(); },
          [this] { return historyProblem(); }))
{
    // Runs before any call or reply that carries JobInfo or the map lists.
    registerWireTypes();
    // The destructor clears this listener, so the engine never calls back into a destroyed object.
    m_engine.setRunListener(this);
}

SchedulerBus::~SchedulerBus()
{
    m_engine.setRunListener(nullptr);
    // m_connection is set only after publish() has succeeded, so an unpublished object unregisters
    // nothing.
    if (m_connection) {
        m_connection->unregisterObject(BusAddress::objectPath);
        m_connection->unregisterService(m_service);
    }
}

bool SchedulerBus::publish(QDBusConnection connection)
{
    const auto say = [](const QString &text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    };
    if (!connection.isConnected()) {
        // A bus that gives no reason gets a fixed one, so the message never ends in an empty
        // cause.
        QString why = connection.lastError().message();
        if (why.isEmpty())
            why = u"no session bus address is set"_s;
        say(ControlText::noSessionBus(m_program, why));
        return false;
    }
    if (!connection.registerObject(BusAddress::objectPath, this,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                | QDBusConnection::ExportAllProperties)) {
        say(ControlText::noSessionBus(m_program, connection.lastError().message()));
        return false;
    }
    // Never queued behind an owner that went away uncleanly: the name is ours or refused.
    const auto reply = connection.interface()->registerService(m_service,
        QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply, which is a bus error, counts as the name being taken. The object
    // registered just before is removed, so nothing is left half-published.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        connection.unregisterObject(BusAddress::objectPath);
        say(ControlText::nameTaken(m_program, m_service));
        return false;
    }
    m_connection = connection;
    return true;
}

QString SchedulerBus::version() const { return QStringLiteral(HALVORN_VERSION); }
// Counts every entry in today's queue.
int SchedulerBus::jobsToday() const { return m_engine.queue().count(); }
bool SchedulerBus::suspended() const { return m_engine.isSuspended(); }
uint SchedulerBus::pid() const { return uint(::getpid()); }

QString SchedulerBus::historyPath() const
{
    const RunHistory *history = m_engine.history();
    return history ? history->path() : QString();
}

QString SchedulerBus::historyProblem() const
{
    const RunHistory *history = m_engine.history();
    return history ? history->problem() : QString();
}

QString SchedulerBus::nextStart() const
{
    const auto first = m_view->firstStart();
    // Covers the earliest start across all jobs, catch-ups included; it is empty when no job has a
    // coming start.
    return first ? WireTime::format(first->at) : QString();
}

void SchedulerBus::runStarted(const QString &, const QString &name, qint64 run, const QString &cause)
{
    emit JobStarted(name, run, cause);
}

void SchedulerBus::runEnded(const QString &, const QString &name, qint64 run, const QString &result,
    std::optional<int> exitCode)
{
    // A run without an exit code is sent as -1.
    emit JobEnded(name, run, result, exitCode.value_or(-1));
}

void SchedulerBus::jobsChanged() { emit JobsChanged(); }

JobInfoList SchedulerBus::ListJobs() { return m_view->jobs(); }

VariantMapList SchedulerBus::NextStarts(int n)
{
    VariantMapList list;
    for (const StartInfo &start : m_view->nextStarts(n))
        list.append(start.toMap());
    return list;
}

// Sends an error reply only when the slot was reached through a bus call. A direct C++ call just
// gets the slot's empty return value.
void SchedulerBus::fail(const QString &error, const QString &text)
{
    if (calledFromDBus())
        sendErrorReply(BusAddress::errorPrefix + error, text);
}

std::optional<QString> SchedulerBus::findJob(const QString &name)
{
    const auto key = m_view->keyOf(name);
    if (!key)
        fail(u"NoSuchJob"_s, ControlText::noSuchJob(name));
    return key;
}

void SchedulerBus::RunJob(const QString &name)
{
    const auto key = findJob(name);
    if (!key)
        return;
    // When the engine refuses, the caller gets a Refused error and no wake. On success the wake
    // brings the engine's next tick at once.
    if (!m_engine.runNowByUser(*key)) {
        fail(u"Refused"_s, ControlText::runRefused(name));
        return;
    }
    if (m_hooks.wake)
        m_hooks.wake();
}

void SchedulerBus::setHold(const QString &name, bool hold)
{
    const auto key = findJob(name);
    if (!key)
        return;
    // Holding or releasing always wakes the engine, because holdByUser reports no refusal.
    m_engine.holdByUser(*key, hold);
    if (m_hooks.wake)
        m_hooks.wake();
}

void SchedulerBus::Hold(const QString &name) { setHold(name, true); }
void SchedulerBus::Release(const QString &name) { setHold(name, false); }

void SchedulerBus::Reload()
{
    if (m_hooks.reload)
        m_hooks.reload();
}

VariantMapList SchedulerBus::History(const QString &name, int limit)
{
    VariantMapList list;
    const QString path = historyPath();
    // Checks run in this order: no history (NoHistory), then a history problem (NoHistory), then
    // no file (an empty list without error), then an unreadable file (NoHistory).
    if (path.isEmpty()) {
        fail(u"NoHistory"_s, ControlText::noHistory());
        return list;
    }
    if (const QString why = historyProblem(); !why.isEmpty()) {
        fail(u"NoHistory"_s, ControlText::historyUnavailable(path, why));
        return list;
    }
    QString key;
    if (!name.isEmpty()) {
        // A job removed since keeps its runs under its old key, which is its name.
        key = m_view->keyOf(name).value_or(name);
    }
    if (!QFileInfo::exists(path))
        return list; // nothing has run yet
    HistoryFile file(path, HistoryFile::Access::Read, m_registry);
    if (!file.isUsable()) {
        fail(u"NoHistory"_s, ControlText::historyUnreadable(path, file.problem()));
        return list;
    }
    // A negative limit becomes 0, which returns all runs.
    const QList<RunRecord> runs = file.runs(key, std::max(limit, 0));
    // An empty result for a name that is no current job gives NoSuchJob. A removed job that still
    // has runs under its old key lists them. A misspelt name with no runs fails.
    if (runs.isEmpty() && !name.isEmpty() && !m_view->keyOf(name)) {
        fail(u"NoSuchJob"_s, ControlText::noSuchJob(name));
        return list;
    }
    for (const RunRecord &run : runs)
        list.append(runToMap(run));
    return list;
}

QByteArray SchedulerBus::Output(qlonglong run)
{
    const QString path = historyPath();
    if (path.isEmpty()) {
        fail(u"NoHistory"_s, ControlText::noHistory());
        return {};
    }
    if (const QString why = historyProblem(); !why.isEmpty()) {
        fail(u"NoHistory"_s, ControlText::historyUnavailable(path, why));
        return {};
    }
    HistoryFile file(path, HistoryFile::Access::Read, m_registry);
    // An unusable file and an unknown run id are both reported as NoSuchRun.
    const auto record = file.isUsable() ? file.run(run) : std::nullopt;
    if (!record) {
        fail(u"NoSuchRun"_s, ControlText::noSuchRun(run));
        return {};
    }
    // Reads the output through the static readOutput with the record's details, separately from
    // the open reader.
    const std::optional<QByteArray> output = HistoryFile::readOutput(path, *record);
    if (!output) {
        fail(u"NoOutput"_s, ControlText::noOutput(run));
        return {};
    }
    return *output;
}
