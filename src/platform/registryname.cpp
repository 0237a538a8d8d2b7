// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/registryname.h"

#include "platform/paths.h"
#include "platform/registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace RegistryName {

QString canonicalPath(const QString &registryPath)
{
    const QFileInfo info(registryPath.isEmpty() ? Registry::defaultPath() : registryPath);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // Not there yet: its folder as far as it exists, then the rest as written.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return folder + u'/' + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

namespace {

// The file of the standard name, whatever HALVORN_REGISTRY says.
QString standardPath() { return canonicalPath(Paths::configHome() + u"/halvorn/registry.db"_s); }

} // namespace

bool isStandard(const QString &registryPath) { return canonicalPath(registryPath) == standardPath(); }

QString tag(const QString &registryPath)
{
    const QString path = canonicalPath(registryPath);
    if (path == standardPath())
        return {};
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    return u"R"_s + QString::fromLatin1(hash.toHex().left(16));
}

} // namespace RegistryName
