// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class BoundedOutput;

// Reads the programs' output pipes on a thread of its own, so a program writing as fast as
// it can never waits for the timer loop, and the timer loop never waits for a program. Each
// run has one pipe (standard output and standard error together, in the order written) and
// one BoundedOutput file. The file is brought up to date at least every `flushInterval`.
//
// A pipe is never closed under a writer: children a program left behind may hold it long
// after the program's end, and a write to a pipe nobody reads would kill them. After the
// grace their output is read and thrown away, a pipe-full at a time, until they close it.
//
// Thread-safe. `Noted` is told the bytes a run's program wrote and those its file holds:
// when the program ended (so far), when the pipe is handed over, and once its output is
// complete. It is called on the reader thread or the calling one, and must not call back
// into the capture.
class OutputCapture
{
public:
    using Noted = std::function<void(qint64 run, qint64 written, qint64 kept)>;
    using Finished = Noted;

    explicit OutputCapture(Noted noted = {},
        std::chrono::milliseconds grace = std::chrono::seconds(3),
        std::chrono::milliseconds flushInterval = std::chrono::milliseconds(250));
    // Reads no more: open pipes are closed and their files brought up to date. See handOver().
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // A pipe for the run's program, its output going to `file` within `limit` bytes. Returns
    // the pipe's write end, for the program's standard output and error; the caller closes
    // it once the program has it. -1 when no pipe or file could be made: the program then
    // keeps the scheduler's output. `noted`, when given, is told of this run in place of
    // the capture's own.
    int startRun(qint64 run, const QString &file, qint64 limit, Noted noted = {});
    // Reads the pipe `pipeFd` (owned from now on) into `output`, for a program no longer
    // ours: to the pipe's end, or for `grace` when the program has ended; a null `output`
    // only reads and throws away. For the collector.
    void adoptRun(qint64 run, int pipeFd, std::unique_ptr<BoundedOutput> output,
        std::optional<std::chrono::milliseconds> grace);
    // The program ended: what is in the pipe is taken in now, the last `lines` lines are
    // returned, the bytes kept so far are noted, and what children left behind write is
    // read for the grace time more. Every started run is reported here once: a run's
    // output is held in memory until then.
    QByteArray programEnded(qint64 run, int lines);
    // The newest lines of a run still being read.
    QByteArray lastLines(qint64 run, int lines);
    // Runs whose output is still being kept.
    int activeRuns();
    // Pipes still read, those only thrown away included.
    int openPipes();
    // Blocks until no pipe is left.
    void waitUntilDone();

    // Stops reading and gives every pipe still open, with its file and what is kept of it,
    // to the collector `program` (see OutputCollector); the bytes kept so far are noted.
    // Returns how many were handed over, or why the collector could not be started (the
    // pipes are then closed, as by the destructor). Nothing is read afterwards.
    struct HandOver
    {
        int pipes = 0;
        QString error;
    };
    HandOver handOver(const QString &program);

private:
    struct Run;
    using Runs = std::map<qint64, std::unique_ptr<Run>>;
    void readLoop();
    void stopThread();
    // Under m_mutex. False at the pipe's end.
    bool drain(Run &run);
    // Reads what children left behind and throws it away; false at the pipe's end.
    bool discard(Run &run);
    // Brings the file up to date and notes what it holds. Under m_mutex.
    void note(qint64 id, Run &run);
    // The pipe's end: closed, the file brought up to date and noted; the entry stays until
    // the program's end is reported. Under m_mutex.
    void finish(Runs::iterator it);
    // The grace is over: the output is complete, and what is still written is thrown away.
    // Returns the entry, or the next one once it is gone. Under m_mutex.
    Runs::iterator settle(Runs::iterator it);
    Runs::iterator erase(Runs::iterator it);
    void wake();

    Noted m_noted;
    std::chrono::milliseconds m_grace;
    std::chrono::milliseconds m_flushInterval;
    std::mutex m_mutex;
    std::condition_variable m_done;
    Runs m_runs;
    int m_wakeFd = -1;
    bool m_stopping = false;
    std::thread m_thread;
};
