// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/mailworker.h"

#include "mail/mailcancel.h"

#include <QMutexLocker>
#include <QObject>
#include <QThread>

MailWorker::MailWorker() = default;

MailWorker::~MailWorker() { stop(); }

void MailWorker::post(Send send, Done done)
{
    Task task{std::move(send), std::move(done), std::make_shared<MailCancel>()};
    {
        QMutexLocker lock(&m_mutex);
        ++m_outstanding;
        if (m_stopping)
            task.cancel->cancel();
    }
    if (m_mode == Mode::Inline || (m_stopping && m_mode == Mode::Thread)) {
        run(task);
        deliver();
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_waiting.push_back(std::move(task));
    if (m_mode == Mode::Thread) {
        if (!m_thread) {
            lock.unlock();
            startThread();
            return;
        }
        m_wake.wakeOne();
    }
}

void MailWorker::run(Task &task)
{
    task.send(*task.cancel);
    QMutexLocker lock(&m_mutex);
    m_finished.push_back(std::move(task.done));
}

void MailWorker::deliver()
{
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

void MailWorker::startThread()
{
    m_thread = QThread::create([this] { threadMain(); });
    m_thread->setObjectName(QStringLiteral("mail"));
    m_thread->start();
}

void MailWorker::threadMain()
{
    QObject agent;
    {
        QMutexLocker lock(&m_mutex);
        m_agent = &agent;
    }
    for (;;) {
        Task task;
        {
            QMutexLocker lock(&m_mutex);
            while (m_waiting.empty() && !m_stopping)
                m_wake.wait(&m_mutex);
            if (m_waiting.empty()) {
                m_agent = nullptr;
                return;
            }
            task = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_running = task.cancel;
        }
        run(task);
        QMutexLocker lock(&m_mutex);
        m_running.reset();
    }
}

void MailWorker::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        for (Task &task : m_waiting)
            task.cancel->cancel();
        if (m_running) {
            m_running->cancel();
            // The send waits in an event loop of its thread: the stop it registered runs there.
            if (m_agent)
                QMetaObject::invokeMethod(m_agent, [cancel = m_running] { cancel->cancelHere(); },
                    Qt::QueuedConnection);
        }
        m_wake.wakeAll();
    }
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    while (runNext()) {
    }
    deliver();
}
