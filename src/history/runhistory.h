// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "history/historyfile.h"
#include "history/runrecord.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The scheduler's record of its runs. Every call returns at once: the rows are written in
// order by a thread of its own, each change one transaction, so the timer loop never waits
// for the disk or for another program's lock. The history is its own file: when it cannot
// be used (damaged, locked, not writable) that is said once on standard error and through
// the problem sink (for the log), and from then on nothing is recorded; nothing else fails.
//
// Opening it completes the rows the scheduler of the same registry left without an end as
// interrupted. Call from one thread (the timer loop's); the problem sink and `recorded`
// are delivered on that thread through its event loop.
class RunHistory : public QObject
{
    Q_OBJECT

public:
    using ProblemSink = std::function<void(const QString &line)>;

    // `registry` names the scheduler's registry file.
    RunHistory(const QString &path, const QString &registry, ProblemSink sink = {},
        QObject *parent = nullptr);
    // Writes what waits.
    ~RunHistory() override;

    QString path() const { return m_path; }
    QString outputFile(qint64 run) const { return HistoryFile::outputFile(m_path, run); }
    // False once the history could not be used.
    bool isRecording() const { return !m_failed.load(); }

    // Records the start of a run and returns its id (for its output file); 0 when nothing
    // is recorded. `run.id`, end and result are set here.
    qint64 begin(RunRecord run);
    void end(qint64 id, const RunEnd &end);
    // A start that was refused: one row with its end.
    qint64 refused(RunRecord run, const RunEnd &end);
    void noteMail(qint64 id, const QString &outcome);
    // Thread-safe: the output reader reports here.
    void noteOutput(qint64 id, qint64 keptBytes);

    struct Retention
    {
        int days = 30;        // 0: no bound
        int runsPerJob = 100; // 0: no bound
        qint64 limitMB = 256; // 0: no bound
    };
    // Rows and output beyond the bounds go, oldest first; on the history's thread.
    void purge(const Retention &retention, const QDateTime &now);

    // Blocks until everything asked for so far is written. For shutdown, tests and tools.
    void waitForIdle();

signals:
    void recorded(qint64 id);
    void purged(qsizetype rows, qsizetype files);

private:
    using Task = std::function<bool(HistoryFile &)>;
    qint64 nextId();
    void post(Task task);
    // Writes a new row on the writer thread; `recorded` follows once it is in the file.
    void postInsert(const RunRecord &run);
    void work();
    void report(const QString &why);

    QString m_path;
    QString m_registry;
    ProblemSink m_sink;
    std::unique_ptr<HistoryFile> m_file;
    std::atomic<bool> m_failed{false};
    qint64 m_lastId = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
