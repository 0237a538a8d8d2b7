// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/registrywatcher.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

RegistryWatcher::RegistryWatcher(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
    m_watcher.addPath(QFileInfo(path).absolutePath());
    watchFiles();
    // A file replaced or removed leaves the watch: watched again when it is back.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &RegistryWatcher::tell);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &RegistryWatcher::tell);
    for (QTimer *timer : {&m_soon, &m_later}) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &RegistryWatcher::changed);
    }
}

void RegistryWatcher::tell()
{
    watchFiles();
    Q_EMIT changed();
    m_soon.start(100);
    m_later.start(1000);
}

void RegistryWatcher::watchFiles()
{
    const QStringList watched = m_watcher.files();
    for (const QString &file : QStringList{m_path, m_path + u"-wal"_s})
        if (!watched.contains(file) && QFileInfo::exists(file))
            m_watcher.addPath(file);
}
