// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/mainformtext.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace MainFormText {
namespace {

// Every text is looked up in the "MainForm" context, the same context the QT_TRANSLATE_NOOP marks
// below use, so the tables' raw literals find their translations here at run time.
QString tr(const char *text) { return QCoreApplication::translate("MainForm", text); }

// One button's texts as untranslated literals: translation happens only when a getter passes them
// through tr().
struct Button
{
    const char *caption;
    const char *hint;
    // Chooses the "What's This" entry by the four-digit prefix of a help text, not by its place in
    // the help table.
    int helpNumber;
};

// The rows must stay in the order of MainFormText::Tool, because toolHint and toolHelpNumber index
// this array with int(tool). For example, Tool::StartOfDay is 4, which gives the row with help
// number 8.
const Button tools[] = {
    {"Exit", QT_TRANSLATE_NOOP("MainForm", "Exit Halvorn"), 0},
    {"Configuration", QT_TRANSLATE_NOOP("MainForm", "Run the Halvorn configuration function"), 1},
    {"Suspend", QT_TRANSLATE_NOOP("MainForm", "Suspend all jobs"), 2},
    {"Restart all", QT_TRANSLATE_NOOP("MainForm", "Restart all jobs"), 3},
    {"Start of Day", QT_TRANSLATE_NOOP("MainForm", "Force a StartofDay (re-read of all jobs)"), 8},
    {"Copy", QT_TRANSLATE_NOOP("MainForm", "Copy schedule list or log entries to the clipboard"), 14},
    {"Print", QT_TRANSLATE_NOOP("MainForm", "Print schedule list or log entries"), 15},
    {"About", QT_TRANSLATE_NOOP("MainForm", "Load the About form"), 10},
    {"Help", QT_TRANSLATE_NOOP("MainForm", "Load the embedded help"), 9},
};

// The rows follow MainFormText::Side in the same way. Side::History is 6, which gives the last row
// and help number 17.
const Button sides[] = {
    {QT_TRANSLATE_NOOP("MainForm", "Create a New Job"), QT_TRANSLATE_NOOP("MainForm", "Creates a new schedule job"), 4},
    {QT_TRANSLATE_NOOP("MainForm", "&Remove a job"), QT_TRANSLATE_NOOP("MainForm", "Removes the selected single-step job"), 5},
    // Alt+E belongs to the Edit menu: this button and Restart take the next free letters.
    {QT_TRANSLATE_NOOP("MainForm", "E&dit a job"), QT_TRANSLATE_NOOP("MainForm", "Edits the selected single-step job"), 6},
    {QT_TRANSLATE_NOOP("MainForm", "&Hold"), QT_TRANSLATE_NOOP("MainForm", "Put the selected job on hold"), 11},
    {QT_TRANSLATE_NOOP("MainForm", "Res&tart"), QT_TRANSLATE_NOOP("MainForm", "Take the selected job off of hold"), 13},
    {QT_TRANSLATE_NOOP("MainForm", "Run job &now!"), QT_TRANSLATE_NOOP("MainForm", "run the selected job now"), 7},
    // "&Hold" has Alt+H.
    {QT_TRANSLATE_NOOP("MainForm", "H&istory"), QT_TRANSLATE_NOOP("MainForm", "Show the runs of the selected job and what they wrote"), 17},
};

// Window labels name Linux things (docs/platform.md, "Windows wording").
const char *const help[] = {
    QT_TRANSLATE_NOOP("MainForm", "0000 Press this button to 1. Save all Scheduler changes, 2. Exit the Halvorn program."),
    QT_TRANSLATE_NOOP("MainForm", "0001 Click here to load the configuration panel which will allow you to change the parameters under which Halvorn runs."),
    QT_TRANSLATE_NOOP("MainForm", "0002 Click here to suspend all single-step and multi-step jobs from kicking off. Any jobs already running will continue to do so."),
    QT_TRANSLATE_NOOP("MainForm", "0003 Click here to restart all single-step and multi-step jobs that were earlier suspended."),
    QT_TRANSLATE_NOOP("MainForm", "0004 Click here to add a new single-step Halvorn job."),
    QT_TRANSLATE_NOOP("MainForm", "0005 Click here to remove a job from the job list. Frist select the job by clicking on its name."),
    QT_TRANSLATE_NOOP("MainForm", "0006 Click here to edit an existing job on the job list. First select the job on the list by clicking on its name."),
    QT_TRANSLATE_NOOP("MainForm", "0007 Click here to force any job on the job list to start immediately. Use this to test how a job will run."),
    QT_TRANSLATE_NOOP("MainForm", "0008 Click here to force a Start-of-Day to run. This routine will reset all jobs and will reload the job list from the registry values."),
    QT_TRANSLATE_NOOP("MainForm", "0009 Click here to load the embedded help.  Halvorn's embedded help gives you detailed information on all Halvorn functions."),
    QT_TRANSLATE_NOOP("MainForm", "0010 Click here to load the About window, which shows the version of Halvorn you are running."),
    QT_TRANSLATE_NOOP("MainForm", "0011 Click here to place a job on hold. That job will not be invoked when its scheduled time slot occurs."),
    QT_TRANSLATE_NOOP("MainForm", "0012 Click here to create a new job based on performing system related activities, ie: Network logouts, file deletion"),
    QT_TRANSLATE_NOOP("MainForm", "0013 Click here to restart a job that had been placed on hold earlier"),
    QT_TRANSLATE_NOOP("MainForm", "0014 Click here to copy the schedule or selected text from the log to the clipboard"),
    QT_TRANSLATE_NOOP("MainForm", "0015 Click here to print the schedule or print selected text from the log"),
    QT_TRANSLATE_NOOP("MainForm", "0016 Click on column headers to sort the data by the selected column in either ascending or descending order"),
    QT_TRANSLATE_NOOP("MainForm", "0017 Click here to see every recorded run of the selected job: when it started, how long it ran, why it started, how it ended, and what the program wrote. With no job selected, the runs of every job are shown."),
};

} // namespace

// The caption and the version skip tr(), so they read the same in every language.
QString caption() { return u"Halvorn 95/NT"_s; }
QString version() { return u"1.30"_s; }
QString schedulerPage() { return tr("&Scheduler"); }
QString logPage() { return tr("&Log"); }
QString clockInitial() { return tr("Clock"); }
QString listHint() { return tr("Click on the Column Headers to sort ascending or descending"); }

// There is no bounds check: `tool` must be one of the declared enumerators, or the read falls
// outside the table.
QString toolHint(Tool tool) { return tr(tools[int(tool)].hint); }
int toolHelpNumber(Tool tool) { return tools[int(tool)].helpNumber; }
QString sideCaption(Side side) { return tr(sides[int(side)].caption); }
QString sideHint(Side side) { return tr(sides[int(side)].hint); }
int sideHelpNumber(Side side) { return sides[int(side)].helpNumber; }

// There are eight captions with "Job Name" first. Their order is the column order, so callers may
// index them by column.
QStringList columnCaptions()
{
    return {tr("Job Name"), tr("Status"), tr("Schedule"), tr("Program"), tr("Last Started"),
        tr("Last Ended"), tr("Last Status"), tr("Next Run")};
}

QString fileMenu() { return tr("&File"); }
QString printItem() { return tr("&Print..."); }
QString printSetupItem() { return tr("Print &Setup..."); }
QString parametersItem() { return tr("P&arameters..."); }
QString exitItem() { return tr("&Exit"); }
QString editMenu() { return tr("&Edit"); }
QString copyItem() { return tr("&Copy To Clipboard"); }
QString startOfDayItem() { return tr("&Run Start-of-Day"); }
QString jobsMenu() { return tr("&Jobs"); }
QString createItem() { return tr("&Create a New Job..."); }
QString saveListItem() { return tr("Sa&ve Job list to File"); }
QString readListItem() { return tr("&Read Job list from file"); }
QString historyItem() { return tr("H&istory..."); }
QString windowMenu() { return tr("&Window"); }
QString aboutItem() { return tr("&About..."); }
QString setupWizardItem() { return tr("&Rerun Setup Wizard..."); }
QString helpItem() { return tr("&Help..."); }
QString openItem() { return tr("&Open"); }
QString whatsThisItem() { return tr("What's This"); }

// Each entry keeps its "NNNN " prefix after translation, and helpText relies on it. A translation
// that drops or changes the prefix makes its text unreachable by number.
QStringList helpEntries()
{
    QStringList entries;
    for (const char *entry : help)
        entries.append(tr(entry));
    return entries;
}

// The list is rebuilt and translated on every call, and then scanned in order; the first entry
// whose prefix matches wins. For example, helpText(8) finds "0008 Click here to force…", reads
// "0008" as 8, and returns the text from index 5, which drops the four digits and the space. A
// number with no entry, such as 18, falls through to the apology.
QString helpText(int helpNumber)
{
    for (const QString &entry : helpEntries()) {
        bool ok = false;
        // toInt returns 0 when the prefix is not a number, so `ok` stops such an entry from
        // matching help number 0.
        if (entry.left(4).toInt(&ok) == helpNumber && ok)
            return entry.mid(5);
    }
    return helpApology();
}

QString helpApology()
{
    return tr("We are sorry, the detailed information you seek is not available at this time. "
              "(Programmers are known for their weak documentation and help skills) Drop us a note..");
}

QString aboutTitle() { return tr("About Halvorn"); }
QString aboutText()
{
    // The first marker takes version(), "1.30". The second takes the build-time HALVORN_VERSION
    // string. The two-string arg() fills %1 and %2 in a single pass.
    return tr("Halvorn 95/NT\nVersion %1 (%2)\nA resident job scheduler for Linux desktops.")
        .arg(version(), QStringLiteral(HALVORN_VERSION));
}

QString newJobCaption() { return tr("Halvorn New Job"); }
// The texts are kept in the order the header gives: choices 1 to 4, then the "Return" choice, 0.
QStringList newJobButtons()
{
    return {tr("Create a job that schedules programs, batch files and other disk based routines"),
        tr("Create a job that schedules system activities such as shutdown and process termination"),
        tr("Create a job that schedules file activities such as file copying, deletion or renaming"),
        tr("Create a job that schedules automatic emails to be sent. Includes attaching files to the email"),
        tr("Return without creating a new Halvorn job")};
}
QString newJobProgramHint() { return tr("Schedule a new program job"); }

QString renameQuestion(const QString &from, const QString &to)
{
    // Only the fixed words are translated, and the job names are joined in as they are. For
    // example, "A" and "B" give "Do you want to rename: A to: B?" in English.
    return tr("Do you want to rename: ") + from + tr(" to: ") + to + u'?';
}
QString enterJobName() { return tr("Please enter a job name..."); }
QString jobNameExists() { return tr("A job by this name already exists, please enter a different job name..."); }
// In C++ source the literal is \"\\\", which appears on screen as a backslash between double
// quotes.
QString jobNameHasBackslash() { return tr("A job name cannot hold a \"\\\", please enter a different job name..."); }

QString editorMissing() { return tr("The editor for this kind of job is not part of this build yet."); }
QString printingMissing() { return tr("Printing and copying are not part of this build yet."); }
QString helpMissing() { return tr("The embedded help is not part of this build yet."); }
QString wizardMissing() { return tr("The setup wizard is not part of this build yet."); }
QString configurationMissing() { return tr("The configuration dialog is not part of this build yet."); }

// The log lines skip tr() on purpose, so the log reads the same whatever the interface language.
// For example, jobAdded("Backup") gives "Job: Backup added to the scheduler."
QString jobAdded(const QString &job) { return u"Job: "_s + job + u" added to the scheduler."_s; }
QString jobModified(const QString &job) { return u"Job: "_s + job + u" has been modified."_s; }
QString jobDeleted(const QString &job) { return u"Job: "_s + job + u" deleted."_s; }
QString jobRenamed(const QString &from, const QString &to)
{
    return u"Job: "_s + from + u" has been renamed to: "_s + to;
}

// The three-string arg() fills %1 to %3 in one pass. The pid is turned into text first because
// that overload takes only strings, and filling all markers at once keeps a "%" inside a name from
// being taken as a marker.
QString schedulerRunning(const QString &program, qint64 pid, const QString &registry)
{
    return tr("Another scheduler, %1 (process %2), already runs on the registry file %3. "
              "Only one scheduler may run at a time; stop it first (for the user service: "
              "systemctl --user stop voltraned).")
        .arg(program, QString::number(pid), registry);
}

// There is one marker, filled with the registry path. This text is used when no process name or
// pid is known for the other scheduler.
QString otherSchedulerRunning(const QString &registry)
{
    return tr("Another scheduler already runs on the registry file %1 and has no window to show: "
              "most likely voltraned, the headless scheduler. Only one scheduler may run at a "
              "time; stop it first (for the user service: systemctl --user stop voltraned).")
        .arg(registry);
}

} // namespace MainFormText
