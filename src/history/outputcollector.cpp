// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/outputcollector.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The name the launched collector has, searched for by programPath() in each of its places.
const QString OutputCollector::programName = u"voltrane-collect"_s;

QString OutputCollector::programPath()
{
    const QString here = QCoreApplication::applicationDirPath();
    const QStringList candidates = {here + u'/' + programName,
        here + u'/' + QStringLiteral(HALVORN_COLLECTOR_DIR) + u'/' + programName,
        here + u"/../"_s + programName + u'/' + programName};
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        // Only a regular file with execute permission counts; the first of the three places that
        // has one wins, and its absolute path is returned.
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

QString OutputCollector::launch(const QString &program, const std::vector<Pipe> &pipes)
{
    // Everything the child needs is made before fork(): after it only async-signal-safe calls.
    const QByteArray path = QFile::encodeName(program);
    // The first word is the program's path; each further word is one pipe as
    // pipeFd:fileFd:limit:received:graceMs, the form parse() reads back. Pipe 7 into file 9 with a
    // limit of 1048576, 300 bytes received and its program still running gives 7:9:1048576:300:-1.
    std::vector<QByteArray> words{path};
    for (const Pipe &p : pipes)
        words.push_back(QByteArray::number(p.pipeFd) + ':' + QByteArray::number(p.fileFd) + ':'
            + QByteArray::number(p.limit) + ':' + QByteArray::number(p.received) + ':'
            + QByteArray::number(p.graceMs));
    std::vector<char *> argv;
    // The pointers point into `words`, which must stay alive until execv.
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The descriptors the collector inherits: every pipe, and a file only where its output is
    // still kept.
    std::vector<int> keep;
    for (const Pipe &p : pipes) {
        keep.push_back(p.pipeFd);
        if (p.fileFd >= 0)
            keep.push_back(p.fileFd);
    }
    // Tells the parent why exec failed; closed by a successful exec.
    int status[2];
    // Both ends close on exec: a successful exec closes the child's write end, so the read below
    // sees the end of the pipe.
    if (::pipe2(status, O_CLOEXEC) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(status[0]);
        ::close(status[1]);
        return QString::fromLocal8Bit(std::strerror(error));
    }
    if (pid == 0) {
        // Not the scheduler's session or process group: its end, a terminal's hang-up and a
        // signal to its group leave the collector alone.
        ::setsid();
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGHUP, &ignore, nullptr);
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        // A signal ignored in the scheduler would stay ignored across exec; these are put back to
        // their defaults.
        for (const int signal : {SIGTERM, SIGINT, SIGPIPE, SIGCHLD})
            ::sigaction(signal, &standard, nullptr);
        // The scheduler blocks the signals it reads through a descriptor.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Nothing else of the scheduler's lives on in it (its instance lock least of all).
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        for (const int fd : keep)
            ::fcntl(fd, F_SETFD, 0);
        const int null = ::open("/dev/null", O_RDONLY);
        // When the open already returned 0, standard input is /dev/null as it is.
        if (null >= 0 && null != 0) {
            ::dup2(null, 0);
            ::close(null);
        }
        ::execv(argv[0], argv.data());
        // Reached only when execv failed: its errno goes to the parent through the status pipe.
        const int error = errno;
        [[maybe_unused]] const ssize_t ignored = ::write(status[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(status[1]);
    int error = 0;
    ssize_t got;
    // Blocks until the child execs (end of pipe, 0 read) or writes its errno; a signal's
    // interruption is retried.
    do
        got = ::read(status[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(status[0]);
    // Only a whole errno read means the exec failed; anything else counts as started.
    return got == ssize_t(sizeof error) ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}

std::optional<std::vector<OutputCollector::Pipe>> OutputCollector::parse(const QStringList &arguments)
{
    std::vector<Pipe> pipes;
    // Each argument must be five integers joined by colons, or the whole list is rejected; no
    // arguments give an empty list, not none.
    for (const QString &argument : arguments) {
        const QStringList parts = argument.split(u':');
        if (parts.size() != 5)
            return std::nullopt;
        qint64 values[5];
        for (int i = 0; i < 5; ++i) {
            bool ok = false;
            values[i] = parts[i].toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        }
        Pipe p{int(values[0]), int(values[1]), values[2], values[3], values[4]};
        // fileFd may be negative (-1: only thrown away) but pipeFd may not; the range is checked
        // on the 64-bit values, since the int copies could have wrapped.
        if (p.pipeFd < 0 || values[0] > INT_MAX || values[1] > INT_MAX)
            return std::nullopt;
        pipes.push_back(p);
    }
    return pipes;
}
