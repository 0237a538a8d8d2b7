// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "history/runrecord.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class HistoryFile;

// The newest run of every job in the run history, through a reader kept open and read
// again only once the history has changed (a run started, ended or was purged).
class LastRuns
{
public:
    LastRuns();
    ~LastRuns();
    LastRuns(const LastRuns &) = delete;
    LastRuns &operator=(const LastRuns &) = delete;

    // The runs of `registry` (its canonical path) by the job's key in upper case; empty for
    // an empty path, a history not yet made or one that cannot be read (problem() says why).
    const QHash<QString, RunRecord> &of(const QString &historyPath, const QString &registry);
    // Why the history named last could not be read; empty when it could or is not there.
    QString problem() const { return m_problem; }

private:
    // Which file the reader has open: a history removed and made again is another file.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileId &) const = default;
    };
    static std::optional<FileId> idOf(const QString &path);

    std::unique_ptr<HistoryFile> m_file;
    QString m_problem;
    QString m_registry;
    FileId m_fileId;
    qint64 m_version = -1;
    QHash<QString, RunRecord> m_runs;
};
