// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/busaddress.h"

#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace BusAddress {

const QString interfaceName = u"org.halvorn.Scheduler1"_s;
const QString objectPath = u"/org/halvorn/Scheduler1"_s;
const QString errorPrefix = u"org.halvorn.Scheduler1.Error."_s;

QString canonicalPath(const QString &registryPath)
{
    const QFileInfo info(registryPath);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // Not there yet: its folder as far as it exists, then the rest as written.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return folder + u'/' + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

QString serviceFor(const QString &registryPath)
{
    const QString path = canonicalPath(registryPath);
    const QString standard = canonicalPath(Paths::configHome() + u"/halvorn/registry.db"_s);
    if (path == standard)
        return interfaceName;
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    return interfaceName + u".R"_s + QString::fromLatin1(hash.toHex().left(16));
}

} // namespace BusAddress
