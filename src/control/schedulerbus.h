// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "control/jobinfo.h"
#include "engine/runlistener.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

class Clock;
class Engine;
class JobStore;
class SchedulerView;

// The running scheduler on the user's session bus (interface org.halvorn.Scheduler1 at
// /org/halvorn/Scheduler1). It acts with the rights of whoever may write the registry
// file: only the user's own session bus reaches it. Requests run on the engine's thread
// between ticks, as the window's buttons do, and log as they do. Told of the engine's runs
// for its whole life.
class SchedulerBus : public QObject, protected QDBusContext, public RunListener
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.halvorn.Scheduler1")
    Q_PROPERTY(QString Version READ version)
    Q_PROPERTY(QString Registry READ registry)
    Q_PROPERTY(QString Program READ program)
    Q_PROPERTY(int JobsToday READ jobsToday)
    Q_PROPERTY(bool Suspended READ suspended)
    Q_PROPERTY(QString NextStart READ nextStart)
    Q_PROPERTY(uint Pid READ pid)
    Q_PROPERTY(QString Since READ since)
    // Why the run history cannot be used now; empty while it can.
    Q_PROPERTY(QString HistoryProblem READ historyProblem)

public:
    struct Hooks
    {
        // Settings and jobs read again, as SIGHUP does.
        std::function<void()> reload;
        // The engine's next tick comes at once.
        std::function<void()> wake;
    };

    SchedulerBus(Engine &engine, JobStore &store, const Clock &clock, const QString &program,
        const QString &registryPath, Hooks hooks, QObject *parent = nullptr);
    ~SchedulerBus() override;

    // Registers the object and the registry's bus name. Without a session bus, or with the
    // name taken, says so once on standard error and returns false; the scheduler runs on.
    bool publish(QDBusConnection connection = QDBusConnection::sessionBus());
    QString serviceName() const { return m_service; }

    QString version() const;
    QString registry() const { return m_registry; }
    QString program() const { return m_program; }
    int jobsToday() const;
    bool suspended() const;
    QString nextStart() const;
    uint pid() const;
    QString since() const { return WireTime::format(m_since); }
    QString historyProblem() const;

    // RunListener
    void runStarted(const QString &key, const QString &name, qint64 run, const QString &cause) override;
    void runEnded(const QString &key, const QString &name, qint64 run, const QString &result,
        std::optional<int> exitCode) override;
    void jobsChanged() override;

public slots:
    JobInfoList ListJobs();
    VariantMapList NextStarts(int n);
    void RunJob(const QString &name);
    void Hold(const QString &name);
    void Release(const QString &name);
    void Reload();
    // The job's runs, newest first (every job's for an empty name); `limit` 0: all.
    VariantMapList History(const QString &name, int limit);
    // The captured output of one run, as bytes.
    QByteArray Output(qlonglong run);

signals:
    void JobStarted(const QString &name, qlonglong run, const QString &cause);
    // exit_code is -1 when the run has none (not a program, or it did not start).
    void JobEnded(const QString &name, qlonglong run, const QString &result, int exit_code);
    void JobsChanged();

private:
    // The job's key, or a NoSuchJob error to the caller.
    std::optional<QString> findJob(const QString &name);
    void fail(const QString &error, const QString &text);
    void setHold(const QString &name, bool hold);
    QString historyPath() const;

    Engine &m_engine;
    QString m_program;
    QString m_registry;
    QString m_service;
    Hooks m_hooks;
    QDateTime m_since;
    std::optional<QDBusConnection> m_connection;
    // Kept for the object's life: it keeps what it read of the store and the history
    // until they change.
    std::unique_ptr<SchedulerView> m_view;
};
