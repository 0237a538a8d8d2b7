// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "log/loglevel.h"

#include <QString>

// Where a copy of each written log line goes: the on-screen log of the main window, or
// standard output for the headless program. The level lets the journal filter lines.
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void logLineAdded(const QString &line, LogLevel level) = 0;
};
