// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QFileSystemWatcher>
#include <QObject>

// Tells the event loop when the registry file may have been written: its file, its -wal (where
// the writes of other processes land first) and its folder (where a -wal comes and goes).
// Writes of this process are told too; what changed is for the store to say.
class RegistryWatcher : public QObject
{
    Q_OBJECT
public:
    explicit RegistryWatcher(const QString &path, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void watchFiles();

    QString m_path;
    QFileSystemWatcher m_watcher;
};
