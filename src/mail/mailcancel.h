// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <atomic>
#include <functional>

// How a send that runs on another thread is stopped. The owner marks it canceled from any
// thread; the sending thread registers how to stop what it is doing and runs that when its
// event loop sees the request (see cancelHere). Waits that do not run an event loop poll
// isCanceled().
class MailCancel
{
public:
    bool isCanceled() const { return m_canceled.load(); }
    // From any thread.
    void cancel() { m_canceled.store(true); }

    // On the sending thread only.
    void setStop(std::function<void()> stop) { m_stop = std::move(stop); }
    void clearStop() { m_stop = nullptr; }
    // On the sending thread: runs the registered stop if a cancel was asked for.
    void cancelHere()
    {
        if (isCanceled() && m_stop)
            m_stop();
    }

private:
    std::atomic<bool> m_canceled{false};
    std::function<void()> m_stop;
};

// Registers `stop` for as long as it lives.
class MailCancelScope
{
public:
    MailCancelScope(MailCancel *cancel, std::function<void()> stop) : m_cancel(cancel)
    {
        if (m_cancel)
            m_cancel->setStop(std::move(stop));
    }
    ~MailCancelScope()
    {
        if (m_cancel)
            m_cancel->clearStop();
    }
    MailCancelScope(const MailCancelScope &) = delete;
    MailCancelScope &operator=(const MailCancelScope &) = delete;

private:
    MailCancel *m_cancel;
};
