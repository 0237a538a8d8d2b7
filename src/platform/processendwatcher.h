// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QObject>

// Tells the event loop the moment a child process ends: a pidfd per child, readable once it
// has exited. The child is not reaped here; its launcher still does that. Where pidfds are
// not available (kernels before 5.3) nothing is told and the next look finds the end.
class ProcessEndWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ProcessEndWatcher(QObject *parent = nullptr) : QObject(parent) {}

    // `pid` must be a child of this process that has not been reaped yet.
    void watch(int pid);

Q_SIGNALS:
    void processEnded();
};
