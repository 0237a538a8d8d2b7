// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "history/historyfile.h"
#include "history/runrecord.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The scheduler's record of its runs. Every call returns at once: the rows are written in
// order by a thread of its own, each change one transaction, so the timer loop never waits
// for the disk or for another program's lock.
//
// Run ids come from the file: the thread reserves them in blocks (a counter in the file,
// bumped under its write lock, so two schedulers on one file never get the same id) and
// tops its reserve up ahead of need, the block growing with demand. begin() takes the next
// one from the reserve (the first block is reserved at construction without waiting for
// any lock; a file not there yet is made then). When the reserve is empty (the file could not be used since the start, or a
// burst outran it) the run gets a provisional negative id at once; its row takes a real
// id from the file when it is written, and its output file, made under a provisional name,
// is renamed to the real one then or at the run's end.
//
// When the history cannot be used (locked by another program, a full disk, a read-only
// file system, damaged) that is said once on standard error and through the problem sink
// (for the log), isRecording() turns false, and the changes wait, up to maxWaitingRows new
// rows (rows refused beyond that are counted and said). The file is tried again after 1 s,
// the wait doubling up to a minute; once it can be used the waiting changes are written and
// that is said too. A history file removed or replaced while in use is noticed within a
// few seconds, said, and made anew; the rows of runs still running are written into it.
//
// Opening it completes the rows the scheduler of the same registry left without an end as
// interrupted. Call from one thread (the timer loop's); the problem sink and `recorded`
// are delivered on that thread through its event loop.
class RunHistory : public QObject
{
    Q_OBJECT

public:
    using ProblemSink = std::function<void(const QString &line)>;
    static constexpr qsizetype maxWaitingRows = 10000;

    // `registry` names the scheduler's registry file; its rows are the only ones read,
    // counted or purged.
    RunHistory(const QString &path, const QString &registry, ProblemSink sink = {},
        QObject *parent = nullptr);
    // Writes what waits; when the history cannot be used then, what is lost is said.
    ~RunHistory() override;

    QString path() const { return m_path; }
    // The registry as the rows name it: its canonical path.
    QString registry() const { return m_registry; }
    QString outputFile(qint64 run) const;
    // False while the history cannot be used; problem() says why.
    bool isRecording() const { return !m_unavailable.load(); }
    QString problem() const;

    // Records the start of a run and returns its id (for its output file), negative while
    // provisional; 0 when nothing is recorded (too many changes wait). `run.id`, end and
    // result are set here.
    qint64 begin(RunRecord run);
    void end(qint64 id, const RunEnd &end);
    // A start that was refused: one row with its end.
    qint64 refused(RunRecord run, const RunEnd &end);
    void noteMail(qint64 id, const QString &outcome);
    // Thread-safe: the output reader reports here. The output files together are held
    // within the retention's limit after each run.
    void noteOutput(qint64 id, qint64 keptBytes);

    struct Retention
    {
        int days = 30;        // 0: no bound
        int runsPerJob = 100; // 0: no bound
        qint64 limitMB = 256; // 0: no bound
    };
    // The bounds held after each run (the output's total).
    void setRetention(const Retention &retention);
    // Rows and output beyond the bounds go, oldest first; on the history's thread.
    void purge(const Retention &retention, const QDateTime &now);

    // Each job's latest due moment of a start by its schedule (also one made up for, or
    // one said to be missed), seconds since the epoch by the job's key in upper case: read
    // from the file once at opening, then kept by begin() and refused(). Never waits.
    QHash<QString, qint64> lastScheduledStarts() const;

    // Blocks until everything asked for so far is written, or the history cannot be used.
    // For shutdown, tests and tools.
    void waitForIdle();

    // For tests: the first wait before the history is tried again, and the longest; the
    // new rows that may wait.
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds most);
    void setWaitingBound(qsizetype rows);

signals:
    void recorded(qint64 id);
    void purged(qsizetype rows, qsizetype files);

private:
    using Clock = std::chrono::steady_clock;
    struct Task
    {
        std::function<bool(HistoryFile &)> work;
        bool newRow = false;
    };

    // Loop thread.
    qint64 takeId();
    void noteScheduled(const RunRecord &run);
    void post(Task task);
    void postInsert(const RunRecord &run);

    // History thread.
    void work();
    bool openFile();
    bool isReplaced(std::unique_lock<std::mutex> &lock);
    void closeFile(std::unique_lock<std::mutex> &lock);
    bool topUp(std::unique_lock<std::mutex> &lock);
    bool needsIds() const;
    bool cannotBeUsed(std::unique_lock<std::mutex> &lock, const QString &why);
    void canBeUsed(std::unique_lock<std::mutex> &lock);
    std::optional<qint64> realId(HistoryFile &file, qint64 id);
    bool holdOutput(HistoryFile &file);
    // A provisional run's output file under its id, once the file is there.
    void settleOutput(qint64 id, qint64 real);
    void report(const QString &line);

    QString m_path;
    QString m_registry;
    QString m_registrySpelling; // as given, which older rows may name
    QString m_pendingStem;      // of provisional output files
    ProblemSink m_sink;
    std::atomic<bool> m_unavailable{false};

    mutable std::mutex m_startsMutex;
    QHash<QString, qint64> m_scheduled;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    qsizetype m_waitingRows = 0;
    qsizetype m_waitingBound = maxWaitingRows;
    qint64 m_droppedRows = 0;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_attempted = false;
    bool m_exited = false;
    QString m_problem;
    std::chrono::milliseconds m_firstDelay{1000};
    std::chrono::milliseconds m_mostDelay{60000};
    std::chrono::milliseconds m_delay{1000};
    std::optional<Clock::time_point> m_retryAt;
    int m_stopTries = 0;
    qint64 m_lost = 0;
    // The reserve of ids: [first, end) ranges in order.
    std::deque<std::pair<qint64, qint64>> m_ranges;
    qint64 m_reserve = 0;
    qint64 m_block = 16; // grows up to 4096
    bool m_wentDry = false;
    qint64 m_highestReserved = 0;
    qint64 m_nextProvisional = -1;
    qint64 m_outputLimit = 0;

    // The history thread's own.
    std::unique_ptr<HistoryFile> m_file;
    bool m_everOpened = false;
    bool m_seeded = false;
    bool m_replaced = false;
    Clock::time_point m_checkedAt;
    qint64 m_outputTotal = 0;
    QHash<qint64, qint64> m_realIds;     // provisional id -> id
    QHash<qint64, RunRecord> m_openRows; // runs written without an end yet
    std::thread m_thread;
};
