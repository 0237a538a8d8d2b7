// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class JobStore;
class QTextStream;
class Settings;

// `voltranectl import-crontab [--dry-run] [FILE | -]`: the jobs of a crontab written into
// the job store as one change, or shown only. Without FILE the crontab is the output of
// `crontab -l`; "-" is standard input.
namespace CrontabImport {

// Exit codes.
constexpr int ok = 0;          // every line made (or would be)
constexpr int failed = 1;      // nothing written: the crontab or the store could not be used
constexpr int usageError = 2;
constexpr int someRefused = 4; // the lines that map were made, the others listed (3 is voltranectl's "no scheduler")

// A crontab's text, or nullopt with `why` set.
using Source = std::function<std::optional<QString>(QString *why)>;

struct Io
{
    QTextStream &out;
    QTextStream &err;
    Source standardInput;
    // `crontab -l` when not set.
    Source userCrontab = {};
};

// `arguments` are those after the command's name.
int run(const QStringList &arguments, JobStore &store, Settings &settings, const Io &io);

} // namespace CrontabImport
