// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/mailworker.h"

#include "mail/mailcancel.h"

#include <QMutexLocker>
#include <QObject>
#include <QThread>

#include <algorithm>

MailWorker::MailWorker() = default;

MailWorker::~MailWorker() { stop(); }

void MailWorker::post(const QString &lane, Send send, Done done)
{
    // Each task has its own cancel mark, so that stop() can reach each one, waiting or running.
    Task task{lane, std::move(send), std::move(done), std::make_shared<MailCancel>()};
    QMutexLocker lock(&m_mutex);
    // Counted from post until its done callback is taken in deliver().
    ++m_outstanding;
    if (m_stopping)
        task.cancel->cancel();
    // Inline mode, or Thread mode after stop() when no runner is left, runs the send here and
    // delivers at once, so `done` has run before post() returns. In Manual mode after stop() the
    // task waits, already canceled, for runNext().
    if (m_mode == Mode::Inline || (m_stopping && m_mode == Mode::Thread)) {
        lock.unlock();
        run(task);
        deliver();
        return;
    }
    m_waiting.push_back(std::move(task));
    if (m_mode != Mode::Thread)
        return;
    // A new thread starts only when no runner is idle and fewer than four exist; otherwise the
    // wake lets an idle runner take the task.
    if (m_idle == 0 && int(m_runners.size()) < maxThreads)
        startRunner();
    m_wake.wakeAll();
}

void MailWorker::run(Task &task)
{
    task.send(*task.cancel);
    QMutexLocker lock(&m_mutex);
    m_finished.push_back(std::move(task.done));
}

void MailWorker::deliver()
{
    // Each done callback is taken under the lock but called outside it, so a callback may post
    // again without blocking on the mutex.
    for (;;) {
        Done done;
        {
            QMutexLocker lock(&m_mutex);
            if (m_finished.empty())
                return;
            done = std::move(m_finished.front());
            m_finished.pop_front();
            --m_outstanding;
        }
        if (done)
            done();
    }
}

int MailWorker::outstanding() const
{
    QMutexLocker lock(&m_mutex);
    return m_outstanding;
}

bool MailWorker::runNext()
{
    Task task;
    {
        QMutexLocker lock(&m_mutex);
        if (m_waiting.empty())
            return false;
        task = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
    run(task);
    return true;
}

std::deque<MailWorker::Task>::iterator MailWorker::nextRunnable()
{
    return std::find_if(m_waiting.begin(), m_waiting.end(),
        [this](const Task &task) { return !m_busyLanes.contains(task.lane); });
}

// Under the lock.
void MailWorker::startRunner()
{
    auto runner = std::make_unique<Runner>();
    Runner &r = *runner;
    // Capturing `r` by reference holds because the Runner lives behind a unique_ptr, whose address
    // does not move as m_runners grows.
    r.thread = QThread::create([this, &r] { runnerMain(r); });
    r.thread->setObjectName(QStringLiteral("mail"));
    m_runners.push_back(std::move(runner));
    r.thread->start();
}

void MailWorker::runnerMain(Runner &runner)
{
    // The agent lives on this thread, so the queued call that stop() sends it runs in the event
    // loop that the send waits in.
    QObject agent;
    QMutexLocker lock(&m_mutex);
    runner.agent = &agent;
    for (;;) {
        auto next = nextRunnable();
        // A runner sleeps while no task has a free lane. It leaves only when stopping with an
        // empty queue, so canceled tasks are still drained first.
        while (next == m_waiting.end() && !(m_stopping && m_waiting.empty())) {
            ++m_idle;
            m_wake.wait(&m_mutex);
            --m_idle;
            next = nextRunnable();
        }
        if (next == m_waiting.end())
            break;
        Task task = std::move(*next);
        m_waiting.erase(next);
        // Marking the lane busy makes other runners skip that lane's later tasks, which keeps
        // posting order within a lane.
        m_busyLanes.insert(task.lane);
        runner.running = task.cancel;
        lock.unlock();
        task.send(*task.cancel);
        lock.relock();
        m_finished.push_back(std::move(task.done));
        m_busyLanes.remove(task.lane);
        runner.running.reset();
        // The lane is free again: a send that waited for it may go.
        m_wake.wakeAll();
    }
    runner.agent = nullptr;
}

void MailWorker::stop()
{
    std::vector<std::unique_ptr<Runner>> runners;
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        for (Task &task : m_waiting)
            task.cancel->cancel();
        for (const auto &runner : m_runners) {
            if (!runner->running)
                continue;
            runner->running->cancel();
            // The send waits in an event loop of its thread: the stop it registered runs there.
            if (runner->agent)
                QMetaObject::invokeMethod(runner->agent,
                    [cancel = runner->running] { cancel->cancelHere(); }, Qt::QueuedConnection);
        }
        m_wake.wakeAll();
        // The runners are taken out under the lock and waited for after it is released, since a
        // runner needs the mutex to finish its loop.
        runners.swap(m_runners);
    }
    for (const auto &runner : runners) {
        runner->thread->wait();
        delete runner->thread;
    }
    // Tasks left waiting, as in Manual mode, run here already canceled, and deliver() then hands
    // over every result.
    while (runNext()) {
    }
    deliver();
}
