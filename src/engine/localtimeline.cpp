// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/localtimeline.h"

#include <QTimeZone>

namespace {

QTimeZone zoneOf(const QDateTime &from)
{
    switch (from.timeSpec()) {
    case Qt::TimeZone:
        return from.timeZone();
    case Qt::LocalTime:
        return QTimeZone::systemTimeZone();
    default:
        return QTimeZone(from.offsetFromUtc());
    }
}

// The offset the C library gives local time at `utc`: what the clock of the timer loop reads.
int localOffsetAt(qint64 utc)
{
    return QDateTime::fromSecsSinceEpoch(utc, Qt::LocalTime).offsetFromUtc();
}

} // namespace

LocalTimeline::LocalTimeline(const QDateTime &from, int days)
{
    m_fromUtc = from.toSecsSinceEpoch();
    constexpr qint64 lookBack = 86400;
    const qint64 start = m_fromUtc - lookBack;
    const qint64 end = m_fromUtc + qint64(days) * 86400;
    const auto add = [this, end](qint64 at, int offset) {
        if (!m_runs.empty() && m_runs.back().offset == offset)
            return;
        if (!m_runs.empty())
            m_runs.back().utcEnd = at;
        m_runs.push_back({at, end, offset});
    };
    const QTimeZone zone = zoneOf(from);
    const bool described = zone.isValid() && zone.hasTransitions();
    const auto offsetAt = [&](qint64 utc) {
        if (described)
            return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC));
        return from.timeSpec() == Qt::LocalTime ? localOffsetAt(utc) : from.offsetFromUtc();
    };
    add(start, offsetAt(start));
    if (described) {
        const auto transitions = zone.transitions(QDateTime::fromSecsSinceEpoch(start + 1, Qt::UTC),
            QDateTime::fromSecsSinceEpoch(end, Qt::UTC));
        for (const QTimeZone::OffsetData &t : transitions)
            add(t.atUtc.toSecsSinceEpoch(), t.offsetFromUtc);
        return;
    }
    if (from.timeSpec() != Qt::LocalTime)
        return;
    // A local zone the zone database does not describe (a POSIX TZ rule, say): sampled every
    // six hours, each change of offset narrowed down to its second.
    constexpr qint64 step = 6 * 3600;
    int offset = m_runs.back().offset;
    for (qint64 at = start; at < end;) {
        const qint64 next = std::min(at + step, end);
        const int nextOffset = localOffsetAt(next);
        if (nextOffset != offset) {
            qint64 lo = at, hi = next; // offset at lo, nextOffset at hi
            while (hi - lo > 1) {
                const qint64 mid = lo + (hi - lo) / 2;
                (localOffsetAt(mid) == offset ? lo : hi) = mid;
            }
            add(hi, nextOffset);
            offset = nextOffset;
        }
        at = next;
    }
}

std::optional<LocalTimeline::Skip> LocalTimeline::skipAt(size_t run) const
{
    if (run == 0 || run >= m_runs.size() || m_runs[run].offset <= m_runs[run - 1].offset)
        return std::nullopt;
    const Run &r = m_runs[run];
    const int length = r.offset - m_runs[run - 1].offset;
    const qint64 wallFrom = r.utcStart + r.offset;
    return Skip{wallFrom, std::min(wallFrom + length, r.utcEnd + r.offset), length};
}

std::optional<int> LocalTimeline::skippedShift(qint64 wall) const
{
    const auto dayOf = [](qint64 w) { return w >= 0 ? w / 86400 : (w - 86399) / 86400; };
    for (size_t i = 1; i < m_runs.size(); ++i) {
        const std::optional<Skip> skip = skipAt(i);
        // The clock reads these seconds only once, right after the step.
        if (skip && wall >= skip->wallFrom && wall < skip->wallTo)
            return dayOf(wall - skip->length) == dayOf(wall) ? std::optional(skip->length) : std::nullopt;
    }
    return std::nullopt;
}
