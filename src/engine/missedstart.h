// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/localtimeline.h"
#include "engine/nextstart.h"
#include "engine/schedule.h"

#include <optional>

// The most recent start that the job's rules placed after `sinceUtc` and before the minute
// of `nowUtc`, when nothing was looking: one per job, however many slots went by. `sinceUtc`
// is the job's last scheduled start, or the moment from which a scheduler was answerable for
// it (first seen, last edited, last running); a start in its minute does not count, as the
// loop would not start the job twice in one minute. Only rules of the time of day miss
// anything: every N minutes and after start-up count the minutes of a program run. The hold
// flag is not asked: a held job's missed start is still said. `timeline` covers `sinceUtc`
// (or is cut at its start) up to `nowUtc`. Reads no clock and no store.
std::optional<NextStart> lastMissedStart(const Schedule &schedule, qint64 sinceUtc, qint64 nowUtc,
    const LocalTimeline &timeline);
