// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct QueueEntry;
struct TickTime;
class QTime;

// Whether the time rule of a fixed time, listed minutes or listed times holds at the reading
// `t`, or at the reading the clock skipped that `t` stands for (fixed and listed times only:
// listed minutes name no hour, and the clock reads each of them again within the hour).
bool timeOfDayHolds(const QueueEntry &entry, const TickTime &t);
// The fixed or listed time that holds only at the skipped reading `t` stands for; none when
// the rule holds at `t` itself, or not at all.
std::optional<QTime> skippedTimeHeld(const QueueEntry &entry, const TickTime &t);

// The starts made by a job's own time rule. A rule that names the hour (a fixed time,
// listed times) starts a job at most once for one minute of one date: a rebuild of the
// queue, the hour repeated at the end of daylight saving time or a clock stepped back
// never starts it twice. A rule that names no hour (listed minutes, every N minutes) runs
// in every hour the loop lives through, a repeated or replayed one too, and at most once
// per minute the loop counts. An after-start-up job starts once per program run. A start
// recorded in the store in the tick's minute, by a program run that ended within it,
// counts as well. Requests to start a job now are not counted.
class RuleStarts
{
public:
    // Whether the entry's rule has already started it for the tick's minute (or, after
    // start-up, at all). `loopMinute` is the loop's count of minute changes, the tick's
    // own included.
    bool startedIn(const QueueEntry &entry, const TickTime &t, qint64 loopMinute) const;
    void note(const QueueEntry &entry, const TickTime &t, qint64 loopMinute);

    // A minute of a date as one number, for comparing starts.
    static qint64 minuteStamp(const QDate &date, int hour, int minute);
    // The minute of a start as the store records it (sLastStartDate, sLastStartTime);
    // nothing when the texts do not read as a date and a time.
    static std::optional<qint64> recordedMinute(const QString &date, const QString &time);

    // What the rules remember of a job, for its next start: the minutes of its starts by a
    // fixed or listed time, and whether it has started after start-up.
    QList<qint64> minutesOf(const QString &job) const { return m_minutes.value(job).values(); }
    bool startedAfterStartup(const QString &job) const { return m_afterStartup.contains(job); }
    // Whether a rule that names no hour started the job in the loop's minute `loopMinute`.
    bool startedInLoopMinute(const QString &job, qint64 loopMinute) const
    {
        return m_loopMinutes.value(job, -1) == loopMinute;
    }

private:
    static qint64 minuteStamp(const TickTime &t);

    // By job name, the wall-clock minutes (by minuteStamp) of its starts by a rule that
    // names the hour.
    QHash<QString, QSet<qint64>> m_minutes;
    // By job name, the loop minute of its last start by a rule that names no hour.
    QHash<QString, qint64> m_loopMinutes;
    QSet<QString> m_afterStartup;
};
