// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "log/logcategories.h"

#include <QDateTime>

// One firing of the timer: the clock read once, for everything the tick does.
struct TickTime
{
    QDateTime now;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
    // A reading in the stretch after the clock moved forward also stands for the reading it
    // skipped, the step's length earlier on the same date (03:30 CEST for 02:30 CET): that
    // reading's time, and the step in seconds. -1: it stands for none.
    int skippedHour = -1;
    int skippedMinute = 0;
    int skippedSecond = 0;
    int skippedShift = 0;
    // Within the first second of a minute: the loop's detailed debug lines are written.
    bool debugWindow = false;

    bool logsWindowLines(const LogCategories &categories) const
    {
        return categories.debugInfo && debugWindow;
    }
};
