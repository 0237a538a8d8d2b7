// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/noticetext.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace NoticeText {

namespace {
// Every notice text is looked up in the translation catalogue under the one context "NoticeText",
// and the job name then fills the text's %1 through arg().
QString tr(const char *text) { return QCoreApplication::translate("NoticeText", text); }
} // namespace

// The program's name is not passed through tr(), so it reads the same in every language.
QString appName() { return u"Halvorn"_s; }
QString ended(const QString &job) { return tr("%1 ended").arg(job); }
QString failed(const QString &job) { return tr("%1 failed").arg(job); }
QString terminated(const QString &job) { return tr("%1 was terminated").arg(job); }
QString couldNotStart(const QString &job) { return tr("%1 could not start").arg(job); }
QString prestartRefused(const QString &job) { return tr("%1 did not start: its prestart check failed").arg(job); }
QString mailFailed(const QString &job) { return tr("%1: the notification e-mail was not sent").arg(job); }
QString endedSuccessfully() { return tr("Ended successfully"); }

QString missedStarts(int missed, int caughtUp)
{
    // Only a count of exactly 1 takes the singular text, so 0 reads "0 missed starts"; missed 3
    // and caughtUp 2 give "3 missed starts; 2 caught up".
    const QString first = missed == 1 ? tr("1 missed start") : tr("%1 missed starts").arg(missed);
    return first + tr("; %1 caught up").arg(caughtUp);
}

QString showOutput() { return tr("Show output"); }

QString serviceProblem(const QString &why)
{
    // This debug line is built without tr(), so it is never translated.
    return u"Debug, desktop notifications: not shown ("_s + why + u"); tried again when the service appears"_s;
}

} // namespace NoticeText
