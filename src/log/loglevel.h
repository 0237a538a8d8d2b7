// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

// How much a log line matters. The values are syslog's priorities, which the journal
// shows and filters by.
enum class LogLevel {
    Failure = 3,
    Warning = 4,
    Info = 6,
    Debug = 7,
};

// The level of a line that reports an outcome: information, or a failure.
constexpr LogLevel outcomeLevel(bool succeeded) { return succeeded ? LogLevel::Info : LogLevel::Failure; }
