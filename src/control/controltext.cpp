// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/controltext.h"

using namespace Qt::StringLiterals;

namespace ControlText {

// The name is wrapped in quotes but nothing in it is escaped, so a name that holds a quote shows
// as it is.
QString noSuchJob(const QString &name) { return u"no job is named \""_s + name + u"\""_s; }

QString runRefused(const QString &name)
{
    // The one refusal left: a job another program stored since the scheduler's last look at
    // the job list, which the next tick reads.
    return u"the scheduler refused to start \""_s + name + u"\": it has not read the job yet; try again in a moment"_s;
}

// `program` leads the text so the message can be told apart in a shared log; `why` goes in
// parentheses, and the text ends by saying the jobs still run.
QString noSessionBus(const QString &program, const QString &why)
{
    return program + u": the session bus cannot be reached, so voltranectl and other programs "
        "cannot reach this scheduler ("_s + why + u"); the jobs run as usual"_s;
}

// `service` is the bus name asked for, for instance one that BusAddress::serviceFor built, so the
// user sees which name is taken.
QString nameTaken(const QString &program, const QString &service)
{
    return program + u": another program owns "_s + service
        + u" on the session bus, so voltranectl cannot reach this scheduler; the jobs run as usual"_s;
}

QString noHistory() { return u"this scheduler keeps no run history"_s; }
QString historyUnreadable(const QString &path, const QString &why)
{
    return u"the run history "_s + path + u" cannot be read: "_s + why;
}
// Unlike historyUnreadable, `why` goes in parentheses and the text adds that runs are recorded
// again once the file can be used.
QString historyUnavailable(const QString &path, const QString &why)
{
    return u"the run history "_s + path + u" cannot be used now ("_s + why
        + u"); runs are recorded again once it can be"_s;
}
QString registryUnreadable(const QString &path, const QString &why)
{
    return u"the registry file "_s + path + u" cannot be read: "_s + why;
}
// Run ids are printed in plain decimal with QString::number; noOutput below prints them the same
// way.
QString noSuchRun(qint64 run) { return u"no run has the id "_s + QString::number(run); }
QString noOutput(qint64 run) { return u"run "_s + QString::number(run) + u" kept no output"_s; }

} // namespace ControlText
