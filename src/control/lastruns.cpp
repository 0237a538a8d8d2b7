// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/lastruns.h"

#include "history/historyfile.h"

#include <QFile>

#include <sys/stat.h>

LastRuns::LastRuns() = default;
LastRuns::~LastRuns() = default;

// Identifies the file by its device and inode from stat(). Returns none for an empty path or a
// failed stat, such as a history not yet made; of() then drops its reader and returns no runs.
std::optional<LastRuns::FileId> LastRuns::idOf(const QString &path)
{
    struct stat info{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileId{quint64(info.st_dev), quint64(info.st_ino)};
}

const QHash<QString, RunRecord> &LastRuns::of(const QString &historyPath, const QString &registry)
{
    m_problem.clear();
    const std::optional<FileId> id = idOf(historyPath);
    if (!id) {
        m_file.reset();
        m_runs.clear();
        return m_runs;
    }
    // Opens a new reader when there is none, or it is unusable, or the path or registry differs,
    // or another file now sits at the same path. Setting m_version to -1 forces the first read.
    if (!m_file || !m_file->isUsable() || m_file->path() != historyPath || m_fileId != *id
        || m_registry != registry) {
        m_file = std::make_unique<HistoryFile>(historyPath, HistoryFile::Access::Read, registry);
        m_fileId = *id;
        m_registry = registry;
        m_version = -1;
    }
    if (!m_file->isUsable()) {
        m_problem = m_file->problem();
        m_runs.clear();
        return m_runs;
    }
    const qint64 version = m_file->dataVersion();
    // A negative version is unknown, so the runs are read again on every call.
    if (version >= 0 && version == m_version)
        return m_runs;
    m_runs.clear();
    for (const RunRecord &run : m_file->lastRuns())
        m_runs.insert(run.jobKey.toUpper(), run);
    m_version = version;
    return m_runs;
}
