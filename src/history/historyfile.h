// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "history/runrecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// The history file: one SQLite file in WAL mode (mode 0600) with a row per run. One object
// is one connection and belongs to one thread at a time. Every change is one transaction.
// Any failure leaves the object unusable with problem() saying why; it never throws.
class HistoryFile
{
public:
    enum class Access { Write, Read };

    HistoryFile(const QString &path, Access access);
    ~HistoryFile();
    HistoryFile(const HistoryFile &) = delete;
    HistoryFile &operator=(const HistoryFile &) = delete;

    // $XDG_STATE_HOME/halvorn/history.db, beside the log.
    static QString defaultPath();
    // The folder of the runs' output files, beside the history file.
    static QString outputFolder(const QString &historyPath);
    static QString outputFile(const QString &historyPath, qint64 run);
    // The bytes the run's program wrote: all of them once it ended, so far while it runs
    // (the file grows as the program writes); none when nothing was captured.
    static std::optional<QByteArray> readOutput(const QString &historyPath, const RunRecord &run);

    QString path() const { return m_path; }
    bool isUsable() const { return m_db != nullptr && m_problem.isEmpty(); }
    QString problem() const { return m_problem; }

    // The highest run id recorded, 0 for none.
    qint64 lastRunId();
    // Changes whenever another connection has written the file since an earlier call; -1
    // when it cannot be read.
    qint64 dataVersion();
    // A whole row; `registry` names the scheduler's registry, whose next start completes
    // the rows it left without an end.
    bool insert(const RunRecord &run, const QString &registry);
    bool complete(qint64 id, const RunEnd &end);
    bool setMail(qint64 id, const QString &outcome);
    bool setOutputBytes(qint64 id, qint64 bytes);
    // Rows of `registry` still without an end become interrupted. Returns their ids.
    std::optional<QList<qint64>> completeInterrupted(const QString &registry);

    // Newest first; an empty key: every job's runs. `limit` 0: all of them.
    QList<RunRecord> runs(const QString &jobKey = QString(), int limit = 0);
    std::optional<RunRecord> run(qint64 id);
    // Each job's latest due moment of a start by its schedule (also one made up for or
    // said to be missed), by the job's key in upper case.
    QHash<QString, QDateTime> lastScheduledStarts();
    // The newest run of every job, in one look (job keys compare without regard to case).
    QList<RunRecord> lastRuns();

    struct Retention
    {
        QDateTime olderThan;    // rows that started before go; invalid: no bound
        int runsPerJob = 0;     // 0: no bound
        qint64 outputBytes = 0; // all output files together; 0: no bound
    };
    struct Purged
    {
        QList<qint64> rows;  // rows removed, with their output
        QList<qint64> files; // output removed from rows that stay
    };
    // Removes rows and forgets output in one transaction, oldest first; running rows stay.
    // The caller deletes the files of both lists.
    std::optional<Purged> purge(const Retention &retention);

private:
    bool open(Access access);
    bool exec(const char *sql);
    sqlite3_stmt *prepare(const char *sql);
    bool fail();
    bool run(sqlite3_stmt *statement);
    QList<qint64> ids(const char *sql, qint64 bound);

    QString m_path;
    sqlite3 *m_db = nullptr;
    QString m_problem;
};
