// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/runhistory.h"

#include "history/historytext.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

RunHistory::RunHistory(const QString &path, const QString &registry, ProblemSink sink,
    QObject *parent)
    : QObject(parent), m_path(path), m_registry(registry), m_sink(std::move(sink))
{
    // The ids go into output file names before their rows are written, so the next one is
    // learned now; a reader does not wait for writers in WAL mode.
    if (QFileInfo::exists(path)) {
        HistoryFile reader(path, HistoryFile::Access::Read);
        m_lastId = reader.lastRunId();
    }
    m_thread = std::thread([this] { work(); });
    post([this](HistoryFile &) { return true; }); // opens the file on the history's thread
}

RunHistory::~RunHistory()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

qint64 RunHistory::nextId() { return ++m_lastId; }

qint64 RunHistory::begin(RunRecord run)
{
    if (m_failed)
        return 0;
    run.id = nextId();
    run.end = QDateTime();
    run.result = RunResult::Running;
    postInsert(run);
    return run.id;
}

void RunHistory::postInsert(const RunRecord &run)
{
    post([run, this](HistoryFile &file) {
        const bool done = file.insert(run, m_registry);
        if (done)
            QMetaObject::invokeMethod(this, [this, id = run.id] { emit recorded(id); },
                Qt::QueuedConnection);
        return done;
    });
}

void RunHistory::end(qint64 id, const RunEnd &end)
{
    if (m_failed || id <= 0)
        return;
    post([id, end, this](HistoryFile &file) {
        const bool done = file.complete(id, end);
        if (done)
            QMetaObject::invokeMethod(this, [this, id] { emit recorded(id); }, Qt::QueuedConnection);
        return done;
    });
}

qint64 RunHistory::refused(RunRecord run, const RunEnd &end)
{
    if (m_failed)
        return 0;
    run.id = nextId();
    run.end = end.end;
    run.result = end.result;
    run.detail = end.detail;
    run.exitCode = end.exitCode;
    run.signal = end.signal;
    run.mail = end.mail;
    postInsert(run);
    return run.id;
}

void RunHistory::noteMail(qint64 id, const QString &outcome)
{
    if (m_failed || id <= 0)
        return;
    post([id, outcome](HistoryFile &file) { return file.setMail(id, outcome); });
}

void RunHistory::noteOutput(qint64 id, qint64 keptBytes)
{
    if (m_failed || id <= 0)
        return;
    post([id, keptBytes](HistoryFile &file) { return file.setOutputBytes(id, keptBytes); });
}

void RunHistory::purge(const Retention &retention, const QDateTime &now)
{
    if (m_failed)
        return;
    HistoryFile::Retention bounds;
    if (retention.days > 0)
        bounds.olderThan = now.addDays(-retention.days);
    bounds.runsPerJob = std::max(0, retention.runsPerJob);
    bounds.outputBytes = std::max<qint64>(0, retention.limitMB) * 1024 * 1024;
    post([bounds, this](HistoryFile &file) {
        const auto purged = file.purge(bounds);
        if (!purged)
            return false;
        // The rows are gone first: a file left by a crash here is only unreferenced.
        const QByteArray folder = QFile::encodeName(HistoryFile::outputFolder(m_path)) + '/';
        for (const QList<qint64> *list : {&purged->rows, &purged->files})
            for (const qint64 id : *list)
                ::unlink(QByteArray(folder + QByteArray::number(id) + ".txt").constData());
        QMetaObject::invokeMethod(this,
            [this, rows = purged->rows.size(), files = purged->files.size()] {
                emit this->purged(rows, files);
            },
            Qt::QueuedConnection);
        return true;
    });
}

void RunHistory::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void RunHistory::post(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void RunHistory::work()
{
    HistoryFile file(m_path, HistoryFile::Access::Write);
    if (file.isUsable())
        file.completeInterrupted(m_registry);
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty()) {
                m_idle.notify_all();
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_busy = true;
        }
        const bool done = !m_failed && file.isUsable() && task(file);
        if (!done && !m_failed.exchange(true))
            report(file.problem());
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
            if (m_failed)
                m_tasks.clear();
            if (m_tasks.empty())
                m_idle.notify_all();
        }
    }
}

void RunHistory::report(const QString &why)
{
    const QString line = HistoryText::problemLine(m_path, why);
    std::fprintf(stderr, "halvorn: %s\n", line.toLocal8Bit().constData());
    if (m_sink)
        QMetaObject::invokeMethod(this, [this, line] { m_sink(line); }, Qt::QueuedConnection);
}
