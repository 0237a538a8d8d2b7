// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/historyformtext.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace HistoryFormText {
namespace {
// Every text is looked up under the "HistoryForm" translation context, so these strings are
// translated together with the History window's own texts, whichever function asks for them.
QString tr(const char *text) { return QCoreApplication::translate("HistoryForm", text); }
} // namespace

QString caption() { return tr("History"); }
QString captionFor(const QString &jobName) { return tr("History of %1").arg(jobName); }
QStringList columnCaptions()
{
    return {tr("Job"), tr("Start"), tr("Duration"), tr("Cause"), tr("Result"), tr("Exit code")};
}
QString signalText(int signal) { return tr("signal %1").arg(signal); }
// "&Close" would share Alt+C with "&Copy"; Esc closes too.
QString copyButton() { return tr("&Copy"); }
QString saveAsButton() { return tr("Save &As..."); }
QString closeButton() { return tr("C&lose"); }
QString saveTitle() { return tr("Save the output"); }
QString saveFilter() { return tr("Text files (*.txt);;All files (*)"); }
QString saveFailed(const QString &path) { return tr("The output could not be saved to %1.").arg(path); }
QString noOutput() { return tr("(no output was kept for this run)"); }
// The caller supplies the reason, and it is placed in parentheses inside the sentence.
QString unavailable(const QString &why)
{
    return tr("The run history cannot be used now (%1). Runs are recorded again once it can "
              "be; until then the job list's Last Status shows each job's last run.")
        .arg(why);
}
QString unreadable(const QString &path)
{
    return tr("The run history %1 cannot be read.").arg(path);
}

// Each part goes on a line of its own, and an empty duration or last line is dropped together with
// its line break. For example, result "Failed", duration "0:00:05" and no last line give
// "Failed\nDuration: 0:00:05".
QString lastStatusTip(const QString &result, const QString &duration, const QString &lastLine)
{
    QString tip = result;
    if (!duration.isEmpty())
        tip += u'\n' + tr("Duration: %1").arg(duration);
    if (!lastLine.isEmpty())
        tip += u'\n' + lastLine;
    return tip;
}

} // namespace HistoryFormText
