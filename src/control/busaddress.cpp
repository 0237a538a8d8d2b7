// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/busaddress.h"

#include "platform/registryname.h"

using namespace Qt::StringLiterals;

namespace BusAddress {

const QString interfaceName = u"org.halvorn.Scheduler1"_s;
const QString objectPath = u"/org/halvorn/Scheduler1"_s;
const QString errorPrefix = u"org.halvorn.Scheduler1.Error."_s;

QString canonicalPath(const QString &registryPath) { return RegistryName::canonicalPath(registryPath); }

QString serviceFor(const QString &registryPath)
{
    const QString tag = RegistryName::tag(registryPath);
    // RegistryName::tag decides the name: an empty tag gives the plain interface name, and any
    // other tag is appended after a dot, so each registry's scheduler gets its own name under the
    // interface name.
    return tag.isEmpty() ? interfaceName : interfaceName + u'.' + tag;
}

} // namespace BusAddress
