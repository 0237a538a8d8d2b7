// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>

class MailCancel;
class QObject;
class QThread;

// Runs the program's mail sends beside the timer loop, one after another on a thread of
// their own, so that no server and no mail program can hold the loop. A send's result goes
// back to the loop's thread, which takes it at its next tick (deliver()). Quitting cancels
// every send, waits for the thread and delivers the failures.
class MailWorker
{
public:
    // Thread: the real one. Inline: each send runs at once on the caller's thread and its
    // result is handed over before post() returns. Manual: sends wait until runNext().
    enum class Mode { Thread, Inline, Manual };
    // On the sending thread; a send that sees its cancel marked should fail at once.
    using Send = std::function<void(MailCancel &cancel)>;
    // On the loop's thread, after the send ended.
    using Done = std::function<void()>;

    MailWorker();
    ~MailWorker();
    MailWorker(const MailWorker &) = delete;
    MailWorker &operator=(const MailWorker &) = delete;

    // Before the first post.
    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }

    void post(Send send, Done done);
    // On the loop's thread: hands over the results that have come in.
    void deliver();
    // Cancels every send, waits for the thread to end and delivers every result. Later
    // posts are canceled before they start.
    void stop();
    // Sends neither ended nor delivered.
    int outstanding() const;

    // Manual mode: runs the oldest waiting send on the caller's thread; false when none.
    bool runNext();

private:
    struct Task
    {
        Send send;
        Done done;
        std::shared_ptr<MailCancel> cancel;
    };
    void startThread();
    void threadMain();
    void run(Task &task);

    Mode m_mode = Mode::Thread;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Task> m_waiting;
    std::shared_ptr<MailCancel> m_running;
    std::deque<Done> m_finished;
    int m_outstanding = 0;
    bool m_stopping = false;
    QThread *m_thread = nullptr;
    // Lives on the worker's thread: a cancel reaches the send through its events.
    QObject *m_agent = nullptr;
};
