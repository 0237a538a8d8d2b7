// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The programs a scheduler started may outlive it. When it quits, the pipes it still reads
// go to a small program of ours, the collector, which goes on keeping their output in the
// runs' files within the same bounds and ends once the last writer has closed the last
// pipe. It runs in a session of its own, so that neither the scheduler's end nor its
// terminal's takes it along, and it never writes the history: the scheduler notes the
// bytes kept so far in the runs' rows before it hands them over, and the files hold the rest.
class OutputCollector
{
public:
    // A pipe handed over, with what its reader kept so far.
    struct Pipe
    {
        int pipeFd = -1;
        int fileFd = -1;      // -1: its output is no longer kept, only read and thrown away
        qint64 limit = 0;     // bytes
        qint64 received = 0;  // bytes the program wrote so far, kept or not
        qint64 graceMs = -1;  // the program ended and this much of its grace is left; -1: it runs
    };

    static const QString programName;

    // Beside the running program first, then where it is installed, then in the build tree.
    // Empty when there is none.
    static QString programPath();
    // Starts `program` with the pipes, whose descriptors it inherits; the caller closes its
    // own afterwards. Returns why it could not be started; empty when it was.
    static QString launch(const QString &program, const std::vector<Pipe> &pipes);
    // The pipes named by the collector's arguments (without the program's name); none when
    // they are not what launch() writes.
    static std::optional<std::vector<Pipe>> parse(const QStringList &arguments);
};
