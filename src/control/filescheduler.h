// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>

#include <memory>

class SchedulerView;

// The jobs as the scheduler would see them when none runs: an engine over the registry
// file that builds today's queue and never ticks, so next starts are computed as the
// scheduler computes them. Writes nothing; a registry file that does not exist is not made.
class FileScheduler
{
public:
    explicit FileScheduler(const QString &registryPath);
    ~FileScheduler();
    FileScheduler(const FileScheduler &) = delete;
    FileScheduler &operator=(const FileScheduler &) = delete;

    // Null when the registry file does not exist or cannot be read.
    SchedulerView *view();
    // The run history the settings name; empty without a registry file.
    QString historyPath() const;
    // Why the registry file could not be read; empty when it could, or does not exist.
    QString problem() const { return m_problem; }

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    QString m_problem;
};
