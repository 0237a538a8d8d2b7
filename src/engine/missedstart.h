// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/localtimeline.h"
#include "engine/nextstart.h"
#include "engine/schedule.h"

#include <optional>

// The most recent start that the job's rules placed after `sinceUtc` and before `nowUtc`,
// when nothing was looking: one per job, however many slots went by. `sinceUtc` is the job's
// last scheduled start (the end of its minute where only the minute is known), or the moment
// from which a scheduler was answerable for it (first seen, last edited, last running). The
// loop starts a job once per minute, at the first reading of the minute at which its rule
// holds: a start whose minute's first such reading is at or before `sinceUtc` was made (or
// said) then, and one in the minute of `nowUtc` that the loop still makes is the loop's, not
// missed. Only rules of the time of day miss
// anything: every N minutes and after start-up count the minutes of a program run. The hold
// flag is not asked: a held job's missed start is still said. `timeline` covers `sinceUtc`
// (or is cut at its start) up to `nowUtc`. Reads no clock and no store.
std::optional<NextStart> lastMissedStart(const Schedule &schedule, qint64 sinceUtc, qint64 nowUtc,
    const LocalTimeline &timeline);
