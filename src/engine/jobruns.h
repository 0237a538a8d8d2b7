// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "log/loglevel.h"
#include "engine/jobref.h"
#include "history/runrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct EngineContext;
class FileActions;
class JobActivity;
class JobRows;
class MailActions;
class OutputCapture;
class RunHistory;
class Prestart;
class RunNotices;
class RunRecords;
class QueueBuilder;
class SuccessEvaluator;
class SystemActions;
struct QueueEntry;
struct TickTime;

// The runs of queued jobs: a start by job type, the supervision of a started program
// (its end, its termination), and what every run's end records and sets off. A run is
// recorded under its entry's store key, named in the log by its job name.
struct RowUpdate;

class JobRuns
{
public:
    // Judges a program run that has success criteria, by the job's store key: success,
    // and the reason of a failure.
    using SuccessEvaluation = std::function<std::pair<bool, QString>(const QString &job, int exitCode)>;

    JobRuns(EngineContext &context, const JobRows &rows, QueueBuilder &builder, Prestart &prestart);
    ~JobRuns();
    JobRuns(const JobRuns &) = delete;
    JobRuns &operator=(const JobRuns &) = delete;

    // The work of a job type other than a program; not owned.
    void setActivity(int jobType, JobActivity *activity) { m_activities.insert(jobType, activity); }
    MailActions &mail() { return *m_mailActions; }
    RunNotices &notices() { return *m_notices; }
    void setSuccessEvaluation(SuccessEvaluation evaluate) { m_evaluate = std::move(evaluate); }

    // Why a run starts, for its history row.
    struct Reason
    {
        RunCause cause = RunCause::Schedule;
        QDateTime due; // invalid for a start on request
    };

    // Where later runs are recorded and programs' output kept; either may be null. A run
    // holds on to the history it began in until its end is recorded there, so a history
    // replaced meanwhile stays open for it; the capture is not owned.
    void setHistory(std::shared_ptr<RunHistory> history, OutputCapture *capture);

    // Starts the entry's run, which the loop has just made active.
    void start(int index, const Reason &reason);
    // The entry's start was refused by its prestart condition.
    void refused(int index, const Reason &reason);
    // An active entry at a tick: its program's end, or its termination when due.
    void supervise(int index, const TickTime &t, bool minuteChanged);
    // One follow-up action after a run: 1 starts the job `target` on request, 2 starts
    // the program `target` unsupervised (it is still reaped). True when it was performed.
    bool RunPostJobAction(const QString &job, int code, const QString &target);

    // Writes the run records that waited for another program's write lock.
    void flushRecords();

    // Set once a system job has ended the program: nothing more happens in it.
    bool hasEndedProgram() const { return m_ending; }
    // Something a later tick must finish: an ended program, mail, records still to write.
    bool needsLooking() const;

    // At every tick: the runs whose mail has been sent go on from where they waited.
    void takeMailResults();
    // The program is quitting: sends still going are canceled and recorded as failed, and
    // nothing new starts, post-run actions included.
    void quit();
    bool isQuitting() const { return m_quitting; }

private:
    void finishNonProgramRun(const Job &job, bool result);
    void finishProgramRun(const Job &job, bool success);
    void endNonProgramRun(const Job &job, bool result);
    void runPostAction(const Job &job, bool success);
    void launch(int index);
    void endProgramRun(int index, int exitCode, std::optional<int> signal);
    void applyTermination(int index, const TickTime &t);
    void log(const QString &line, LogLevel level = LogLevel::Info);
    // A run started or ended: its row, and the queue's first start for a host without rows.
    void updateRow(const QString &key, const RowUpdate &update);
    // The history's side of a run; nothing without a history.
    void beginRecord(const QueueEntry &entry, const Reason &reason);
    void endRecord(const QString &key, RunEnd end);
    void noteMailOutcome(const QString &key, bool sent);
    // The program's output is complete; the newest lines for its notification.
    QByteArray endCapture(const QString &key);

    EngineContext &m_context;
    const JobRows &m_rows;
    QueueBuilder &m_builder;
    Prestart &m_prestart;
    QHash<int, JobActivity *> m_activities;
    SuccessEvaluation m_evaluate;
    std::unique_ptr<RunRecords> m_records;
    std::unique_ptr<SuccessEvaluator> m_successEvaluator;
    std::unique_ptr<FileActions> m_fileActions;
    std::unique_ptr<SystemActions> m_systemActions;
    std::unique_ptr<MailActions> m_mailActions;
    std::unique_ptr<RunNotices> m_notices;
    bool m_ending = false;
    bool m_quitting = false;
    // By store key: jobs whose entry stays active until their mail has been sent.
    QSet<QString> m_awaitingMail;
    std::shared_ptr<RunHistory> m_history;
    OutputCapture *m_capture = nullptr;
    // The history row of a job's run going on, and its captured output (0: none).
    struct HistoryRun
    {
        std::shared_ptr<RunHistory> history;
        qint64 id = 0;
        qint64 capture = 0;
    };
    // By store key.
    QHash<QString, HistoryRun> m_historyRuns;
    // The capture's own numbers: ids of two histories may meet.
    qint64 m_lastCapture = 0;
    // By store key: the name of the run going on, for the listener told of its end.
    QHash<QString, QString> m_listenedRuns;
    // By store key: the minute of the last refused start, so a refusal repeated at every
    // tick of the minute is recorded once.
    QHash<QString, qint64> m_refusedAt;
};
