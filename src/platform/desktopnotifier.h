// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>

// One message for the desktop's notification area.
struct DesktopNotice
{
    // Notices of the same tag replace each other on the screen (a job's store key).
    QString tag;
    QString summary;
    QString body;
    bool critical = false;
    // An action the user can pick on the notice; none when the label is empty. `actionData`
    // comes back to the notifier's action handler.
    QString actionLabel;
    QString actionData;
};

// Shows notices on the desktop. A notice the desktop cannot show is dropped: the user
// loses a hint, never a run. Tests put a recording double in its place.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    virtual void show(const DesktopNotice &notice) = 0;
};
