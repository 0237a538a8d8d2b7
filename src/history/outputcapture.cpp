// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/outputcapture.h"

#include "history/boundedoutput.h"
#include "history/historytext.h"
#include "history/outputcollector.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A large pipe lets a fast writer go on while the reader is elsewhere; the system may
// refuse the size, and the default pipe then does.
constexpr int pipeSize = 1024 * 1024;
// The size of each read, and of the scratch buffer that every read goes through.
constexpr qsizetype readChunk = 128 * 1024;
// Output thrown away is read at most this often, a pipe-full at a time: a child flooding
// its pipe then waits on it rather than cost the reader a core.
constexpr milliseconds discardPause(250);
// 1 MiB / 128 KiB = 8 reads, so one discard round takes at most a pipe-full.
constexpr int discardChunks = pipeSize / readChunk;

// thread_local: the reader thread and a caller reading from another thread under the mutex each
// get a buffer of their own, made once per thread.
char *scratch()
{
    static thread_local QByteArray buffer(readChunk, Qt::Uninitialized);
    return buffer.data();
}

// Rounds up by 1 ms and never goes below 1, so poll does not wake just before the moment and spin
// with a zero timeout: 0.4 ms left casts to 0, giving 1; a moment already past also gives 1.
int msUntil(SteadyClock::time_point when, SteadyClock::time_point now)
{
    return int(std::max<qint64>(1, std::chrono::duration_cast<milliseconds>(when - now).count() + 1));
}

} // namespace

// One entry per run id in m_runs: it captures while output is set, only throws output away after
// settle() drops it, and goes once its pipe is closed and, for runs started here, programEnded()
// has been called.
struct OutputCapture::Run
{
    int fd = -1;
    std::unique_ptr<BoundedOutput> output; // null once what comes is thrown away
    std::optional<SteadyClock::time_point> deadline; // set once the program ended
    // Started here: the entry waits for programEnded(), which wants the last lines.
    bool awaitsEnd = true;
    // The pipe's end came before the program's: the output waits for programEnded().
    bool closed = false;
    // When the file was last flushed; readLoop flushes again once m_flushInterval has passed
    // since.
    SteadyClock::time_point lastFlush;
    SteadyClock::time_point nextRead; // for output thrown away
    // The run's own callback; when empty, note() uses the object's m_noted.
    Noted noted;
};

OutputCapture::OutputCapture(Noted noted, milliseconds grace, milliseconds flushInterval)
    : m_noted(std::move(noted)), m_grace(grace), m_flushInterval(flushInterval)
{
    // The eventfd's counter is how other threads interrupt the reader's poll; it is made before
    // the thread starts because readLoop polls it.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { readLoop(); });
}

// The thread is stopped first, so nothing else touches m_runs; capturing entries are finished
// (pipe closed, counts noted), discarding ones only have their pipe closed, and waitUntilDone() is
// released.
OutputCapture::~OutputCapture()
{
    stopThread();
    std::lock_guard lock(m_mutex);
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        Run &r = *it->second;
        if (r.output)
            finish(it);
        else if (r.fd >= 0)
            ::close(r.fd);
    }
    m_runs.clear();
    m_done.notify_all();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void OutputCapture::stopThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock because readLoop reads it under the lock at the start of each round;
        // the wake makes that round come at once.
        m_stopping = true;
    }
    wake();
    m_thread.join();
}

// Returns the pipe's write end for the program, or -1 when the file or the pipe cannot be made
// (the file descriptor is then closed). An entry already kept for `run` is finished and replaced.
int OutputCapture::startRun(qint64 run, const QString &file, qint64 limit, Noted noted)
{
    const int fileFd = BoundedOutput::createFile(file);
    if (fileFd < 0)
        return -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ::close(fileFd);
        return -1;
    }
    ::fcntl(ends[0], F_SETPIPE_SZ, pipeSize);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    auto entry = std::make_unique<Run>();
    entry->fd = ends[0];
    entry->output = std::make_unique<BoundedOutput>(fileFd, limit);
    entry->lastFlush = SteadyClock::now();
    entry->noted = std::move(noted);
    {
        std::lock_guard lock(m_mutex);
        if (auto old = m_runs.find(run); old != m_runs.end()) {
            finish(old);
            m_runs.erase(old);
        }
        m_runs.emplace(run, std::move(entry));
    }
    // Makes the reader's next round poll the new pipe.
    wake();
    return ends[1];
}

// Takes over a pipe already carrying output; awaitsEnd is false, so the entry goes as soon as the
// pipe ends. With output and a grace, capture stops at the deadline; a null output means the pipe
// is only read to throw away. An entry already kept for `run` is replaced.
void OutputCapture::adoptRun(qint64 run, int pipeFd, std::unique_ptr<BoundedOutput> output,
    std::optional<milliseconds> grace)
{
    ::fcntl(pipeFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(pipeFd, F_SETFL, ::fcntl(pipeFd, F_GETFL) | O_NONBLOCK);
    auto entry = std::make_unique<Run>();
    const auto now = SteadyClock::now();
    entry->fd = pipeFd;
    entry->output = std::move(output);
    entry->awaitsEnd = false;
    entry->lastFlush = now;
    entry->nextRead = now;
    if (grace && entry->output)
        entry->deadline = now + *grace;
    {
        std::lock_guard lock(m_mutex);
        m_runs.insert_or_assign(run, std::move(entry));
    }
    wake();
}

// Drains what the pipe holds now so the last lines include the program's final writes. If the pipe
// has ended the entry goes; otherwise children may still write and capture goes on for m_grace.
// Unknown or settled runs give an empty array.
QByteArray OutputCapture::programEnded(qint64 run, int lines)
{
    QByteArray last;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_runs.find(run);
        if (it == m_runs.end() || !it->second->output)
            return {};
        Run &r = *it->second;
        r.awaitsEnd = false;
        // A pipe whose end came earlier (closed) is not read again.
        const bool open = !r.closed && drain(r);
        last = r.output->lastLines(lines);
        if (!open) {
            finish(it);
            erase(it);
        } else {
            // Readable at once: a reader must not take the grace for no output.
            note(it->first, r);
            r.deadline = SteadyClock::now() + m_grace;
        }
    }
    wake();
    return last;
}

QByteArray OutputCapture::lastLines(qint64 run, int lines)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_runs.find(run);
    return it == m_runs.end() || !it->second->output ? QByteArray() : it->second->output->lastLines(lines);
}

int OutputCapture::activeRuns()
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_runs.begin(), m_runs.end(), [](const auto &r) { return r.second->output != nullptr; }));
}

// Counts pipes still open, including those only being read to throw output away; activeRuns counts
// only entries still capturing.
int OutputCapture::openPipes()
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_runs.begin(), m_runs.end(), [](const auto &r) { return r.second->fd >= 0; }));
}

void OutputCapture::waitUntilDone()
{
    std::unique_lock lock(m_mutex);
    // Released by erase(), the destructor and handOver() when the last entry goes.
    m_done.wait(lock, [this] { return m_runs.empty(); });
}

// True while the pipe may bring more, false at its end (a read of 0) or on an error. A read
// shorter than asked means the pipe is empty for now; four full reads of 128 KiB (512 KiB) also
// return true.
bool OutputCapture::drain(Run &run)
{
    // A pipe that keeps filling is left for the next round after a few full reads, so other
    // runs get a turn and a program's end is never held up by its children's flood.
    for (int full = 0; full < 4;) {
        qint64 asked = 0;
        const qint64 got = run.output->readFrom(run.fd, scratch(), readChunk, asked);
        if (got > 0) {
            if (got < asked)
                return true;
            ++full;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false; // end of the pipe, or an error that will not go away
    }
    return true;
}

// Up to discardChunks full reads; a short read or EAGAIN means empty for now (true), the pipe's
// end or another error gives false.
bool OutputCapture::discard(Run &run)
{
    for (int chunk = 0; chunk < discardChunks;) {
        const ssize_t got = ::read(run.fd, scratch(), readChunk);
        if (got == readChunk) {
            ++chunk;
            continue;
        }
        if (got > 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void OutputCapture::note(qint64 id, Run &run)
{
    // Flushed before the callback so the file on disk already holds what the counts report.
    run.output->flush();
    run.lastFlush = SteadyClock::now();
    const Noted &noted = run.noted ? run.noted : m_noted;
    if (noted)
        noted(id, run.output->received(), run.output->stored());
}

// Closes the pipe and notes the final counts at most once, guarded by `closed`; the entry stays,
// and the caller decides whether to erase it.
void OutputCapture::finish(Runs::iterator it)
{
    Run &r = *it->second;
    if (r.closed)
        return;
    r.closed = true;
    if (r.fd >= 0)
        ::close(r.fd);
    r.fd = -1;
    if (r.output)
        note(it->first, r);
}

// After the grace: the last counts are noted unless finish() already did, and the output is
// dropped so further output is thrown away. Returns the next entry when this one was erased (pipe
// already closed), else `it` itself, due to be read at once.
OutputCapture::Runs::iterator OutputCapture::settle(Runs::iterator it)
{
    Run &r = *it->second;
    if (!r.closed)
        note(it->first, r);
    r.output.reset();
    r.noted = {};
    r.deadline.reset();
    if (r.fd < 0)
        return erase(it);
    r.nextRead = SteadyClock::now();
    return it;
}

OutputCapture::Runs::iterator OutputCapture::erase(Runs::iterator it)
{
    it = m_runs.erase(it);
    // Wakes waitUntilDone() when the last entry goes.
    if (m_runs.empty())
        m_done.notify_all();
    return it;
}

void OutputCapture::wake()
{
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        // A failed write is ignored: the counter is then already nonzero, which wakes the poll
        // just the same.
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
    }
}

// The thread is stopped first so only this call touches the entries. Each still-open pipe is
// drained, noted and passed with its released file, limit, count received and remaining grace;
// pipes already at their end are dropped. An empty program reports collectorMissing; pipes is
// counted only without an error.
OutputCapture::HandOver OutputCapture::handOver(const QString &program)
{
    stopThread();
    HandOver result;
    std::lock_guard lock(m_mutex);
    std::vector<OutputCollector::Pipe> pipes;
    const auto now = SteadyClock::now();
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        Run &r = *it->second;
        // A pipe at its end here is finished, its fd becomes -1 and the entry is erased just
        // below.
        if (r.output && !r.closed && !drain(r))
            finish(it);
        if (r.fd < 0) {
            it = erase(it);
            continue;
        }
        OutputCollector::Pipe pipe;
        pipe.pipeFd = r.fd;
        if (r.output) {
            note(it->first, r);
            pipe.fileFd = r.output->releaseFile();
            pipe.limit = r.output->limit();
            pipe.received = r.output->received();
            if (r.deadline)
                pipe.graceMs = std::max<qint64>(0,
                    std::chrono::duration_cast<milliseconds>(*r.deadline - now).count());
        }
        pipes.push_back(pipe);
        ++it;
    }
    if (!pipes.empty()) {
        result.error = program.isEmpty() ? HistoryText::collectorMissing : OutputCollector::launch(program, pipes);
        if (result.error.isEmpty())
            result.pipes = int(pipes.size());
    }
    // The collector has its own descriptors now; without one the pipes close as they would.
    for (const OutputCollector::Pipe &pipe : pipes) {
        ::close(pipe.pipeFd);
        if (pipe.fileFd >= 0)
            ::close(pipe.fileFd);
    }
    m_runs.clear();
    m_done.notify_all();
    return result;
}

// Each round builds, under the lock, the poll set (eventfd first, then the pipes, with `ids`
// parallel to `fds`) and the shortest timeout due, polls without the lock, then reads the ready
// pipes under the lock again.
void OutputCapture::readLoop()
{
    std::vector<pollfd> fds;
    std::vector<qint64> ids;
    for (;;) {
        int timeout = -1;
        // -1 means no timeout yet, so the first value is taken as is and later ones only lower it.
        const auto shorten = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
            ids.assign(1, 0);
            const auto now = SteadyClock::now();
            for (auto it = m_runs.begin(); it != m_runs.end();) {
                Run &r = *it->second;
                // The grace is over: capture stops; settle() may erase the entry and move `it` on.
                if (r.output && r.deadline && *r.deadline <= now) {
                    const qint64 id = it->first;
                    it = settle(it);
                    // Kept to be read from now on, in this very round.
                    if (it == m_runs.end() || it->first != id)
                        continue;
                }
                // A pipe already closed but kept for programEnded() has nothing to poll.
                if (r.fd < 0) {
                    ++it;
                    continue;
                }
                if (!r.output) {
                    // A pipe thrown away is polled only once its pause is over, so it is read at
                    // most every 250 ms.
                    if (r.nextRead > now) {
                        shorten(msUntil(r.nextRead, now));
                    } else {
                        fds.push_back(pollfd{r.fd, POLLIN, 0});
                        ids.push_back(it->first);
                    }
                    ++it;
                    continue;
                }
                // Flushes at most once per interval while dirty; the timeout is shortened below so
                // the flush happens even when no more output comes.
                if (r.output->dirty() && now - r.lastFlush >= m_flushInterval) {
                    r.output->flush();
                    r.lastFlush = now;
                }
                if (r.output->dirty())
                    shorten(msUntil(r.lastFlush + m_flushInterval, now));
                if (r.deadline)
                    shorten(msUntil(*r.deadline, now));
                fds.push_back(pollfd{r.fd, POLLIN, 0});
                ids.push_back(it->first);
                ++it;
            }
        }
        // Without the lock, so other threads can add or end runs meanwhile; they interrupt this
        // poll through the eventfd.
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0)
            continue;
        // Reading resets the eventfd's counter so the next poll blocks again.
        if (fds[0].revents) {
            quint64 count;
            [[maybe_unused]] const ssize_t ignored = ::read(m_wakeFd, &count, sizeof count);
        }
        std::lock_guard lock(m_mutex);
        const auto now = SteadyClock::now();
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const auto it = m_runs.find(ids[i]);
            // The run may have been finished (and its descriptor reused) meanwhile.
            if (it == m_runs.end() || it->second->fd != fds[i].fd)
                continue;
            Run &r = *it->second;
            if (!r.output) {
                // Still open: wait the pause before the next read; at its end the pipe is closed
                // and the entry goes, since nothing more is wanted of it.
                if (discard(r)) {
                    r.nextRead = now + discardPause;
                } else {
                    ::close(r.fd);
                    erase(it);
                }
                continue;
            }
            // At the pipe's end the entry stays while programEnded() is still to come, to give it
            // the last lines; it erases the entry then.
            if (!drain(r)) {
                finish(it);
                if (!r.awaitsEnd)
                    erase(it);
            }
        }
    }
}
