// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>

// Where a running scheduler answers on the user's session bus. The scheduler of the
// standard registry file owns the plain name; a scheduler of any other registry file adds
// "R" and a hash of that file's canonical path, so schedulers of several registries can
// run side by side and each client finds its own.
namespace BusAddress {

// "org.halvorn.Scheduler1": the interface, and the bus name of the standard registry's
// scheduler.
extern const QString interfaceName;
extern const QString objectPath;
// Error names are this prefix and a word: NoSuchJob, Refused, Failed, NoHistory, NoOutput.
extern const QString errorPrefix;

// The canonical form of a registry path: symbolic links resolved as far as the path exists.
QString canonicalPath(const QString &registryPath);
// The bus name of the scheduler of `registryPath`.
QString serviceFor(const QString &registryPath);

} // namespace BusAddress
