// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/jobrows.h"

#include "engine/enginetext.h"
#include "engine/nextruns.h"
#include "engine/schedule.h"
#include "store/jobvalues.h"
#include "store/settings.h"

using namespace Qt::StringLiterals;

// Each switch is stored by column; until this runs, every column counts as shown.
void JobRows::readColumns(Settings &settings)
{
    m_shown[Status] = settings.boolean(settings::ListStatus);
    m_shown[Schedule] = settings.boolean(settings::ListSchedule);
    m_shown[Program] = settings.boolean(settings::ListProgram);
    m_shown[LastStart] = settings.boolean(settings::ListLastStart);
    m_shown[LastEnd] = settings.boolean(settings::ListLastEnd);
    m_shown[LastStatus] = settings.boolean(settings::ListLastStatus);
    m_shown[NextRun] = settings.boolean(settings::ListNextRun);
}

JobRow JobRows::rowOf(const JobValues &job, const QString &key) const
{
    JobRow row;
    row.caption = job.text(u"sJobName"_s);
    // A nameless job stops here, with no cells and no Next Run, before any other value is read.
    if (row.caption.isEmpty())
        return row;
    if (m_shown[Status]) {
        // A custom time type of -1 shows the on-demand status whatever the hold flag says; any
        // other value shows hold or waiting.
        if (job.integer(u"iCustomTimeType"_s, 0) == -1)
            row.cells.append(EngineText::statusDemand());
        else
            row.cells.append(job.boolean(u"bHold"_s, false) ? EngineText::statusHold()
                                                           : EngineText::statusWaiting());
    }
    // Read from the values once, and only when something needs it: a queued job's next
    // start goes by its entry.
    std::optional<::Schedule> schedule;
    // Parses the schedule on the first call and hands back the same one after it: the Schedule
    // column and the next start share one parse, and a job that needs neither never parses.
    const auto stored = [&schedule, &job]() -> const ::Schedule & {
        if (!schedule)
            schedule.emplace(::Schedule::fromValues(job.values()));
        return *schedule;
    };
    if (m_shown[Schedule])
        row.cells.append(scheduleText(stored()));
    // The next start is asked whenever next runs are set, shown or not; only filling the cell
    // depends on the column switch.
    if (m_nextRuns) {
        const std::optional<NextStart> next = m_nextRuns->of(key, row.caption, job, stored);
        if (m_shown[NextRun])
            row.nextRun = m_nextRuns->cellOf(next, m_nextRuns->isCatchUp(key, next));
    }
    const int jobType = job.integer(u"iJobType"_s, 0);
    if (m_shown[Program]) {
        // The program text is passed only for job type 0; when no cell comes back, nothing is
        // appended.
        const auto cell = EngineText::programCell(jobType, job.integer(u"iShutdownType"_s, 0),
            jobType == 0 ? job.text(u"sProgram"_s) : QString());
        if (cell)
            row.cells.append(*cell);
    }
    // Date and time are joined by a space, so a job with neither value stored shows a cell of a
    // single space.
    if (m_shown[LastStart])
        row.cells.append(job.text(u"sLastStartDate"_s) + u' ' + job.text(u"sLastStartTime"_s));
    if (m_shown[LastEnd])
        row.cells.append(job.text(u"sLastEndDate"_s) + u' ' + job.text(u"sLastEndTime"_s));
    // The default of true makes a job with no stored status show as successful.
    if (m_shown[LastStatus])
        row.cells.append(job.boolean(u"bLastStartStatus"_s, true) ? EngineText::successful()
                                                                  : EngineText::failed());
    return row;
}

RowUpdate JobRows::holdChanged(bool hold, bool onDemand) const
{
    RowUpdate update;
    // Hold wins over on demand, and on demand wins over waiting.
    if (m_shown[Status])
        update.status = hold ? EngineText::statusHold()
            : onDemand       ? EngineText::statusDemand()
                             : EngineText::statusWaiting();
    return update;
}

RowUpdate JobRows::runStarted(const QString &when, const QString &key) const
{
    RowUpdate update;
    // Without a key, nextRun stays unset and the update carries no Next Run change.
    if (!key.isEmpty())
        update.nextRun = nextRunOf(key);
    if (m_shown[Status])
        update.status = EngineText::statusActive();
    if (m_shown[LastStart])
        update.lastStarted = when;
    return update;
}

RowUpdate JobRows::runEnded(
    const QString &when, const QString &lastStatus, bool startedToo, const QString &key) const
{
    RowUpdate update;
    if (!key.isEmpty())
        update.nextRun = nextRunOf(key);
    if (m_shown[Status])
        update.status = EngineText::statusComplete();
    // A run that started within the same tick gets its end stamp as its start too.
    if (startedToo && m_shown[LastStart])
        update.lastStarted = when;
    if (m_shown[LastEnd])
        update.lastEnded = when;
    if (m_shown[LastStatus])
        update.lastStatus = lastStatus;
    return update;
}

std::optional<QString> JobRows::nextRunOf(const QString &key) const
{
    // Returns nothing when no next runs are set; runStarted and runEnded then leave nextRun unset.
    if (!m_nextRuns)
        return std::nullopt;
    const std::optional<NextStart> next = m_nextRuns->of(key);
    return NextRuns::cell(next, m_nextRuns->isCatchUp(key, next));
}
