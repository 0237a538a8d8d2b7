// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/runhistory.h"

#include "history/historytext.h"
#include "platform/registryname.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The cap for m_block, which topUp() doubles from 16: 32, 64, and so on up to 4096 after eight
// doublings.
constexpr qint64 largestBlock = 4096;
// How often, at most, the path is compared with the file open (before a write).
constexpr std::chrono::seconds identityInterval{2};

// Only these causes move a job's last scheduled start; any other leaves lastScheduledStarts() as
// it is.
bool countsAsScheduled(RunCause cause)
{
    return cause == RunCause::Schedule || cause == RunCause::CatchUp || cause == RunCause::Missed;
}

} // namespace

RunHistory::RunHistory(const QString &path, const QString &registry, ProblemSink sink,
    QObject *parent)
    : QObject(parent), m_path(path), m_registry(RegistryName::canonicalPath(registry)),
      m_registrySpelling(registry), m_sink(std::move(sink))
{
    // Provisional output files carry the process id and a random hex part, so two schedulers
    // sharing the output folder do not collide: outputFile(-3) is this stem followed by "3.txt".
    m_pendingStem = HistoryFile::outputFolder(path) + u"/pending-"_s
        + QString::number(::getpid()) + u'-'
        + QString::number(QRandomGenerator::global()->generate(), 16) + u'-';
    // Read once here, so a resume never waits for the file; and the first ids, so the
    // first runs need none from the thread. Neither waits for another program's lock:
    // when the file is busy the thread does both.
    {
        // A file not there yet is made here: no other program holds it.
        const bool exists = QFileInfo::exists(path);
        HistoryFile file(path, exists ? HistoryFile::Access::Reserve : HistoryFile::Access::Write, m_registry);
        if (file.isUsable()) {
            const QHash<QString, QDateTime> due = file.lastScheduledStarts();
            for (auto it = due.begin(); it != due.end(); ++it)
                m_scheduled.insert(it.key(), it->toSecsSinceEpoch());
            // Left false when the starts could not be read here, so openFile() reads them on the
            // thread.
            m_seeded = file.isUsable();
            if (const auto first = file.reserveIds(m_block)) {
                // The constructor's block is 16 ids: a first id of 101 gives the range [101, 117),
                // and 116 is the highest reserved.
                m_ranges.emplace_back(*first, *first + m_block);
                m_reserve = m_block;
                m_highestReserved = *first + m_block - 1;
            }
        }
    }
    // Started last: work() uses every member set above.
    m_thread = std::thread([this] { work(); });
}

RunHistory::~RunHistory()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // m_lost is read after the join, when no other thread touches it; the sink is called directly,
    // since a call queued to an object being destroyed would not run.
    if (m_lost > 0) {
        const QString line = HistoryText::droppedLine(m_path, m_lost);
        std::fprintf(stderr, "halvorn: %s\n", line.toLocal8Bit().constData());
        if (m_sink)
            m_sink(line);
    }
}

QString RunHistory::outputFile(qint64 run) const
{
    if (run < 0)
        return m_pendingStem + QString::number(-run) + u".txt"_s;
    return HistoryFile::outputFile(m_path, run);
}

QString RunHistory::problem() const
{
    std::lock_guard lock(m_mutex);
    return m_unavailable ? m_problem : QString();
}

qint64 RunHistory::takeId()
{
    std::lock_guard lock(m_mutex);
    // A waiting new row is counted from post() until its task is done; at the bound the run gets
    // no id (0) and is counted as dropped, to be said later.
    if (m_waitingRows >= m_waitingBound) {
        ++m_droppedRows;
        return 0;
    }
    qint64 id;
    if (m_reserve > 0) {
        auto &range = m_ranges.front();
        id = range.first++;
        if (range.first == range.second)
            m_ranges.pop_front();
        --m_reserve;
    } else {
        // Makes the next topUp() double the block; provisional ids go -1, -2, -3, and so on.
        m_wentDry = true;
        id = m_nextProvisional--;
    }
    // With a block of 16, a reserve of 7 wakes the thread to top it up before it runs dry.
    if (m_reserve < m_block / 2)
        m_wake.notify_one();
    return id;
}

void RunHistory::noteScheduled(const RunRecord &run)
{
    if (!countsAsScheduled(run.cause) || !run.due.isValid())
        return;
    const qint64 due = run.due.toSecsSinceEpoch();
    std::lock_guard lock(m_startsMutex);
    // A new key starts at 0, so max() takes the first due moment as it is.
    qint64 &latest = m_scheduled[run.jobKey.toUpper()];
    latest = std::max(latest, due);
}

QHash<QString, qint64> RunHistory::lastScheduledStarts() const
{
    std::lock_guard lock(m_startsMutex);
    return m_scheduled;
}

qint64 RunHistory::begin(RunRecord run)
{
    noteScheduled(run);
    if (!(run.id = takeId()))
        return 0;
    run.end = QDateTime();
    run.result = RunResult::Running;
    postInsert(run);
    return run.id;
}

qint64 RunHistory::refused(RunRecord run, const RunEnd &end)
{
    noteScheduled(run);
    if (!(run.id = takeId()))
        return 0;
    run.end = end.end;
    run.result = end.result;
    run.detail = end.detail;
    run.exitCode = end.exitCode;
    run.signal = end.signal;
    run.mail = end.mail;
    postInsert(run);
    return run.id;
}

void RunHistory::postInsert(const RunRecord &run)
{
    // Runs on the history thread; false leaves the task at the front to be tried again. Running
    // rows are remembered so they can be written again into a replaced file.
    post({[run, this](HistoryFile &file) {
              RunRecord row = run;
              const auto id = realId(file, run.id);
              if (!id)
                  return false;
              row.id = *id;
              if (!file.insert(row, m_registry))
                  return false;
              if (row.result == RunResult::Running)
                  m_openRows.insert(row.id, row);
              settleOutput(run.id, row.id);
              QMetaObject::invokeMethod(this, [this, id = row.id] { emit recorded(id); },
                  Qt::QueuedConnection);
              return true;
          },
        true});
}

void RunHistory::end(qint64 id, const RunEnd &end)
{
    if (id == 0)
        return;
    post({[id, end, this](HistoryFile &file) {
        const auto real = realId(file, id);
        // An id that could not be resolved while the file reports no problem drops the task (true)
        // rather than retrying it without end.
        if (!real)
            return file.problem().isEmpty();
        if (!file.complete(*real, end))
            return false;
        // A provisional output file not renamed when the row was written gets its real name here.
        settleOutput(id, *real);
        m_openRows.remove(*real);
        QMetaObject::invokeMethod(this, [this, real = *real] { emit recorded(real); },
            Qt::QueuedConnection);
        return true;
    }});
}

void RunHistory::noteMail(qint64 id, const QString &outcome)
{
    if (id == 0)
        return;
    post({[id, outcome, this](HistoryFile &file) {
        const auto real = realId(file, id);
        if (!real)
            return file.problem().isEmpty();
        return file.setMail(*real, outcome);
    }});
}

void RunHistory::noteOutput(qint64 id, qint64 keptBytes)
{
    if (id == 0)
        return;
    post({[id, keptBytes, this](HistoryFile &file) {
        const auto real = realId(file, id);
        if (!real)
            return file.problem().isEmpty();
        // setOutputBytes() gives the count the row held before; the total moves by the difference,
        // negatives taken as 0: from 1000 to 5000 kept bytes adds 4000.
        const auto before = file.setOutputBytes(*real, keptBytes);
        if (!before)
            return false;
        settleOutput(id, *real);
        m_outputTotal += std::max<qint64>(keptBytes, 0) - std::max<qint64>(*before, 0);
        return holdOutput(file);
    }});
}

void RunHistory::settleOutput(qint64 id, qint64 real)
{
    // A positive id named its output file under its real id from the start.
    if (id >= 0)
        return;
    // The program may still write it: the file is renamed, not copied, and never over a
    // file of the same name, so no output is ever cut.
    const QByteArray from = QFile::encodeName(outputFile(id));
    const QByteArray to = QFile::encodeName(outputFile(real));
    ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
}

bool RunHistory::holdOutput(HistoryFile &file)
{
    // The limit is read under m_mutex since setRetention() writes it on the loop thread;
    // m_outputTotal is the history thread's own.
    qint64 limit;
    {
        std::lock_guard lock(m_mutex);
        limit = m_outputLimit;
    }
    if (limit <= 0 || m_outputTotal <= limit)
        return true;
    const auto trimmed = file.trimOutput(m_outputTotal, limit);
    if (!trimmed)
        return false;
    const QByteArray folder = QFile::encodeName(HistoryFile::outputFolder(m_path)) + '/';
    // Each file trimOutput() names is removed and its bytes subtracted from the total; the rows
    // stay, hence 0 rows in purged().
    for (const auto &[id, bytes] : *trimmed) {
        ::unlink(QByteArray(folder + QByteArray::number(id) + ".txt").constData());
        m_outputTotal -= bytes;
    }
    if (!trimmed->isEmpty())
        QMetaObject::invokeMethod(this, [this, files = trimmed->size()] { emit purged(0, files); },
            Qt::QueuedConnection);
    return true;
}

void RunHistory::setRetention(const Retention &retention)
{
    std::lock_guard lock(m_mutex);
    // In MiB: 256 gives 268435456 bytes; 0 or negative leaves the output without a bound.
    m_outputLimit = std::max<qint64>(0, retention.limitMB) * 1024 * 1024;
}

void RunHistory::purge(const Retention &retention, const QDateTime &now)
{
    setRetention(retention);
    HistoryFile::Retention bounds;
    // With 0 days olderThan stays unset, so no row goes for its age.
    if (retention.days > 0)
        bounds.olderThan = now.addDays(-retention.days);
    bounds.runsPerJob = std::max(0, retention.runsPerJob);
    bounds.outputBytes = std::max<qint64>(0, retention.limitMB) * 1024 * 1024;
    post({[bounds, this](HistoryFile &file) {
        const auto purged = file.purge(bounds);
        if (!purged)
            return false;
        // The rows are gone first: a file left by a crash here is only unreferenced.
        const QByteArray folder = QFile::encodeName(HistoryFile::outputFolder(m_path)) + '/';
        for (const QList<qint64> *list : {&purged->rows, &purged->files})
            for (const qint64 id : *list)
                ::unlink(QByteArray(folder + QByteArray::number(id) + ".txt").constData());
        // The total is read back from the file after the purge; when that fails the old count is
        // kept.
        m_outputTotal = file.outputBytes().value_or(m_outputTotal);
        QMetaObject::invokeMethod(this,
            [this, rows = purged->rows.size(), files = purged->files.size()] {
                emit this->purged(rows, files);
            },
            Qt::QueuedConnection);
        return true;
    }});
}

void RunHistory::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] {
        // m_attempted keeps it from returning before the thread has tried the file once; m_busy
        // keeps it waiting while a task taken off the queue's front is still being written.
        return m_exited || m_unavailable || (m_attempted && m_tasks.empty() && !m_busy);
    });
}

void RunHistory::setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds most)
{
    {
        std::lock_guard lock(m_mutex);
        m_firstDelay = m_delay = first;
        m_mostDelay = most;
        // A retry already set is brought forward, so a shorter first delay takes effect at once.
        if (m_retryAt)
            m_retryAt = std::min(*m_retryAt, Clock::now() + first);
    }
    m_wake.notify_all();
}

void RunHistory::setWaitingBound(qsizetype rows)
{
    std::lock_guard lock(m_mutex);
    m_waitingBound = rows;
}

void RunHistory::post(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        if (task.newRow)
            ++m_waitingRows;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

std::optional<qint64> RunHistory::realId(HistoryFile &file, qint64 id)
{
    if (id > 0)
        return id;
    // Later changes to the same provisional run (end, mail, output) get the id its row was written
    // with; m_realIds is the history thread's own.
    if (const auto known = m_realIds.constFind(id); known != m_realIds.constEnd())
        return *known;
    {
        std::lock_guard lock(m_mutex);
        if (m_reserve > 0) {
            auto &range = m_ranges.front();
            const qint64 real = range.first++;
            if (range.first == range.second)
                m_ranges.pop_front();
            --m_reserve;
            m_realIds.insert(id, real);
            return real;
        }
    }
    // With the reserve empty one id is taken from the file above every id reserved so far, so it
    // cannot meet an id still in a range.
    qint64 floor;
    {
        std::lock_guard lock(m_mutex);
        floor = m_highestReserved + 1;
    }
    const auto real = file.reserveIds(1, floor);
    if (!real)
        return std::nullopt;
    {
        std::lock_guard lock(m_mutex);
        m_highestReserved = std::max(m_highestReserved, *real);
    }
    m_realIds.insert(id, *real);
    return real;
}

bool RunHistory::needsIds() const { return m_file && m_reserve < m_block / 2; }

bool RunHistory::topUp(std::unique_lock<std::mutex> &lock)
{
    // A reserve that ran dry, or nearly, asks for more next time.
    if (m_wentDry || m_reserve < m_block / 4)
        m_block = std::min(m_block * 2, largestBlock);
    // Block 16 having run dry gives 32; so does a reserve below 4 at topping up.
    m_wentDry = false;
    const qint64 count = m_block;
    const qint64 floor = m_highestReserved + 1;
    // The lock is dropped for the file's call, so takeId() on the loop thread never waits for it.
    lock.unlock();
    const auto first = m_file->reserveIds(count, floor);
    lock.lock();
    if (!first)
        return false;
    m_ranges.emplace_back(*first, *first + count);
    m_reserve += count;
    m_highestReserved = std::max(m_highestReserved, *first + count - 1);
    return true;
}

bool RunHistory::openFile()
{
    // Called without m_mutex; a file that fails is still kept in m_file, so work() can read its
    // problem().
    auto file = std::make_unique<HistoryFile>(m_path, HistoryFile::Access::Write, m_registry);
    if (!file->isUsable()) {
        m_file = std::move(file);
        return false;
    }
    // Only the first successful opening takes on rows the registry's spelling names and completes
    // those left running as interrupted.
    if (!m_everOpened) {
        if (!file->adoptRows(m_registrySpelling) || !file->completeInterrupted(m_registry)) {
            m_file = std::move(file);
            return false;
        }
    }
    if (m_replaced) {
        // The runs still going on get their rows in the new file.
        for (const RunRecord &row : std::as_const(m_openRows)) {
            if (file->insert(row, m_registry))
                continue;
            if (!file->problemIsTheChange()) {
                m_file = std::move(file);
                return false;
            }
            file->takeRefusal(); // a file put back that has the row already
        }
    }
    // max() merges with the starts begin() and refused() noted meanwhile.
    if (!m_seeded) {
        const QHash<QString, QDateTime> due = file->lastScheduledStarts();
        std::lock_guard lock(m_startsMutex);
        for (auto it = due.begin(); it != due.end(); ++it) {
            qint64 &latest = m_scheduled[it.key()];
            latest = std::max(latest, it->toSecsSinceEpoch());
        }
    }
    // The opening counts only when the output total can be read too.
    const auto total = file->outputBytes();
    if (!total) {
        m_file = std::move(file);
        return false;
    }
    m_outputTotal = *total;
    m_seeded = true;
    m_everOpened = true;
    m_replaced = false;
    m_checkedAt = Clock::now();
    m_file = std::move(file);
    return true;
}

bool RunHistory::isReplaced(std::unique_lock<std::mutex> &lock)
{
    // The path is compared with the open file at most every 2 s, on the step after the interval
    // has passed.
    if (Clock::now() - m_checkedAt < identityInterval)
        return false;
    m_checkedAt = Clock::now();
    // Never a system call with the loop's lock held.
    lock.unlock();
    const bool replaced = HistoryFile::idOf(m_path) != m_file->openedFile();
    lock.lock();
    return replaced;
}

void RunHistory::closeFile(std::unique_lock<std::mutex> &lock)
{
    // Closing may checkpoint the file: not with the loop's lock held.
    std::unique_ptr<HistoryFile> closing = std::move(m_file);
    lock.unlock();
    closing.reset();
    lock.lock();
}

bool RunHistory::cannotBeUsed(std::unique_lock<std::mutex> &lock, const QString &why)
{
    closeFile(lock);
    // A problem is said only at the change from usable, "it cannot be used" when the file gave no
    // reason.
    if (!m_unavailable) {
        m_problem = why.isEmpty() ? u"it cannot be used"_s : why;
        m_unavailable = true;
        report(HistoryText::problemLine(m_path, m_problem));
    }
    m_idle.notify_all();
    // While stopping, the first failure is retried at once, the second gives up: the waiting and
    // dropped rows are counted as lost and true ends the thread.
    if (m_stopping) {
        // One more try at the end, then what waits is lost, and said.
        if (++m_stopTries > 1) {
            m_lost += m_waitingRows + m_droppedRows;
            m_tasks.clear();
            m_waitingRows = m_droppedRows = 0;
            return true;
        }
        m_retryAt.reset();
        return false;
    }
    // The delays double from the first to the longest: 1, 2, 4, 8, 16, 32 s, then 60 s each time.
    m_retryAt = Clock::now() + m_delay;
    m_delay = std::min(m_delay * 2, m_mostDelay);
    return false;
}

void RunHistory::canBeUsed(std::unique_lock<std::mutex> &)
{
    // Called only with the queue empty; the resumed line is said only after the history could not
    // be used.
    m_delay = m_firstDelay;
    m_retryAt.reset();
    if (m_unavailable) {
        m_unavailable = false;
        m_problem.clear();
        report(HistoryText::resumedLine(m_path));
    }
}

void RunHistory::work()
{
    std::unique_lock lock(m_mutex);
    const auto finish = [this, &lock] {
        closeFile(lock);
        m_exited = true;
        m_idle.notify_all();
    };
    for (;;) {
        if (!m_file || !m_file->isUsable()) {
            // A task posted meanwhile wakes the wait, but the loop waits again until the retry
            // time; while stopping it tries at once.
            if (!m_stopping && m_retryAt && Clock::now() < *m_retryAt) {
                m_wake.wait_until(lock, *m_retryAt);
                continue;
            }
            lock.unlock();
            const bool opened = openFile();
            const QString why = m_file ? m_file->problem() : QString();
            lock.lock();
            m_attempted = true;
            if (!opened) {
                if (cannotBeUsed(lock, why))
                    return finish();
                continue;
            }
            // Said to be usable again once what waited is written, not at a mere opening
            // (a full disk opens fine, and may take a few rows before it is full again).
        }
        // m_replaced makes the next openFile() write the running rows into the new file.
        if (isReplaced(lock)) {
            report(HistoryText::replacedLine(m_path));
            closeFile(lock);
            m_replaced = true;
            continue;
        }
        if (needsIds()) {
            if (!topUp(lock)) {
                if (cannotBeUsed(lock, m_file ? m_file->problem() : QString()))
                    return finish();
                continue;
            }
        }
        if (m_tasks.empty())
            canBeUsed(lock);
        // While the history cannot be used the dropped count is kept, and at the stop it becomes
        // part of m_lost.
        if (m_droppedRows > 0 && !m_unavailable) {
            report(HistoryText::droppedLine(m_path, m_droppedRows));
            m_droppedRows = 0;
        }
        if (m_tasks.empty()) {
            m_idle.notify_all();
            if (m_stopping)
                return finish();
            // Idle without a timer: the file is looked at again before the next write.
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty() || needsIds(); });
            continue;
        }
        // The task is copied, not popped: one that fails stays first, so the changes are written
        // in order.
        Task task = m_tasks.front();
        m_busy = true;
        lock.unlock();
        bool done = task.work(*m_file);
        QString refusal;
        // A change the file refuses counts as done: it is said once and not tried again.
        if (!done && m_file->problemIsTheChange()) {
            refusal = m_file->takeRefusal();
            done = true;
        }
        const QString why = m_file->problem();
        lock.lock();
        m_busy = false;
        if (done) {
            m_tasks.pop_front();
            if (task.newRow)
                --m_waitingRows;
            if (!refusal.isEmpty())
                report(HistoryText::refusedLine(m_path, refusal));
            continue;
        }
        // The task stays queued; the file is closed and tried again after the delay.
        if (cannotBeUsed(lock, why))
            return finish();
    }
}

void RunHistory::report(const QString &line)
{
    // Written to standard error at once on the calling thread; the sink gets the line through this
    // object's event loop.
    std::fprintf(stderr, "halvorn: %s\n", line.toLocal8Bit().constData());
    if (m_sink)
        QMetaObject::invokeMethod(this, [this, line] { m_sink(line); }, Qt::QueuedConnection);
}
