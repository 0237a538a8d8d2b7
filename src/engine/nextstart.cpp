// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/nextstart.h"

#include <algorithm>
#include <vector>

// The timer loop, followed reading by reading, would be exact and far too slow. Instead the
// future is cut into segments: stretches of one date within one run of the local timeline.
// Within a segment the wall clock moves one second per second, so where each rule holds
// is a matter of arithmetic; what the loop does between segments (a change of minute, Start
// of Day when the date differs) is done as the loop does it.

namespace {

constexpr qint64 secsPerDay = 86400;
constexpr qint64 epochJulianDay = 2440588; // 1970-01-01
// Changes of the local minute in one date: 25 hours at most (a step back of an hour).
constexpr qint64 maxMinutesPerDay = 25 * 60 + 1;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int minuteNumber(qint64 wall) { return int(floorDiv(wall, 60) - floorDiv(wall, 3600) * 60); }
qint64 dayOf(qint64 wall) { return floorDiv(wall, secsPerDay); }
QDate dateOfDay(qint64 day) { return QDate::fromJulianDay(day + epochJulianDay); }
qint64 minuteStamp(qint64 wall) { return floorDiv(wall, 60) + epochJulianDay * 1440; }

// The day rule of a schedule, read once.
class DayRule
{
public:
    explicit DayRule(const Schedule &schedule)
    {
        switch (schedule.frequency.value_or(0)) {
        case 0:
            m_kind = Kind::Never;
            break;
        case 2:
            m_kind = Kind::Odd;
            break;
        case 3:
            m_kind = Kind::Even;
            break;
        case 4:
            m_kind = Kind::Weekdays;
            for (qsizetype i = 0; i < std::min<qsizetype>(7, schedule.frequencyData.size()); ++i)
                if (schedule.frequencyData.at(i) == u'1')
                    m_bits |= 1u << i;
            break;
        case 5:
            m_kind = Kind::Dates;
            for (const QString &entry : schedule.dates()) {
                const QStringView view(entry);
                const QDate date(decimalEntry(view.mid(0, 4)), decimalEntry(view.mid(5, 2)),
                    decimalEntry(view.mid(8, 2)));
                if (date.isValid())
                    m_dates.push_back(date.toJulianDay() - epochJulianDay);
            }
            std::sort(m_dates.begin(), m_dates.end());
            break;
        case 6:
            m_kind = Kind::DaysOfMonth;
            for (const QString &entry : schedule.dates())
                if (const int day = decimalEntry(entry); day >= 1 && day <= 31)
                    m_bits |= 1u << day;
            break;
        default:
            m_kind = Kind::Always;
        }
    }

    // The first due day from `day` up to `last` (days since the epoch).
    std::optional<qint64> firstDue(qint64 day, qint64 last) const
    {
        switch (m_kind) {
        case Kind::Never:
            return std::nullopt;
        case Kind::Always:
            break;
        case Kind::Dates: {
            const auto found = std::lower_bound(m_dates.begin(), m_dates.end(), day);
            if (found == m_dates.end())
                return std::nullopt;
            day = *found;
            break;
        }
        default:
            if (m_bits == 0 && (m_kind == Kind::Weekdays || m_kind == Kind::DaysOfMonth))
                return std::nullopt;
            while (day <= last && !isDue(day))
                ++day;
        }
        if (day > last)
            return std::nullopt;
        return day;
    }

private:
    bool isDue(qint64 day) const
    {
        switch (m_kind) {
        case Kind::Weekdays: // 1970-01-01 was a Thursday; bit 0 is Sunday
            return m_bits & (1u << (day + 4 - floorDiv(day + 4, 7) * 7));
        case Kind::DaysOfMonth:
            return m_bits & (1u << dateOfDay(day).day());
        case Kind::Odd:
            return dateOfDay(day).day() % 2 == 1;
        case Kind::Even:
            return dateOfDay(day).day() % 2 == 0;
        default:
            return true;
        }
    }

    enum class Kind { Never, Always, Odd, Even, Weekdays, Dates, DaysOfMonth };
    Kind m_kind = Kind::Never;
    quint32 m_bits = 0; // weekdays from bit 0 (Sunday), or days of the month from bit 1
    std::vector<qint64> m_dates;
};

// The readings of the local clock, segment by segment, in real order.
class Segments
{
public:
    Segments(const LocalTimeline &timeline, qint64 fromUtc)
        : m_timeline(timeline), m_runs(timeline.runs()), m_end(timeline.endUtc())
    {
        while (m_run + 1 < m_runs.size() && m_runs[m_run].utcEnd <= fromUtc)
            ++m_run;
        m_utc = fromUtc;
        m_valid = fromUtc >= timeline.fromUtc() && fromUtc < m_end;
        if (m_valid)
            describe(true);
    }

    bool valid() const { return m_valid; }
    qint64 utcStart() const { return m_utc; }
    qint64 utcEnd() const { return m_segEnd; }
    int offset() const { return m_runs[m_run].offset; }
    qint64 wallStart() const { return m_utc + offset(); }
    qint64 wallEnd() const { return m_segEnd + offset(); }
    qint64 day() const { return m_day; }
    // The first reading of the segment is a change of minute, or of the date
    // (Start of Day). Never for the first segment: the loop has seen its moment.
    bool minuteChange() const { return m_minuteChange; }
    bool startOfDay() const { return m_startOfDay; }
    bool first() const { return m_first; }
    // The readings of the segment's run that stand for readings the clock skipped.
    std::optional<LocalTimeline::Skip> skip() const { return m_timeline.skipAt(m_run); }

    void next()
    {
        m_prevWall = wallEnd() - 1;
        m_utc = m_segEnd;
        if (m_utc >= m_runs[m_run].utcEnd)
            ++m_run;
        m_valid = m_run < m_runs.size() && m_utc < m_end;
        if (m_valid)
            describe(false);
    }

    // To the first reading, after this segment, whose date is `day` or later.
    void skipTo(qint64 day)
    {
        const qint64 wanted = day * secsPerDay;
        next();
        while (m_valid && wallEnd() <= wanted) {
            // Whole runs at a time where the day lies beyond them.
            const LocalTimeline::Run &run = m_runs[m_run];
            if (run.utcEnd + run.offset <= wanted && m_run + 1 < m_runs.size()) {
                m_prevWall = run.utcEnd - 1 + run.offset;
                m_utc = run.utcEnd;
                ++m_run;
                m_valid = m_utc < m_end;
            } else {
                const qint64 utc = std::min(wanted - run.offset, run.utcEnd);
                m_prevWall = utc - 1 + run.offset;
                m_utc = utc;
                if (m_utc >= run.utcEnd)
                    ++m_run;
                m_valid = m_run < m_runs.size() && m_utc < m_end;
            }
            if (m_valid)
                describe(false);
        }
    }

private:
    void describe(bool first)
    {
        const LocalTimeline::Run &run = m_runs[m_run];
        const qint64 wall = m_utc + run.offset;
        m_day = dayOf(wall);
        m_segEnd = std::min({ run.utcEnd, (m_day + 1) * secsPerDay - run.offset, m_end });
        m_first = first;
        m_minuteChange = !first && minuteNumber(wall) != minuteNumber(m_prevWall);
        m_startOfDay = !first && dayOf(m_prevWall) != m_day;
    }

    const LocalTimeline &m_timeline;
    const std::vector<LocalTimeline::Run> &m_runs;
    qint64 m_end;
    size_t m_run = 0;
    qint64 m_utc = 0;
    qint64 m_segEnd = 0;
    qint64 m_prevWall = 0;
    qint64 m_day = 0;
    bool m_valid = false;
    bool m_first = true;
    bool m_minuteChange = false;
    bool m_startOfDay = false;
};

NextStart startAt(const Segments &s, qint64 wall) { return { wall - s.offset(), wall }; }

// Fixed times (kind 0), listed minutes (1) and listed times (2): the rule holds at certain
// readings of a date; the entry must wait (from `earliest` on) and be queued.
class TimeOfDay
{
public:
    TimeOfDay(const Schedule &schedule, const NextStartState &state) : m_state(state)
    {
        m_kind = schedule.customTimeType;
        if (m_kind == 0) {
            if (schedule.hour >= 0 && schedule.hour < 24 && schedule.minute >= 0
                && schedule.minute < 60 && schedule.second >= 0 && schedule.second < 60)
                m_times.push_back({ schedule.hour * 3600 + schedule.minute * 60,
                    schedule.second == 0 ? 59 : schedule.second, schedule.second != 0 });
        } else if (m_kind == 1) {
            for (const Schedule::CustomTime &t : schedule.parsedCustomTimes())
                if (t.asMinute >= 0 && t.asMinute < 60)
                    m_minutes |= quint64(1) << t.asMinute;
        } else {
            for (const Schedule::CustomTime &t : schedule.parsedCustomTimes())
                if (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0)
                    m_times.push_back({ t.hour * 3600 + t.minute * 60, std::min(t.second, 59), false });
        }
    }

    bool never() const { return m_kind == 1 ? m_minutes == 0 : m_times.empty(); }
    // Times of day that the clock skips start at the reading that stands for them; listed
    // minutes name no hour, and the clock reads each of them again within the hour.
    bool movesSkipped() const { return m_kind != 1; }

    // The first reading in [lo, hi) (wall seconds of `day`) at which the job starts. With a
    // `shift`, the readings are the skipped ones, and the start is `shift` later.
    std::optional<qint64> first(qint64 day, qint64 lo, qint64 hi, qint64 shift = 0) const
    {
        if (m_kind == 1)
            return firstListedMinute(lo, hi);
        std::optional<qint64> best;
        const qint64 dayStart = day * secsPerDay;
        for (const Time &t : m_times) {
            const qint64 minuteStart = dayStart + t.secondOfDay;
            // Only this very second, or any second from the minute's start up to it.
            const qint64 at = t.exact ? minuteStart + t.lastSecond : std::max(lo, minuteStart);
            if (at < lo || at >= hi || at > minuteStart + t.lastSecond)
                continue;
            if (m_state.ruleMinutes.contains(minuteStamp(at + shift)))
                continue;
            if (!best || at + shift < *best)
                best = at + shift;
        }
        return best;
    }

private:
    // Listed minutes run in every real hour: only the run state keeps a minute to one start.
    std::optional<qint64> firstListedMinute(qint64 lo, qint64 hi) const
    {
        const int minute = minuteNumber(lo);
        if (m_minutes & (quint64(1) << minute))
            return lo;
        for (int ahead = 1; ahead <= 60; ++ahead) {
            if (m_minutes & (quint64(1) << ((minute + ahead) % 60))) {
                const qint64 at = (floorDiv(lo, 60) + ahead) * 60;
                if (at < hi)
                    return at;
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    struct Time
    {
        int secondOfDay; // of the minute's start
        int lastSecond; // the last second of the minute at which the rule holds
        bool exact; // only at lastSecond
    };
    const NextStartState &m_state;
    int m_kind = 0;
    quint64 m_minutes = 0;
    std::vector<Time> m_times;
};

std::optional<NextStart> timeOfDayStart(const Schedule &schedule, const NextStartState &state,
    const DayRule &days, Segments &s, qint64 lastDay)
{
    const TimeOfDay rule(schedule, state);
    if (rule.never())
        return std::nullopt;
    // A complete (or running) entry waits again from the next change of minute.
    bool waiting = state.runState == QueueEntry::Waiting;
    bool queued = *state.queued;
    bool sinceStartOfDay = false;
    while (s.valid()) {
        if (!s.first()) {
            waiting = waiting || s.minuteChange();
            if (s.startOfDay() || sinceStartOfDay) {
                sinceStartOfDay = true;
                queued = days.firstDue(s.day(), s.day()).has_value();
            }
        }
        if (!queued) {
            const std::optional<qint64> due = days.firstDue(s.day() + 1, lastDay);
            if (!due)
                return std::nullopt;
            s.skipTo(*due);
            continue;
        }
        qint64 lo = s.wallStart();
        if (!waiting) {
            // Waits for the next minute within this segment, if there is one.
            lo = (floorDiv(lo, 60) + 1) * 60;
            waiting = lo < s.wallEnd();
        }
        if (waiting) {
            std::optional<qint64> at = rule.first(s.day(), lo, s.wallEnd());
            const auto skip = rule.movesSkipped() ? s.skip() : std::nullopt;
            // Readings that stand for skipped ones of the same date: the rule read the
            // step's length earlier.
            const qint64 from = skip ? std::max({lo, skip->wallFrom, s.day() * secsPerDay + skip->length}) : 0;
            const qint64 to = skip ? std::min(s.wallEnd(), skip->wallTo) : 0;
            if (from < to) {
                const auto moved = rule.first(s.day(), from - skip->length, to - skip->length, skip->length);
                if (moved && (!at || *moved < *at))
                    at = moved;
            }
            if (at)
                return startAt(s, *at);
        }
        s.next();
    }
    return std::nullopt;
}

// Every N minutes (kind 3): the entry's wait counter counts changes of minute; Start of Day
// loads the entry afresh, except a create-file job's that has counted.
std::optional<NextStart> everyNStart(const Schedule &schedule, const NextStartState &state,
    const DayRule &days, Segments &s, qint64 lastDay, qint64 minutesLeft)
{
    const int n = schedule.customTimeHourMin.value_or(0);
    if (n <= 0)
        return std::nullopt;
    bool exists = *state.queued;
    bool waiting = state.runState == QueueEntry::Waiting;
    qint64 wait = state.waitCounter;
    const bool keeps = state.jobType == 3;
    // A count that cannot reach N before the look-ahead ends, or (reset at every Start of
    // Day) within any day: none, without walking every day to find so.
    if (wait + minutesLeft < n || (!keeps && n > maxMinutesPerDay && wait + maxMinutesPerDay < n))
        return std::nullopt;
    while (s.valid()) {
        if (!s.first()) {
            if (s.minuteChange() && exists) {
                ++wait;
                waiting = true;
            }
            if (s.startOfDay() && !(exists && keeps && wait > 0)) {
                exists = days.firstDue(s.day(), s.day()).has_value();
                wait = 0;
                waiting = true;
            }
        }
        if (!exists) {
            const std::optional<qint64> due = days.firstDue(s.day() + 1, lastDay);
            if (!due)
                return std::nullopt;
            s.skipTo(*due);
            continue;
        }
        if (waiting && wait >= n)
            return startAt(s, s.wallStart());
        // The changes of minute within the segment.
        const qint64 firstMinute = floorDiv(s.wallStart(), 60);
        const qint64 changes = floorDiv(s.wallEnd() - 1, 60) - firstMinute;
        const qint64 needed = std::max<qint64>(1, n - wait);
        if (needed <= changes)
            return startAt(s, (firstMinute + needed) * 60);
        if (changes > 0) {
            wait += changes;
            waiting = true;
        }
        s.next();
    }
    return std::nullopt;
}

// N minutes after start-up (kind 4): once per program run, at the change of minute that
// makes the start-up count N.
std::optional<NextStart> afterStartupStart(const Schedule &schedule, const NextStartState &state,
    const DayRule &days, Segments &s, qint64 minutesLeft)
{
    const qint64 n = schedule.customTimeHourMin.value_or(0);
    if (n <= 0 || state.startedAfterStartup || state.startupMinutes > n
        || state.startupMinutes + minutesLeft < n)
        return std::nullopt;
    bool queued = *state.queued;
    if (state.startupMinutes == n) {
        if (queued && state.runState == QueueEntry::Waiting)
            return startAt(s, s.wallStart());
        return std::nullopt;
    }
    qint64 count = state.startupMinutes;
    while (s.valid()) {
        if (!s.first()) {
            if (s.minuteChange())
                ++count;
            if (s.startOfDay())
                queued = days.firstDue(s.day(), s.day()).has_value();
            if (count == n)
                return queued ? std::optional(startAt(s, s.wallStart())) : std::nullopt;
        }
        const qint64 firstMinute = floorDiv(s.wallStart(), 60);
        const qint64 changes = floorDiv(s.wallEnd() - 1, 60) - firstMinute;
        if (count + changes >= n)
            return queued ? std::optional(startAt(s, (firstMinute + n - count) * 60)) : std::nullopt;
        count += changes;
        s.next();
    }
    return std::nullopt;
}

} // namespace

QDate NextStart::date() const { return dateOfDay(dayOf(wall)); }

QTime NextStart::time() const
{
    return QTime::fromMSecsSinceStartOfDay(int(wall - dayOf(wall) * secsPerDay) * 1000);
}

qint64 NextStart::wallMinute() const { return minuteStamp(wall); }

std::optional<NextStart> nextStart(const Schedule &schedule, const NextStartState &given,
    const LocalTimeline &timeline, std::optional<qint64> fromUtc)
{
    NextStartState state = given;
    if (state.hold || state.suspended)
        return std::nullopt;
    const int kind = schedule.customTimeType;
    if (kind < 0 || kind > 4)
        return std::nullopt;
    Segments segments(timeline, fromUtc.value_or(timeline.fromUtc()));
    if (!segments.valid())
        return std::nullopt;
    const DayRule days(schedule);
    if (!state.queued)
        state.queued = days.firstDue(segments.day(), segments.day()).has_value();
    const qint64 lastDay = dayOf(timeline.endUtc() + timeline.runs().back().offset);
    // The local minute changes once a real minute at most (a step back repeats minutes, it
    // does not add changes), and once more at most at each change of offset.
    const qint64 minutesLeft
        = (timeline.endUtc() - segments.utcStart()) / 60 + 2 + qint64(timeline.runs().size());
    switch (kind) {
    case 3:
        return everyNStart(schedule, state, days, segments, lastDay, minutesLeft);
    case 4:
        return afterStartupStart(schedule, state, days, segments, minutesLeft);
    default:
        return timeOfDayStart(schedule, state, days, segments, lastDay);
    }
}

QList<NextStart> nextStarts(const Schedule &schedule, NextStartState state,
    const LocalTimeline &timeline, int count)
{
    QList<NextStart> starts;
    std::optional<qint64> from;
    while (starts.size() < count) {
        const std::optional<NextStart> start = nextStart(schedule, state, timeline, from);
        if (!start)
            break;
        starts.append(*start);
        // As the loop leaves the entry after a run within the minute.
        state.queued = true;
        state.runState = QueueEntry::Complete;
        state.waitCounter = 0;
        state.startedAfterStartup = true;
        state.ruleMinutes.append(start->wallMinute());
        from = start->utc;
    }
    return starts;
}
