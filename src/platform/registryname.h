// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>

// How a registry file is named where things of its own live beside other registries' (its
// bus name, its run history): the standard registry keeps the plain names; any other adds
// "R" and the first 16 hex digits of the SHA-256 of its canonical path, so two programs
// that are given the same file in different spellings agree.
namespace RegistryName {

// Symbolic links resolved as far as the path exists; an empty path is the standard file.
QString canonicalPath(const QString &registryPath);
bool isStandard(const QString &registryPath);
// Empty for the standard registry, else "R" and 16 hex digits.
QString tag(const QString &registryPath);

} // namespace RegistryName
