// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class BoundedOutput;

// Reads the programs' output pipes on a thread of its own, so a program writing as fast as
// it can never waits for the timer loop, and the timer loop never waits for a program. Each
// run has one pipe (standard output and standard error together, in the order written) and
// one BoundedOutput file. The file is brought up to date at least every `flushInterval`.
//
// Thread-safe. `finished` is called on the reader thread (or the destroying one) when a
// run's pipe is closed, with the bytes the program wrote and those kept in its file; it
// must not call back into the capture.
class OutputCapture
{
public:
    using Finished = std::function<void(qint64 run, qint64 written, qint64 kept)>;

    explicit OutputCapture(Finished finished = {},
        std::chrono::milliseconds grace = std::chrono::seconds(3),
        std::chrono::milliseconds flushInterval = std::chrono::milliseconds(250));
    // Reads no more: open pipes are closed and their files brought up to date.
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // A pipe for the run's program, its output going to `file` within `limit` bytes. Returns
    // the pipe's write end, for the program's standard output and error; the caller closes
    // it once the program has it. -1 when no pipe or file could be made: the program then
    // keeps the scheduler's output.
    int startRun(qint64 run, const QString &file, qint64 limit);
    // The program ended: what is in the pipe is taken in now, the last `lines` lines are
    // returned, and what children left behind write is read for the grace time more. Every
    // started run is reported here once: a run's output is held in memory until then.
    QByteArray programEnded(qint64 run, int lines);
    // The newest lines of a run still being read.
    QByteArray lastLines(qint64 run, int lines);
    int activeRuns();

private:
    struct Run;
    void readLoop();
    // Under m_mutex. False at the pipe's end.
    bool drain(Run &run);
    // Closes the pipe and brings the file up to date; the entry stays. Under m_mutex.
    void finish(std::map<qint64, std::unique_ptr<Run>>::iterator it);
    void wake();

    Finished m_finished;
    std::chrono::milliseconds m_grace;
    std::chrono::milliseconds m_flushInterval;
    std::mutex m_mutex;
    std::map<qint64, std::unique_ptr<Run>> m_runs;
    int m_wakeFd = -1;
    bool m_stopping = false;
    std::thread m_thread;
};
