// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class MailCancel;
class QObject;
class QThread;

// Runs the program's mail sends beside the timer loop, on threads of their own, so that no
// server and no mail program can hold the loop. Sends of one lane (one job) go one after
// another in the order they were posted; different lanes go side by side, a few at a time,
// so that one silent server holds no other job's mail. A send's result goes back to the
// loop's thread, which takes it at its next tick (deliver()). Quitting cancels every send,
// waits for the threads and delivers the failures.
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

    // Sends that may be under way at once.
    static constexpr int maxThreads = 4;

    MailWorker();
    ~MailWorker();
    MailWorker(const MailWorker &) = delete;
    MailWorker &operator=(const MailWorker &) = delete;

    // Before the first post.
    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }

    void post(const QString &lane, Send send, Done done);
    // On the loop's thread: hands over the results that have come in.
    void deliver();
    // Cancels every send, waits for the threads to end and delivers every result. Later
    // posts are canceled before they start.
    void stop();
    // Sends neither ended nor delivered.
    int outstanding() const;

    // Manual mode: runs the oldest waiting send on the caller's thread; false when none.
    bool runNext();

private:
    struct Task
    {
        QString lane;
        Send send;
        Done done;
        std::shared_ptr<MailCancel> cancel;
    };
    // One thread, and what lets a cancel reach the send it runs.
    struct Runner
    {
        QThread *thread = nullptr;
        QObject *agent = nullptr; // lives on the thread
        std::shared_ptr<MailCancel> running;
    };
    void startRunner();
    void runnerMain(Runner &runner);
    // The oldest waiting task whose lane is free; m_waiting.end() when none.
    std::deque<Task>::iterator nextRunnable();
    void run(Task &task);

    Mode m_mode = Mode::Thread;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Task> m_waiting;
    QSet<QString> m_busyLanes;
    std::deque<Done> m_finished;
    int m_outstanding = 0;
    int m_idle = 0;
    bool m_stopping = false;
    std::vector<std::unique_ptr<Runner>> m_runners;
};
