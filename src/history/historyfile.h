// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "history/runrecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// The history file: one SQLite file in WAL mode (mode 0600) with a row per run. One object
// is one connection and belongs to one thread at a time. Every change is one transaction.
// Any failure leaves the object unusable with problem() saying why; it never throws.
//
// Every row names the registry whose scheduler made it. Several registries may be pointed
// at one file; an object opened for a registry reads, purges and counts only that
// registry's rows (an empty registry: every row, for tools and tests).
class HistoryFile
{
public:
    // Reserve: read and reserve ids only, in an existing file, never waiting for another
    // connection's lock and without the checks and schema of Write.
    enum class Access { Write, Read, Reserve };

    // `registry`: the canonical path of the registry file whose rows are read.
    HistoryFile(const QString &path, Access access, const QString &registry = QString());
    ~HistoryFile();
    HistoryFile(const HistoryFile &) = delete;
    HistoryFile &operator=(const HistoryFile &) = delete;

    // The run history of the standard registry: $XDG_STATE_HOME/halvorn/history.db.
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
    // The failure concerned the change asked for, not the file: the same change would fail
    // again (a value the file refuses); the file itself is still usable.
    bool problemIsTheChange() const { return m_changeRefused; }
    // Why the change was refused; the object is then usable again.
    QString takeRefusal();

    // Which file is open: a history removed or replaced under a connection leaves the
    // connection on the old file.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileId &) const = default;
    };
    static std::optional<FileId> idOf(const QString &path);
    std::optional<FileId> openedFile() const { return m_fileId; }

    // The highest run id recorded, 0 for none.
    qint64 lastRunId();
    // Reserves `count` run ids no other connection will be given, in one transaction that
    // takes the file's write lock; none are below `floor`. Returns the first.
    std::optional<qint64> reserveIds(qint64 count, qint64 floor = 1);
    // Changes whenever another connection has written the file since an earlier call; -1
    // when it cannot be read.
    qint64 dataVersion();
    // A whole row; `registry` names the scheduler's registry, whose next start completes
    // the rows it left without an end.
    bool insert(const RunRecord &run, const QString &registry);
    bool complete(qint64 id, const RunEnd &end);
    bool setMail(qint64 id, const QString &outcome);
    // Returns what the row said before (-1: nothing captured), or nothing on failure.
    std::optional<qint64> setOutputBytes(qint64 id, qint64 bytes);
    // The rows' output bytes together.
    std::optional<qint64> outputBytes();
    // Forgets the output of ended runs, oldest first, until `total` is within `limit`; the
    // caller deletes the files. Returns the runs and the bytes they had.
    std::optional<QList<QPair<qint64, qint64>>> trimOutput(qint64 total, qint64 limit);
    // The rows of a registry written under another spelling of its path become its own.
    bool adoptRows(const QString &spelling);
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
    // "registry = ?99 AND " when the object keeps to one registry's rows.
    QByteArray registryAnd() const;
    bool exec(const char *sql);
    sqlite3_stmt *prepare(const char *sql);
    bool fail();
    bool run(sqlite3_stmt *statement);
    QList<qint64> ids(const char *sql, qint64 bound);

    QString m_path;
    QString m_registry;
    sqlite3 *m_db = nullptr;
    QString m_problem;
    bool m_changeRefused = false;
    QString m_refusal;
    std::optional<FileId> m_fileId;
};
