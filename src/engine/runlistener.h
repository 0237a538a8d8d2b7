// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>

#include <optional>

// Told of runs and of changes of the job list as they happen, for observers outside the
// engine (the session-bus interface). Called on the engine's thread; must not call back
// into the engine.
class RunListener
{
public:
    virtual ~RunListener() = default;

    // `run` is the history's id of the run, or 0 when none is recorded; `cause` is the
    // history's word for it ("schedule", "run now", "follow-up", "after start-up").
    virtual void runStarted(const QString &key, const QString &name, qint64 run, const QString &cause) = 0;
    // `result` is the history's word ("succeeded", "failed", "terminated", "could not
    // start", "interrupted"); `exitCode` the program's, 128 + the signal that ended it.
    virtual void runEnded(const QString &key, const QString &name, qint64 run, const QString &result,
        std::optional<int> exitCode) = 0;
    // The job list was read again, or a job was held or released.
    virtual void jobsChanged() = 0;
};
