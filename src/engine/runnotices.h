// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "engine/jobref.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class ActivityLog;
class Clock;
class DesktopNotifier;
class JobStore;
class Settings;
struct LogCategories;

// What of the runs' ends reaches the desktop as a notice: the setting iDesktopNotify (0
// never, 1 failures, 2 every end) and the job's own bDesktopNotify decide, read at each
// end. A job's notice replaces its previous one. Nothing happens without a notifier.
class RunNotices
{
public:
    static constexpr int never = 0;
    static constexpr int failures = 1;
    static constexpr int everyEnd = 2;
    // The job value that silences one job, and its default.
    static const QString jobValue;
    static constexpr bool jobDefault = true;

    enum class Outcome { Succeeded, Failed, Terminated, CouldNotStart, PrestartRefused, MailFailed };
    struct Run
    {
        Outcome outcome = Outcome::Succeeded;
        QString reason;   // why it failed, or how it ended
        QString lastLine; // the program output's last line
        qint64 historyRun = 0; // the run in the history, for "Show output"; 0 none
    };
    struct MissedStart
    {
        Job job;
        bool caughtUp = false;
    };

    RunNotices(JobStore &store, Settings &settings, ActivityLog &log, const Clock &clock,
        const LogCategories &categories);

    // Not owned; null: no notices.
    void setNotifier(DesktopNotifier *notifier) { m_notifier = notifier; }
    // Whether the program can show a run's output (the desktop's History window): the
    // notice then offers it.
    void setOutputAction(bool offered) { m_outputAction = offered; }

    void runEnded(const Job &job, const Run &run);
    // One notice for a batch of missed starts, leaving out the jobs that are silenced.
    void missedStarts(const QList<MissedStart> &batch);
    // The notifier could not show a notice: one debug line.
    void serviceProblem(const QString &why);

    // The last line of a program's output that is not blank, cut to a notice's length.
    static QString lastLine(const QByteArray &output);

    // What "Show output" hands back: the run and the job's key.
    static QString actionData(qint64 historyRun, const QString &key);
    static bool parseActionData(const QString &data, qint64 *historyRun, QString *key);

private:
    bool wanted(bool failure) const;
    bool jobWanted(const QString &key) const;

    JobStore &m_store;
    Settings &m_settings;
    ActivityLog &m_log;
    const Clock &m_clock;
    const LogCategories &m_categories;
    DesktopNotifier *m_notifier = nullptr;
    bool m_outputAction = false;
    // By key: the minute of the last refused start told, as the loop asks every tick.
    QHash<QString, qint64> m_refusedMinute;
};
