// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

// Tells the event loop when the registry file may have been written: its file, its -wal (where
// the writes of other processes land first) and its folder (where a -wal comes and goes).
// Writes of this process are told too; what changed is for the store to say. A write shows
// in the -wal before its commit becomes visible (through the -shm, which is mapped and never
// told), so each is told again 100 ms and 1 s later.
class RegistryWatcher : public QObject
{
    Q_OBJECT
public:
    explicit RegistryWatcher(const QString &path, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void watchFiles();
    void tell();

    QString m_path;
    QFileSystemWatcher m_watcher;
    QTimer m_soon;
    QTimer m_later;
};
