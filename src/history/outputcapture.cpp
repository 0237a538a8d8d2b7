// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/outputcapture.h"

#include "history/boundedoutput.h"

#include <QVarLengthArray>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// A large pipe lets a fast writer go on while the reader is elsewhere; the system may
// refuse the size, and the default pipe then does.
constexpr int pipeSize = 1024 * 1024;
constexpr qsizetype readChunk = 128 * 1024;

} // namespace

struct OutputCapture::Run
{
    int fd = -1;
    std::unique_ptr<BoundedOutput> output;
    std::optional<SteadyClock::time_point> deadline; // set once the program ended
    // The pipe's end came before the program's: the output waits for programEnded().
    bool closed = false;
    SteadyClock::time_point lastFlush;
};

OutputCapture::OutputCapture(Finished finished, std::chrono::milliseconds grace,
    std::chrono::milliseconds flushInterval)
    : m_finished(std::move(finished)), m_grace(grace), m_flushInterval(flushInterval)
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { readLoop(); });
}

OutputCapture::~OutputCapture()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    m_thread.join();
    std::lock_guard lock(m_mutex);
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it)
        finish(it);
    m_runs.clear();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

int OutputCapture::startRun(qint64 run, const QString &file, qint64 limit)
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
    {
        std::lock_guard lock(m_mutex);
        if (auto old = m_runs.find(run); old != m_runs.end()) {
            finish(old);
            m_runs.erase(old);
        }
        m_runs.emplace(run, std::move(entry));
    }
    wake();
    return ends[1];
}

QByteArray OutputCapture::programEnded(qint64 run, int lines)
{
    QByteArray last;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_runs.find(run);
        if (it == m_runs.end())
            return {};
        Run &r = *it->second;
        const bool open = !r.closed && drain(r);
        last = r.output->lastLines(lines);
        if (!open) {
            finish(it);
            m_runs.erase(it);
        } else {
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
    return it == m_runs.end() ? QByteArray() : it->second->output->lastLines(lines);
}

int OutputCapture::activeRuns()
{
    std::lock_guard lock(m_mutex);
    return int(m_runs.size());
}

bool OutputCapture::drain(Run &run)
{
    static thread_local QByteArray buffer(readChunk, Qt::Uninitialized);
    // A pipe that keeps filling is left for the next round after a few full reads, so other
    // runs get a turn and a program's end is never held up by its children's flood.
    for (int full = 0; full < 4;) {
        qint64 asked = 0;
        const qint64 got = run.output->readFrom(run.fd, buffer.data(), buffer.size(), asked);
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

void OutputCapture::finish(std::map<qint64, std::unique_ptr<Run>>::iterator it)
{
    Run &r = *it->second;
    if (r.closed)
        return;
    r.closed = true;
    ::close(r.fd);
    r.fd = -1;
    r.output->flush();
    if (m_finished)
        m_finished(it->first, r.output->received(), r.output->stored());
}

void OutputCapture::wake()
{
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
    }
}

void OutputCapture::readLoop()
{
    std::vector<pollfd> fds;
    std::vector<qint64> ids;
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
            ids.assign(1, 0);
            const auto now = SteadyClock::now();
            for (auto it = m_runs.begin(); it != m_runs.end();) {
                Run &r = *it->second;
                if (r.deadline && *r.deadline <= now) {
                    finish(it);
                    it = m_runs.erase(it);
                    continue;
                }
                if (r.closed) {
                    ++it;
                    continue;
                }
                if (r.output->dirty() && now - r.lastFlush >= m_flushInterval) {
                    r.output->flush();
                    r.lastFlush = now;
                }
                auto wait = std::chrono::milliseconds::max();
                if (r.output->dirty())
                    wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                        r.lastFlush + m_flushInterval - now);
                if (r.deadline)
                    wait = std::min(wait,
                        std::chrono::duration_cast<std::chrono::milliseconds>(*r.deadline - now));
                if (wait != std::chrono::milliseconds::max()) {
                    const int ms = int(std::max<qint64>(1, wait.count() + 1));
                    timeout = timeout < 0 ? ms : std::min(timeout, ms);
                }
                fds.push_back(pollfd{r.fd, POLLIN, 0});
                ids.push_back(it->first);
                ++it;
            }
        }
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0)
            continue;
        if (fds[0].revents) {
            quint64 count;
            [[maybe_unused]] const ssize_t ignored = ::read(m_wakeFd, &count, sizeof count);
        }
        std::lock_guard lock(m_mutex);
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const auto it = m_runs.find(ids[i]);
            // The run may have been finished (and its descriptor reused) meanwhile.
            if (it == m_runs.end() || it->second->fd != fds[i].fd)
                continue;
            if (!drain(*it->second)) {
                finish(it);
                if (it->second->deadline)
                    m_runs.erase(it);
            }
        }
    }
}
