// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/processendwatcher.h"

#include <QSocketNotifier>

#include <sys/syscall.h>
#include <unistd.h>

void ProcessEndWatcher::watch(int pid)
{
#ifdef SYS_pidfd_open
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    // A failed pidfd_open leaves this process unwatched, so no signal ever comes for it.
    if (fd < 0)
        return;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // A pidfd stays readable once its process has exited, so the slot runs once: it disables and
    // deletes the notifier and closes the descriptor before signalling.
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd] {
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
        Q_EMIT processEnded();
    });
#else
    Q_UNUSED(pid);
#endif
}
