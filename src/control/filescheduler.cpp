// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/filescheduler.h"

#include "control/schedulerview.h"
#include "engine/engine.h"
#include "engine/enginehost.h"
#include "log/activitylog.h"
#include "platform/clock.h"
#include "platform/posixprocesslauncher.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"

#include <QFileInfo>

// Owns the whole engine stack for one registry file, so FileScheduler can drop everything at once
// by resetting one pointer.
struct FileScheduler::Parts
{
    // Nothing is shown: the engine only computes.
    class SilentHost final : public EngineHost
    {
    public:
        void showStatus(const QString &) override {}
        void showMessage(const QString &) override {}
        void processPendingEvents() override {}
        void quit() override {}
    };

    // The engine's last argument is a lambda that always answers nullopt. The view's lambda reads
    // the history setting each time it is called, not once here.
    explicit Parts(const QString &path)
        : registry(Registry::Role::ShortLived, path), settings(registry), store(registry),
          log(settings, clock),
          engine({store, settings, log, clock, launcher, host, [](const QString &) -> std::optional<qint64> { return std::nullopt; }}),
          view(engine, store, clock, [this] { return settings.text(settings::HistoryFile); })
    {
    }

    // Members are built in declaration order, and each one is declared after every member it is
    // given in the initializer list; moving a field above its dependencies would hand out unbuilt
    // objects.
    Registry registry;
    Settings settings;
    JobStore store;
    SystemClock clock;
    ActivityLog log;
    PosixProcessLauncher launcher;
    SilentHost host;
    Engine engine;
    SchedulerView view;
};

FileScheduler::FileScheduler(const QString &registryPath)
{
    // A missing file leaves m_parts null and m_problem empty, so nothing creates the file and
    // view() returns null.
    if (!QFileInfo::exists(registryPath))
        return;
    m_parts = std::make_unique<Parts>(registryPath);
    // An unusable registry keeps its problem text, then drops the parts, so callers get a null
    // view and a reason.
    if (!m_parts->registry.isUsable()) {
        m_problem = m_parts->registry.problem();
        m_parts.reset();
        return;
    }
    // Settings are read, then the job list once; nothing here ticks the engine afterwards, so the
    // view shows the queue as computed at construction.
    m_parts->engine.readSettings();
    m_parts->engine.refreshJobList();
}

FileScheduler::~FileScheduler() = default;

SchedulerView *FileScheduler::view() { return m_parts ? &m_parts->view : nullptr; }

QString FileScheduler::historyPath() const
{
    return m_parts ? m_parts->settings.text(settings::HistoryFile) : QString();
}
