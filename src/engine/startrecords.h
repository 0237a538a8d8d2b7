// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QHash>
#include <QString>

// Where the runs of the jobs are kept, as the missed starts need them: each job's last
// scheduled start, and a row for each start that was missed.
class StartRecords
{
public:
    virtual ~StartRecords() = default;

    // Seconds since the epoch of each job's last scheduled start, by its key in upper case;
    // jobs without one are left out.
    virtual QHash<QString, qint64> lastScheduledStarts() = 0;

    struct Missed
    {
        QString key;
        QString name;
        int jobType = 0;
        qint64 dueUtc = 0; // the start that was missed
        qint64 foundUtc = 0; // when it was found missed
        QString why; // the reason as the log line gives it
    };
    virtual void recordMissed(const Missed &missed) = 0;
};
