// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QList>
#include <QString>

#include <optional>

// Which of the missed starts are made up for, and when: oldest missed first, one start per
// spacing, none before the delay after the scheduler's start or resume has passed, so that
// a wake-up is not a storm of starts while logins and networks settle. Pure: everything it
// goes by is handed in.
namespace CatchUpPlanner {

// The Config values' defaults.
constexpr int defaultDelaySec = 60;
constexpr int defaultSpacingSec = 10;
// The job values' defaults.
constexpr bool defaultCatchUp = false;
constexpr int defaultCatchUpHours = 24;

struct Missed
{
    QString key; // the job's key in the store
    QString name;
    qint64 missedUtc = 0; // the missed start, seconds since the epoch
    bool catchUp = defaultCatchUp; // bCatchUp
    int catchUpHours = defaultCatchUpHours; // iCatchUpHours
    bool held = false; // bHold
    bool onDemand = false;
    // The job's next start by its rules from the start or resume on; none when it has none.
    std::optional<qint64> nextRegularUtc;
};

struct Start
{
    QString key;
    QString name;
    qint64 missedUtc = 0;
    qint64 atUtc = 0; // when to start it
};

struct Settings
{
    int delaySec = defaultDelaySec; // iCatchUpDelaySec
    int spacingSec = defaultSpacingSec; // iCatchUpSpacingSec
};

// `fromUtc`: the scheduler's start or the resume. A job whose next regular start comes at
// or before its catch-up moment runs then instead, and takes no place in the line.
QList<Start> plan(QList<Missed> missed, qint64 fromUtc, const Settings &settings, bool suspended);

// Whether a missed start is made up for at all, whatever its moment.
bool wanted(const Missed &missed, qint64 fromUtc, bool suspended);

} // namespace CatchUpPlanner
