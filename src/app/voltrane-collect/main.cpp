// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// voltrane-collect: keeps the output of programs a scheduler started after the scheduler
// ended. The scheduler starts it with the pipes' read ends and the runs' files open, and
// names them on the command line; it reads each pipe into its file within the run's bound,
// as the scheduler would have, and ends when the last writer has closed the last pipe.

#include "history/boundedoutput.h"
#include "history/outputcapture.h"
#include "history/outputcollector.h"

#include <QStringList>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Neither a terminal's hang-up nor the end of the session that started the scheduler.
    std::signal(SIGHUP, SIG_IGN);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const auto pipes = OutputCollector::parse(arguments);
    if (!pipes || pipes->empty()) {
        std::fprintf(stderr,
            "Usage: voltrane-collect PIPE:FILE:LIMIT:RECEIVED:GRACE_MS...\n"
            "Started by voltrane and voltraned as they end, with the descriptors it names.\n");
        return 2;
    }
    OutputCapture capture;
    qint64 run = 0;
    for (const OutputCollector::Pipe &pipe : *pipes) {
        if (::fcntl(pipe.pipeFd, F_GETFD) < 0) {
            if (pipe.fileFd >= 0)
                ::close(pipe.fileFd);
            continue;
        }
        std::unique_ptr<BoundedOutput> output;
        if (pipe.fileFd >= 0 && ::fcntl(pipe.fileFd, F_GETFD) >= 0) {
            ::fcntl(pipe.fileFd, F_SETFD, FD_CLOEXEC);
            output = BoundedOutput::resume(pipe.fileFd, pipe.limit, pipe.received);
        }
        std::optional<std::chrono::milliseconds> grace;
        if (pipe.graceMs >= 0)
            grace = std::chrono::milliseconds(pipe.graceMs);
        capture.adoptRun(++run, pipe.pipeFd, std::move(output), grace);
    }
    capture.waitUntilDone();
    return 0;
}
