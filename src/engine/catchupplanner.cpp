// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/catchupplanner.h"

#include <algorithm>

namespace CatchUpPlanner {

bool wanted(const Missed &m, qint64 fromUtc, bool suspended)
{
    if (suspended || !m.catchUp || m.held || m.onDemand)
        return false;
    // A bound below 0 is read as 0: only a start missed in this very second.
    const qint64 maxAge = qint64(std::max(m.catchUpHours, 0)) * 3600;
    return fromUtc - m.missedUtc <= maxAge;
}

QList<Start> plan(QList<Missed> missed, qint64 fromUtc, const Settings &settings, bool suspended)
{
    QList<Start> starts;
    if (suspended)
        return starts;
    std::stable_sort(missed.begin(), missed.end(), [](const Missed &a, const Missed &b) {
        return a.missedUtc != b.missedUtc ? a.missedUtc < b.missedUtc : a.name < b.name;
    });
    const qint64 spacing = std::max(settings.spacingSec, 0);
    qint64 at = fromUtc + std::max(settings.delaySec, 0);
    for (const Missed &m : missed) {
        if (!wanted(m, fromUtc, suspended))
            continue;
        if (m.nextRegularUtc && *m.nextRegularUtc <= at)
            continue;
        starts.append({m.key, m.name, m.missedUtc, at});
        at += spacing;
    }
    return starts;
}

} // namespace CatchUpPlanner
