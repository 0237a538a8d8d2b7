// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "support/fakeprocesslauncher.h"

namespace {
// Far above real pids, so a fake handle never names a real process.
constexpr qint64 firstFakePid = 1'000'000'000;
} // namespace

// Starts an attached program; only such handles are ever reported by poll() or accepted by
// terminate().
LaunchResult FakeProcessLauncher::start(const LaunchRequest &request)
{
    return launch(request, false);
}

// A detached program is recorded like any other, but poll() and terminate() treat its handle as
// spent from the start.
LaunchResult FakeProcessLauncher::startDetached(const LaunchRequest &request)
{
    return launch(request, true);
}

// The request is recorded before the failure check, so requests() also lists failed starts while
// processes() holds only successes. Ids count from 1 and the pid adds firstFakePid: the first
// start gets id 1 and pid 1'000'000'001.
LaunchResult FakeProcessLauncher::launch(const LaunchRequest &request, bool detached)
{
    m_requests.append(request);
    LaunchResult result;
    // A failed start returns only the error, with no handle, and leaves m_nextId unchanged, so the
    // next successful start takes the next unused id.
    if (!m_startFailure.isEmpty()) {
        result.error = m_startFailure;
        return result;
    }
    Process process;
    process.handle = ProcessHandle {m_nextId, firstFakePid + qint64(m_nextId)};
    ++m_nextId;
    process.request = request;
    process.detached = detached;
    m_processes.append(process);
    result.handle = process.handle;
    return result;
}

// Linear search for the first equal handle. The pointer goes into m_processes, whose elements a
// later start may move when it appends.
FakeProcessLauncher::Process *FakeProcessLauncher::findProcess(const ProcessHandle &handle)
{
    for (Process &process : m_processes) {
        if (process.handle == handle)
            return &process;
    }
    return nullptr;
}

const FakeProcessLauncher::Process *FakeProcessLauncher::find(const ProcessHandle &handle) const
{
    for (const Process &process : m_processes) {
        if (process.handle == handle)
            return &process;
    }
    return nullptr;
}

// An unknown, detached, terminated, released or already reaped handle gets the default-constructed
// status and does not count as a poll. A program that has stopped is reported once, and it is then
// marked reaped.
ProcessStatus FakeProcessLauncher::poll(const ProcessHandle &handle)
{
    ProcessStatus status;
    Process *process = findProcess(handle);
    if (!process || process->detached || process->terminated || process->released
        || process->reaped)
        return status;
    ++process->polls;
    if (process->running) {
        status.running = true;
        return status;
    }
    process->reaped = true;
    status.exitCode = process->exitCode;
    // An exit of the program's own leaves status.signal unset rather than 0.
    if (process->signal != 0)
        status.signal = process->signal;
    return status;
}

// Counts every call, refused ones included. A successful termination also stops the program, so
// its exit is never reported by poll().
bool FakeProcessLauncher::terminate(const ProcessHandle &handle)
{
    ++m_terminateCalls;
    Process *process = findProcess(handle);
    if (m_terminationRefused || !process || process->detached || process->terminated
        || process->released || process->reaped)
        return false;
    process->terminated = true;
    process->running = false;
    return true;
}

// Only marks the handle spent; an unknown handle is ignored.
void FakeProcessLauncher::release(const ProcessHandle &handle)
{
    if (Process *process = findProcess(handle))
        process->released = true;
}

// Changes state only: the next poll() reports the code, unless the handle is already spent.
void FakeProcessLauncher::finish(const ProcessHandle &handle, int code)
{
    if (Process *process = findProcess(handle)) {
        process->running = false;
        process->exitCode = code;
    }
}

// Signal 15 gives exitCode 143, with signal 15.
void FakeProcessLauncher::killBySignal(const ProcessHandle &handle, int signal)
{
    if (Process *process = findProcess(handle)) {
        process->running = false;
        process->exitCode = 128 + signal;
        process->signal = signal;
    }
}

// Ends the most recent successful start, detached or not; does nothing before any start.
void FakeProcessLauncher::finishLast(int code)
{
    if (!m_processes.isEmpty())
        finish(m_processes.last().handle, code);
}
