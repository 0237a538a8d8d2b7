// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/engine.h"
#include "engine/mailactions.h"
#include "mail/mailerror.h"
#include "log/activitylog.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/setting.h"
#include "store/settings.h"
#include "support/schedulerfixture.h"
#include "support/ui/scripteddialogs.h"
#include "ui/jobeditorfactory.h"
#include "ui/joblistmodel.h"
#include "ui/mainform.h"
#include "platform/datetimetext.h"
#include "ui/mainformtext.h"
#include "ui/passwordguard.h"
#include "ui/trayhooks.h"
#include "ui/whatsthispopup.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
namespace T = MainFormText;
using Kind = Dialogs::Kind;
using Answer = Dialogs::Answer;

namespace {

class MainFormTest : public SchedulerFixture
{
protected:
    // The clock is fixed at 14:05:09 on 10 December 2026. Job times below are judged against it: a
    // job at 15:00 or 23:59 still runs today, and one at 08:30 has passed, so it next runs on the
    // 11th.
    MainFormTest() : SchedulerFixture(QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9))) {}

    // The fixture owns the window. Setting it to nullptr destroys it, which lets a test open a
    // fresh window over the same store and settings. TearDown only closes a window that still
    // exists.
    std::unique_ptr<MainForm> form;

    void SetUp() override
    {
        SchedulerFixture::SetUp();
        // Stores the current version as the installed one. The wizard test instead writes "1.20",
        // so that start() sees a different installed version.
        settings.setText(settings::InstalledVersion, T::version());
    }
    void TearDown() override
    {
        // Closes without asking the password guard or any dialog. A test that leaves a refusing
        // guard or a scripted dialog behind still ends cleanly.
        if (form)
            form->closeWithoutQuestions();
    }
    void open()
    {
        // The last service answers every path with 1 << 40. Tests that build their own window pass
        // an empty optional instead.
        form = std::make_unique<MainForm>(MainForm::Services{store, settings, log, clock, launcher,
            [](const QString &) { return std::optional<qint64>(qint64(1) << 40); }});
        // Builds and starts the window over the jobs and settings written so far. Most tests
        // therefore seed the store before calling open().
        form->start({u"voltrane"_s});
    }
    // Writes one job section under the key name, with sJobName equal to the key, daily at 23:59.
    // The extra pairs are written afterwards as strings, so they override these defaults. For
    // example, {"iHour","15"} turns the run time into 15:00.
    void job(const QString &name, int type, std::initializer_list<std::pair<QString, QString>> extra = {})
    {
        store.writeString(name, u"sJobName"_s, name);
        store.writeInteger(name, u"iJobType"_s, type);
        store.writeInteger(name, u"iFrequency"_s, 1);
        store.writeInteger(name, u"iHour"_s, 23);
        store.writeInteger(name, u"iMin"_s, 59);
        for (const auto &[value, data] : extra)
            store.writeString(name, value, data);
    }
    // Reads the display text of every model column for row r, in the model's current order. A cell
    // without data comes back as an empty QString.
    QStringList row(int r) const
    {
        QStringList cells;
        JobListModel *m = form->jobList();
        for (int c = 0; c < m->columnCount(); ++c)
            cells.append(m->data(m->index(r, c), Qt::DisplayRole).toString());
        return cells;
    }
    // Collects the captions in the current row order, so it reflects any header sort.
    QStringList captions() const
    {
        QStringList names;
        for (int r = 0; r < form->jobList()->rowCount(); ++r)
            names.append(form->jobList()->captionAt(r));
        return names;
    }
    QString logText() const
    {
        // A log that has not been written yet reads as an empty string. That lets a later
        // comparison with an earlier snapshot still work.
        QFile file(profile.path(u"test.log"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The parameters follow the on-screen order. Next Run defaults to off, so only tests that pass
    // true see it. The Job Name column has no switch and is always shown.
    void onlyColumns(bool status, bool schedule, bool program, bool start, bool end, bool last,
        bool next = false)
    {
        settings.setBoolean(settings::ListNextRun, next);
        settings.setBoolean(settings::ListStatus, status);
        settings.setBoolean(settings::ListSchedule, schedule);
        settings.setBoolean(settings::ListProgram, program);
        settings.setBoolean(settings::ListLastStart, start);
        settings.setBoolean(settings::ListLastEnd, end);
        settings.setBoolean(settings::ListLastStatus, last);
    }
    void clickHeader(int column)
    {
        QHeaderView *h = form->listView()->header();
        // Emits the header signal directly instead of clicking with the mouse, so sorting can be
        // driven without a shown window.
        emit h->sectionClicked(column);
    }
};

TEST_F(MainFormTest, RowsShowTheEngineCellsByKeyAndSkipKeysWithoutAName)
{
    // Every column is shown except Schedule and Next Run.
    onlyColumns(true, false, true, true, true, true);
    job(u"Backup"_s, 0, {{u"sProgram"_s, u"/usr/bin/rsync"_s}, {u"sLastStartDate"_s, u"2026-12-09"_s},
        {u"sLastStartTime"_s, u"02:30:00"_s}, {u"sLastEndDate"_s, u"2026-12-09"_s},
        {u"sLastEndTime"_s, u"02:31:00"_s}, {u"bLastStartStatus"_s, u"0"_s}});
    job(u"Power"_s, 1, {{u"iShutdownType"_s, u"2"_s}, {u"bHold"_s, u"1"_s}});
    job(u"Odd"_s, 9, {{u"iCustomTimeType"_s, u"-1"_s}});
    // This section has a type but no sJobName. It must not become a row, which is why three rows
    // are expected from four keys.
    store.writeInteger(u"Nameless"_s, u"iJobType"_s, 0);
    open();

    EXPECT_EQ(form->jobList()->headers(), (QStringList{u"Job Name"_s, u"Status"_s, u"Program"_s,
        u"Last Started"_s, u"Last Ended"_s, u"Last Status"_s}));
    ASSERT_EQ(form->jobList()->rowCount(), 3);
    // bLastStartStatus "0" shows as "failed". The date and time keys are joined with one space
    // into a single cell.
    EXPECT_EQ(row(0), (QStringList{u"Backup"_s, u"waiting"_s, u"/usr/bin/rsync"_s,
        u"2026-12-09 02:30:00"_s, u"2026-12-09 02:31:00"_s, u"failed"_s}));
    // An unknown job type has no Program cell: its later cells move one place left.
    EXPECT_EQ(row(1), (QStringList{u"Odd"_s, u"demand"_s, u" "_s, u" "_s, u"successful"_s, QString()}));
    // Type 1 with iShutdownType 2 puts the shutdown kind in the Program cell, and bHold 1 shows as
    // "hold". Empty start and end cells are a single space, not an empty string.
    EXPECT_EQ(row(2), (QStringList{u"Power"_s, u"hold"_s, u"Shutdown & Poweroff"_s, u" "_s, u" "_s,
        u"successful"_s}));
    // keyAt returns the store key of a row, independent of its caption.
    EXPECT_EQ(form->jobList()->keyAt(2), u"Power"_s);
}

// The Next Run column keeps its place after Last Status, also for a job without a Program
// cell; it sorts by time with no start last, and follows a hold and a restart at once.
TEST_F(MainFormTest, TheNextRunColumnShowsSortsAndFollowsHolds)
{
    // The seventh argument turns on Next Run. With Schedule, Last Started and Last Ended off, Next
    // Run is the fifth cell, at index 4.
    onlyColumns(true, false, true, false, false, true, true);
    job(u"Late"_s, 0); // 23:59 today
    job(u"Early"_s, 0, {{u"iHour"_s, u"15"_s}, {u"iMin"_s, u"0"_s}});
    // iCustomTimeType -1 makes an on-demand job, which has no next start, so its cell is expected
    // to be empty.
    job(u"Demand"_s, 0, {{u"iCustomTimeType"_s, u"-1"_s}});
    // 08:30 has already passed at the fixed 14:05, so the next run falls on the 11th.
    job(u"Odd"_s, 9, {{u"iHour"_s, u"8"_s}, {u"iMin"_s, u"30"_s}});
    open();
    // Builds the expected text with the same DateTimeText formatting, so the check does not depend
    // on the date format.
    const auto at = [](int day, int h, int m) -> QString {
        return DateTimeText::date(QDate(2026, 12, day)) + u' ' + DateTimeText::longTime(QTime(h, m));
    };
    EXPECT_EQ(form->jobList()->headers(), (QStringList{u"Job Name"_s, u"Status"_s, u"Program"_s,
        u"Last Status"_s, u"Next Run"_s}));
    const auto nextRunOf = [this](const QString &key) {
        // value(4) gives an empty QString when the row has fewer than five cells, instead of
        // failing.
        return row(form->jobList()->rowOfKey(key)).value(4);
    };
    EXPECT_EQ(nextRunOf(u"Late"_s), at(10, 23, 59));
    EXPECT_EQ(nextRunOf(u"Early"_s), at(10, 15, 0));
    EXPECT_EQ(nextRunOf(u"Demand"_s), QString());
    // No Program cell: Last Status moves left, Next Run stays.
    EXPECT_EQ(row(form->jobList()->rowOfKey(u"Odd"_s)), (QStringList{u"Odd"_s, u"waiting"_s,
        u"successful"_s, QString(), at(11, 8, 30)}));

    // An ascending sort on Next Run gives 15:00 today, then 23:59 today, then 08:30 tomorrow. The
    // job with no start comes last, not first.
    emit form->listView()->header()->sectionClicked(4);
    QStringList order;
    for (int r = 0; r < form->jobList()->rowCount(); ++r)
        order.append(form->jobList()->keyAt(r));
    EXPECT_EQ(order, (QStringList{u"Early"_s, u"Late"_s, u"Odd"_s, u"Demand"_s}));

    form->selectKey(u"Early"_s);
    form->holdJob();
    // A held job has no next start. Restarting brings back the same time it had before.
    EXPECT_EQ(nextRunOf(u"Early"_s), QString());
    form->restartJob();
    EXPECT_EQ(nextRunOf(u"Early"_s), at(10, 15, 0));
}

// Every change that moves a start shows in the column at once: suspending all (a suspended
// loop starts nothing) and its release, an edit, a Start of Day on a new date.
TEST_F(MainFormTest, TheNextRunColumnFollowsSuspendEditAndStartOfDay)
{
    // Only Name and Next Run are shown, so cell 1 of the single row is its next run.
    onlyColumns(false, false, false, false, false, false, true);
    job(u"Early"_s, 0, {{u"iHour"_s, u"15"_s}, {u"iMin"_s, u"0"_s}});
    open();
    const auto at = [](int day, int h, int m) -> QString {
        return DateTimeText::date(QDate(2026, 12, day)) + u' ' + DateTimeText::longTime(QTime(h, m));
    };
    struct Step
    {
        const char *what;
        std::function<void()> act;
        QString expected;
    };
    // The steps run in order and each one builds on the last: the restart releases the suspend,
    // and the Start of Day sees the edited hour. The step name is printed on failure.
    const Step steps[] = {
        {"suspend all", [this] { form->suspendAll(); }, QString()},
        {"restart all", [this] { form->restartAll(); }, at(10, 15, 0)},
        {"edit", [this] {
             store.writeInteger(u"Early"_s, u"iHour"_s, 16);
             // The hour is changed directly in the store. Only the refresh makes the window and
             // engine read it again.
             form->refreshJobList();
         }, at(10, 16, 0)},
        {"start of day", [this] {
             // Moves the clock to 00:00:05 on the 11th. The forced Start of Day then schedules the
             // edited 16:00 on the new date.
             clock.set(QDateTime(QDate(2026, 12, 11), QTime(0, 0, 5)));
             form->forceStartOfDay();
         }, at(11, 16, 0)},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(row(0).value(1), step.expected) << step.what;
    }
}

TEST_F(MainFormTest, WidthsBelongToPositionsAndAreSavedOnClose)
{
    onlyColumns(false, true, true, false, false, false);
    // Widths are stored per position. Col0 is the Name column and Col1 is whichever column is
    // second, whatever its title.
    settings.writeInteger(Settings::Section::Config, u"iTimedListCol0"_s, 120);
    settings.writeInteger(Settings::Section::Config, u"iTimedListCol1"_s, 77);
    job(u"A"_s, 0);
    open();
    QHeaderView *h = form->listView()->header();
    EXPECT_EQ(form->jobList()->headers(), (QStringList{u"Job Name"_s, u"Schedule"_s, u"Program"_s}));
    // Status is off: the width stored for the second position goes to Schedule.
    EXPECT_EQ(h->sectionSize(0), 120);
    EXPECT_EQ(h->sectionSize(1), 77);
    // Stands in for a user drag of the second column. Closing must store 91 in place of the 77
    // loaded at start.
    h->resizeSection(1, 91);
    form->resize(600, 450);
    form->move(30, 40);
    form->closeWithoutQuestions();
    EXPECT_EQ(settings.timedListColumn(1), 91);
    // The last column fills the rest of the view: its width is not stored.
    EXPECT_FALSE(settings.contains(Settings::Section::Config, u"iTimedListCol2"_s));
    EXPECT_EQ(settings.integer(settings::PositionWidth), 600);
    EXPECT_EQ(settings.integer(settings::PositionHeight), 450);

    // Destroying and reopening the window shows that the stored width and window size are read
    // back at start.
    form = nullptr;
    open();
    EXPECT_EQ(form->listView()->header()->sectionSize(1), 91);
    EXPECT_EQ(form->size(), QSize(600, 450));
}

TEST_F(MainFormTest, WithEveryColumnOffOnlyTheNameIsShownAndFillsTheView)
{
    onlyColumns(false, false, false, false, false, false);
    job(u"A"_s, 0);
    open();
    // With all switches off the model keeps one column, Job Name.
    EXPECT_EQ(form->jobList()->columnCount(), 1);
    form->closeWithoutQuestions();
    // The one column is the last: it fills the view and its width is not stored.
    EXPECT_FALSE(settings.contains(Settings::Section::Config, u"iTimedListCol0"_s));
    EXPECT_FALSE(settings.contains(Settings::Section::Config, u"iTimedListCol1"_s));
}

TEST_F(MainFormTest, HeaderClicksSortAscendingThenReverseNumbersAsNumbers)
{
    onlyColumns(false, false, true, false, false, false);
    // The Program cells 10, 9 and x compare as numbers where they can. As text, "10" would sort
    // before "9".
    job(u"b"_s, 0, {{u"sProgram"_s, u"10"_s}});
    job(u"a"_s, 0, {{u"sProgram"_s, u"9"_s}});
    job(u"c"_s, 0, {{u"sProgram"_s, u"x"_s}});
    open();
    clickHeader(1);
    EXPECT_EQ(captions(), (QStringList{u"a"_s, u"b"_s, u"c"_s})); // 9 < 10 < "x"
    // A second click on the same header reverses the order.
    clickHeader(1);
    EXPECT_EQ(captions(), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    // A click on another column starts again ascending.
    clickHeader(0);
    EXPECT_EQ(captions(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // The order stays after a refresh.
    clickHeader(0);
    // After the second click on column 0 the order is descending. The refresh must keep that order
    // and not fall back to store order.
    form->refreshJobList();
    EXPECT_EQ(captions(), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
}

TEST(JobListModelCompare, NonZeroIntegersAsNumbersElseAsText)
{
    // Both cells are non-zero integers, so they compare as numbers: 9 < 10. As text, "9" would
    // come after "10".
    EXPECT_LT(JobListModel::compareCells(u"9"_s, u"10"_s), 0);
    // Numerically -3 > -12, so the result is positive.
    EXPECT_GT(JobListModel::compareCells(u"-3"_s, u"-12"_s), 0);
    // "0" is not a number for the rule: both compare as text.
    EXPECT_LT(JobListModel::compareCells(u"0"_s, u"10"_s), 0);
    EXPECT_GT(JobListModel::compareCells(u"0"_s, u"-5"_s), 0);
    // "9x" is not an integer, so both cells compare as text, and '1' sorts before '9'.
    EXPECT_LT(JobListModel::compareCells(u"10"_s, u"9x"_s), 0);
}

TEST_F(MainFormTest, HoldAndRestartWriteTheFlagTheCellAndTheQueueAtOnce)
{
    job(u"Daily"_s, 0);
    job(u"OnDemand"_s, 0, {{u"iCustomTimeType"_s, u"-1"_s}});
    open();
    const QString logBefore = logText();
    // find returns an index into queue(), or a negative value when the engine has no entry. The
    // assertion guards the indexing below.
    const int daily = form->engine().find(u"Daily"_s);
    ASSERT_GE(daily, 0);
    form->selectKey(u"Daily"_s);
    form->holdJob();
    // A hold is written to the store, to the model's Status cell and to the engine's queue entry,
    // with no refresh in between.
    EXPECT_TRUE(store.readBoolean(u"Daily"_s, u"bHold"_s));
    EXPECT_EQ(row(form->jobList()->rowOfKey(u"Daily"_s)).at(1), u"hold"_s);
    EXPECT_TRUE(form->engine().queue()[daily].hold);
    form->restartJob();
    // The default of true makes this check fail if restart erased bHold instead of writing false.
    EXPECT_FALSE(store.readBoolean(u"Daily"_s, u"bHold"_s, true));
    EXPECT_EQ(row(form->jobList()->rowOfKey(u"Daily"_s)).at(1), u"waiting"_s);
    EXPECT_FALSE(form->engine().queue()[daily].hold);

    form->selectKey(u"OnDemand"_s);
    form->holdJob();
    form->restartJob();
    // An on-demand job goes back to "demand" after a hold and restart, not to "waiting".
    EXPECT_EQ(row(form->jobList()->rowOfKey(u"OnDemand"_s)).at(1), u"demand"_s);
    EXPECT_EQ(logText(), logBefore); // nothing is logged
}

TEST_F(MainFormTest, RunNowLogsTheRefusalEvenWhenStartsAreNotLogged)
{
    // Start logging is turned off before the window opens, so the engine starts with that choice.
    settings.setBoolean(settings::LogJobStarts, false);
    job(u"Daily"_s, 0, {{u"sProgram"_s, u"/bin/true"_s}});
    open();
    form->selectKey(u"Daily"_s);
    // The job is still selected in the window while the store and the queue no longer know it, so
    // runJobNow reaches the engine with a key it cannot run.
    store.eraseJob(u"Daily"_s); // gone behind the window's back: the engine refuses
    form->engine().queue().clear();
    form->runJobNow();
    EXPECT_TRUE(logText().contains(u" User failed to invoke job: Daily"_s));
}

TEST_F(MainFormTest, RunNowAsksTheEngineAndLogsTheStart)
{
    job(u"Daily"_s, 0, {{u"sProgram"_s, u"/bin/true"_s}});
    open();
    form->selectKey(u"Daily"_s);
    form->runJobNow();
    // Run now only sets the queue entry's runNow flag. The log line that follows ends in "ok.".
    EXPECT_TRUE(form->engine().queue()[form->engine().find(u"Daily"_s)].runNow);
    EXPECT_TRUE(logText().contains(u"User manually invoked job: Daily ok."_s));
}

// voltrane-reg or a merged job list file can store a job under a key whose letter case
// differs from its sJobName: the actions still reach its one queue entry.
TEST_F(MainFormTest, HoldRestartAndRunNowReachAJobWhoseKeyDiffersInCaseFromItsName)
{
    job(u"case test"_s, 0, {{u"sProgram"_s, u"/bin/true"_s}});
    // The section key stays "case test" while the job name becomes "Case Test". The engine's queue
    // entry is looked up by the name.
    store.writeString(u"case test"_s, u"sJobName"_s, u"Case Test"_s);
    open();
    const int entry = form->engine().find(u"Case Test"_s);
    ASSERT_GE(entry, 0);
    const int queued = form->engine().queue().count();
    form->selectKey(u"case test"_s);
    form->holdJob();
    EXPECT_TRUE(form->engine().queue()[entry].hold);
    form->restartJob();
    EXPECT_FALSE(form->engine().queue()[entry].hold);
    form->runJobNow();
    EXPECT_TRUE(form->engine().queue()[entry].runNow);
    // Hold, restart and run now must reuse the existing queue entry found by name, not add one
    // under the key.
    EXPECT_EQ(form->engine().queue().count(), queued); // no second entry
    EXPECT_TRUE(logText().contains(u"User manually invoked job: Case Test ok."_s));
}

TEST_F(MainFormTest, RemoveAsksNothingAndLogsOnlyWhenListChangesAreLogged)
{
    job(u"One"_s, 0);
    job(u"Two"_s, 0);
    open();
    ScriptedDialogs dialogs; // no dialog expected
    form->selectKey(u"One"_s);
    form->removeJob();
    EXPECT_FALSE(store.jobExists(u"One"_s));
    EXPECT_EQ(captions(), QStringList{u"Two"_s});
    EXPECT_FALSE(logText().contains(u"deleted"_s));

    // The setting is written to the store first. readSettings makes the running engine take it up,
    // so only the second removal is logged.
    settings.setBoolean(settings::LogJobListChanges, true);
    form->engine().readSettings();
    form->selectKey(u"Two"_s);
    form->removeJob();
    EXPECT_TRUE(logText().contains(u"Job: Two deleted."_s));
    EXPECT_EQ(form->jobList()->rowCount(), 0);
}

TEST_F(MainFormTest, ActionsWithoutASelectionDoNothingAndTheirButtonsAreDisabled)
{
    job(u"One"_s, 0);
    open();
    ScriptedDialogs dialogs;
    // Clearing the selection must disable Remove and Run Now at once. New does not need a
    // selection.
    form->listView()->selectionModel()->clear();
    EXPECT_FALSE(form->findChild<QPushButton *>(u"RemoveJobButton"_s)->isEnabled());
    EXPECT_FALSE(form->findChild<QPushButton *>(u"RunNowButton"_s)->isEnabled());
    EXPECT_TRUE(form->findChild<QPushButton *>(u"NewJobButton"_s)->isEnabled());
    // Each action is called with nothing selected, and none may change the store.
    form->removeJob();
    form->editJob();
    form->holdJob();
    form->restartJob();
    form->runJobNow();
    EXPECT_TRUE(store.jobExists(u"One"_s));
    EXPECT_FALSE(store.readBoolean(u"One"_s, u"bHold"_s));
    // Selecting a row enables the buttons again.
    form->selectKey(u"One"_s);
    EXPECT_TRUE(form->findChild<QPushButton *>(u"RemoveJobButton"_s)->isEnabled());
}

TEST_F(MainFormTest, SuspendAndRestartAllShowTheirStatus)
{
    open();
    form->suspendAll();
    EXPECT_TRUE(form->engine().isSuspended());
    // The status line uses the "User action:" prefix for both suspend and restart.
    EXPECT_EQ(form->statusText(), u"User action: All jobs suspended"_s);
    form->restartAll();
    EXPECT_FALSE(form->engine().isSuspended());
    EXPECT_EQ(form->statusText(), u"User action: All jobs restarted"_s);
}

// One rename case. refusal holds the expected warning text, and answer is used only when a
// question is asked. After the call both the key and the sJobName must equal expectedKey.
struct RenameCase
{
    const char *name;
    QString to;
    QString refusal; // empty: the question is asked
    Answer answer;
    QString expectedKey; // the key of the renamed job afterwards
};

class RenameTest : public MainFormTest, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(RenameTest, RenamesOnlyWhatIsSafe)
{
    const RenameCase &c = GetParam();
    settings.setBoolean(settings::LogJobListChanges, true);
    job(u"Backup"_s, 0);
    job(u"Report"_s, 0);
    open();
    form->selectKey(u"Backup"_s);
    {
        ScriptedDialogs dialogs;
        // A refusal expects a warning and nothing else. A new name that equals the old one exactly
        // expects no dialog at all. Any other name expects the rename question with the scripted
        // answer.
        if (!c.refusal.isEmpty())
            dialogs.expect(Kind::Warning, c.refusal);
        else if (c.to != u"Backup"_s)
            dialogs.expect(Kind::Question, T::renameQuestion(u"Backup"_s, c.to), c.answer);
        form->renameJob(u"Backup"_s, u"Backup"_s, c.to);
    }
    // Both the section key and its sJobName must carry the resulting name.
    EXPECT_TRUE(store.jobExists(c.expectedKey));
    EXPECT_EQ(store.readString(c.expectedKey, u"sJobName"_s), c.expectedKey);
    EXPECT_EQ(store.readString(u"Report"_s, u"sJobName"_s), u"Report"_s); // never merged
    // Whether refused or done, a rename never merges into or duplicates a job: two jobs remain.
    EXPECT_EQ(store.listJobs().size(), 2);
    EXPECT_GE(form->jobList()->rowOfKey(c.expectedKey), 0);
    EXPECT_EQ(form->jobList()->captionAt(form->jobList()->rowOfKey(c.expectedKey)), c.expectedKey);
    const bool renamed = c.expectedKey != u"Backup"_s || c.to == u"BACKUP"_s;
    // The rename line is expected only in the "Yes" and "CaseOnly" cases, where the job ends under
    // a new name.
    EXPECT_EQ(logText().contains(u"has been renamed to:"_s), renamed && c.to != u"Backup"_s);
    if (c.expectedKey != u"Backup"_s) {
        // After a real rename the engine finds the job under its new name.
        EXPECT_GE(form->engine().find(c.expectedKey), 0);
    }
    // The window keeps the renamed job as its current key.
    EXPECT_EQ(form->currentKey(), c.expectedKey);
}

INSTANTIATE_TEST_SUITE_P(Table, RenameTest,
    ::testing::Values(RenameCase{"AnotherJobInAnotherCase", u"report"_s, T::jobNameExists(), Answer::Yes, u"Backup"_s},
        RenameCase{"Empty", QString(), T::enterJobName(), Answer::Yes, u"Backup"_s},
        RenameCase{"Blanks", u"  "_s, T::enterJobName(), Answer::Yes, u"Backup"_s},
        RenameCase{"Backslash", u"a\\b"_s, T::jobNameHasBackslash(), Answer::Yes, u"Backup"_s},
        RenameCase{"No", u"Nightly"_s, QString(), Answer::No, u"Backup"_s},
        RenameCase{"Yes", u"Nightly"_s, QString(), Answer::Yes, u"Nightly"_s},
        RenameCase{"CaseOnly", u"BACKUP"_s, QString(), Answer::Yes, u"BACKUP"_s},
        RenameCase{"SameName", u"Backup"_s, QString(), Answer::Yes, u"Backup"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainFormTest, ARefreshDuringACaptionEditKeepsTheEditAndItsJob)
{
    job(u"Backup"_s, 0);
    job(u"Report"_s, 0);
    open();
    QTreeView *list = form->listView();
    // The selection is on Report while the caption of Backup, a different row, is edited.
    form->selectKey(u"Report"_s);
    const QModelIndex index = form->jobList()->index(form->jobList()->rowOfKey(u"Backup"_s), 0);
    list->edit(index);
    auto *editor = list->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(u"Nightly"_s);
    // The new key sorts first, so after the refresh the row index held by the editor points at
    // another job. The edit must still belong to Backup.
    job(u"Aardvark"_s, 0); // arrives first in store order: every row moves down
    form->refreshJobList();
    // The refresh must not close the open editor or reset its text.
    ASSERT_NE(list->findChild<QLineEdit *>(), nullptr);
    EXPECT_EQ(editor->text(), u"Nightly"_s);

    ScriptedDialogs dialogs;
    // The question must name Backup, the job whose caption was edited, even though its row has
    // moved.
    dialogs.expect(Kind::Question, T::renameQuestion(u"Backup"_s, u"Nightly"_s), Answer::Yes);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Two event-loop passes run the work queued by the Return key before the store is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.jobExists(u"Nightly"_s));
    EXPECT_FALSE(store.jobExists(u"Backup"_s));
    EXPECT_TRUE(store.jobExists(u"Aardvark"_s));
    EXPECT_EQ(form->jobList()->rowCount(), 3);
    // The selection is matched by key, not by row index, across the insertion and the rename.
    EXPECT_EQ(form->selectedKeys(), QStringList{u"Report"_s}); // the selection follows its key
}

// Editor factory that records each call and lets onEdit decide the result. Only types 0 and 2 are
// editable. onEdit must be set before any edit, since an empty std::function throws when called.
class FakeEditors : public JobEditorFactory
{
public:
    std::function<bool(const QString &, int)> onEdit;
    QList<std::pair<QString, int>> calls;
    bool canEdit(int jobType) const override { return jobType == 0 || jobType == 2; }
    bool edit(QWidget *, const QString &key, int jobType) override
    {
        calls.append({key, jobType});
        return onEdit(key, jobType);
    }
};

TEST_F(MainFormTest, CreateAndEditGoThroughTheFactoryAndLogTheChange)
{
    settings.setBoolean(settings::LogJobListChanges, true);
    job(u"Copy"_s, 4);
    open();
    FakeEditors editors;
    // A create passes an empty key, so the fake writes a "Fresh" job. An edit rewrites the job it
    // was given as type 0.
    editors.onEdit = [this](const QString &key, int) {
        job(key.isEmpty() ? u"Fresh"_s : key, 0);
        return true;
    };
    form->setEditorFactory(&editors);
    int choice = 1;
    // The chooser reads choice by reference, so later assignments change what the next createJob
    // gets.
    form->setJobTypeChooser([&choice](QWidget *) { return choice; });
    form->createJob();
    EXPECT_TRUE(logText().contains(u"Job: Fresh added to the scheduler."_s));
    EXPECT_GE(form->jobList()->rowOfKey(u"Fresh"_s), 0);

    form->selectKey(u"Copy"_s);
    form->editJob();
    EXPECT_TRUE(logText().contains(u"Job: Copy has been modified."_s));
    // The stored type-4 job is handed to the factory as type 2.
    EXPECT_EQ(editors.calls.last(), (std::pair<QString, int>(u"Copy"_s, 2))); // copy: the file editor

    // No editor for e-mail jobs yet: nothing opens, the status line says so.
    choice = 4;
    // Choice 4 opens no editor and shows editorMissing. The call count stays at the two calls made
    // before.
    form->createJob();
    EXPECT_EQ(editors.calls.size(), 2);
    EXPECT_EQ(form->statusText(), T::editorMissing());
    choice = 0;
    // A choice of 0 opens no editor either.
    form->createJob();
    EXPECT_EQ(editors.calls.size(), 2);
}

TEST_F(MainFormTest, TheConfigurationHookRebuildsColumnsAfterOkAndCancel)
{
    job(u"A"_s, 0);
    open();
    form->configure();
    // Without a dialog hook, configure only reports on the status line.
    EXPECT_EQ(form->statusText(), T::configurationMissing());
    const bool ok = true;
    int shown = 0;
    form->setConfigurationDialog([&](QWidget *parent) {
        // The dialog hook gets the main window as its parent.
        EXPECT_EQ(parent, form.get());
        ++shown;
        settings.setBoolean(settings::ListStatus, false);
        settings.setBoolean(settings::LogJobListChanges, true);
        return ok;
    });
    form->configure();
    EXPECT_EQ(shown, 1);
    // After OK the columns are rebuilt from the reread settings, so with Status off the second
    // header is Schedule.
    EXPECT_EQ(form->jobList()->headers().at(1), u"Schedule"_s);
    EXPECT_TRUE(form->engine().categories().jobListChanges); // the settings read again

    // Cancel: nothing read again, but the columns rebuilt (with the stored widths).
    form->setConfigurationDialog([&](QWidget *) {
        settings.setBoolean(settings::ListStatus, true);
        settings.setBoolean(settings::LogJobListChanges, false);
        settings.writeInteger(Settings::Section::Config, u"iTimedListCol1"_s, 99);
        return false;
    });
    // Cancel: ListStatus is back on in the store, but the settings are not read again, so Status
    // stays hidden. The rebuilt columns still take the newly stored width of 99.
    form->configure();
    EXPECT_EQ(form->jobList()->headers().at(1), u"Schedule"_s);
    EXPECT_EQ(form->listView()->header()->sectionSize(1), 99);
    // The row has no "waiting" Status cell at index 1, so the engine's cells also follow the last
    // settings it read.
    EXPECT_NE(row(0).at(1), u"waiting"_s); // the engine builds no Status cell either
    EXPECT_TRUE(form->engine().categories().jobListChanges);
}

// Without stored widths every column fits its header and cells and the last fills the
// view; stored widths are used as they are.
TEST_F(MainFormTest, TheJobListOpensReadableAndUsesStoredWidths)
{
    job(u"Nightly backup of the home folders"_s, 0,
        {{u"sProgram"_s, u"/usr/local/bin/backup-everything --verbose"_s}});
    // Only the third column has a stored width. Every other column is fitted when the window
    // opens.
    settings.writeInteger(Settings::Section::Config, u"iTimedListCol2"_s, 70);
    open();
    // The window is shown and events processed so the view has a real viewport and font before
    // widths are measured.
    form->show();
    QApplication::processEvents();
    QTreeView *list = form->listView();
    QHeaderView *header = list->header();
    const int last = form->jobList()->columnCount() - 1;
    for (int i = 0; i < last; ++i) {
        SCOPED_TRACE(i);
        // Column 2 must use the stored 70 as it is, even if that cuts its text.
        if (i == 2) {
            EXPECT_EQ(header->sectionSize(i), 70);
            continue;
        }
        const int cell = list->fontMetrics().horizontalAdvance(row(0).at(i));
        const int title = list->fontMetrics().horizontalAdvance(form->jobList()->headers().at(i));
        // A fitted column is wider than both its cell text and its title.
        EXPECT_GT(header->sectionSize(i), std::max(cell, title));
    }
    EXPECT_TRUE(header->stretchLastSection());
    // The stretched last column ends at the viewport's right edge, or at the header's full length
    // when that is wider.
    EXPECT_EQ(header->sectionPosition(last) + header->sectionSize(last),
        std::max(list->viewport()->width(), header->length()));
    // A fitted width is not stored: the column fits its cells again at the next start.
    header->resizeSection(1, 80); // dragged: stored
    form->closeWithoutQuestions();
    // Column 0 was only fitted, never dragged, so nothing is stored for it.
    EXPECT_FALSE(settings.contains(Settings::Section::Config, u"iTimedListCol0"_s));
    EXPECT_EQ(settings.timedListColumn(1), 80);
    EXPECT_EQ(settings.timedListColumn(2), 70);
}

TEST_F(MainFormTest, ACutCellShowsItsWholeTextAsATooltip)
{
    const QString program = u"/usr/local/bin/backup-everything --verbose"_s;
    job(u"Backup"_s, 0, {{u"sProgram"_s, program}});
    open();
    form->show();
    QApplication::processEvents();
    QTreeView *list = form->listView();
    const int column = form->jobList()->headers().indexOf(u"Program"_s);
    ASSERT_GE(column, 0);
    // 30 pixels is far too narrow for the program path, so its cell text is cut.
    list->header()->resizeSection(column, 30);
    const QRect cell = list->visualRect(form->jobList()->index(0, column));
    // Sends the help event the view would get from hovering at the cell's centre, with the
    // matching global position.
    QHelpEvent tip(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), program);
    // Hides the tooltip so it does not stay up for later tests.
    QToolTip::hideText();
}

// Widths the user dragged and the selection survive the configuration dialog, whether it
// is saved or cancelled, and a reload of the settings (SIGHUP).
TEST_F(MainFormTest, DraggedWidthsAndTheSelectionSurviveTheConfigurationAndAReload)
{
    job(u"A"_s, 0);
    job(u"B"_s, 0);
    open();
    form->show();
    QApplication::processEvents();
    QHeaderView *header = form->listView()->header();
    // Stands in for a user drag of the Name column to 222 pixels.
    header->resizeSection(0, 222);
    form->selectKey(u"B"_s);
    bool ok = false;
    form->setConfigurationDialog([&](QWidget *) { return ok; });
    // Round 0 cancels the dialog, round 1 saves it, and round 2 reloads the settings. Each round
    // must keep the width and the selection.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 2)
            form->reloadSettings();
        else {
            ok = round == 1;
            form->configure();
        }
        EXPECT_EQ(header->sectionSize(0), 222);
        EXPECT_EQ(form->selectedKeys(), QStringList{u"B"_s});
    }
}

// Without a desktop icon theme every toolbar button still shows the icon its name says.
TEST_F(MainFormTest, ToolbarIconsComeFromTheIconThemeByTheirNames)
{
    open();
    const QList<std::pair<const char *, QString>> tools{{"ExitButton", u"application-exit"_s},
        {"ConfigButton", u"preferences-system"_s}, {"SuspendButton", u"media-playback-pause"_s},
        {"RestartAllButton", u"media-playback-start"_s}, {"StartOfDayButton", u"view-refresh"_s},
        {"CopyButton", u"edit-copy"_s}, {"PrintButton", u"document-print"_s},
        {"AboutButton", u"help-about"_s}, {"HelpButton", u"help-contents"_s}};
    for (const auto &[object, icon] : tools) {
        SCOPED_TRACE(object);
        auto *button = form->findChild<QToolButton *>(QString::fromLatin1(object));
        ASSERT_NE(button, nullptr);
        // The icon is looked up by theme name, and the 16×16 pixmap must not be null even without
        // a desktop theme.
        EXPECT_EQ(button->icon().name(), icon);
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull());
    }
}

// Each Alt+letter of the main window does one thing: no button shares a menu's letter.
TEST_F(MainFormTest, NoMnemonicOfTheMainWindowClashes)
{
    open();
    QStringList texts;
    // Gathers the texts that can carry an Alt letter: menu titles, tab titles and push button
    // captions.
    for (QAction *menu : form->menuBar()->actions())
        texts << menu->text();
    auto *pages = form->findChild<QTabWidget *>(u"PageControl1"_s);
    for (int i = 0; i < pages->count(); ++i)
        texts << pages->tabText(i);
    for (QPushButton *button : form->findChildren<QPushButton *>())
        texts << button->text();
    QHash<QChar, QString> owner;
    for (const QString &text : std::as_const(texts)) {
        // "&&" is a literal ampersand. Replacing it with two characters keeps the length, so the
        // index of the first real marker still points into the original text.
        const qsizetype at = QString(text).replace(u"&&"_s, u"__"_s).indexOf(u'&');
        // Skips texts with no marker or with a marker as the last character.
        if (at < 0 || at + 1 >= text.size())
            continue;
        // The letter is lowercased so that "&E" and "&e" count as the same Alt+E.
        const QChar letter = text.at(at + 1).toLower();
        EXPECT_FALSE(owner.contains(letter))
            << "Alt+" << QString(letter).toStdString() << ": " << owner.value(letter).toStdString()
            << " and " << text.toStdString();
        owner.insert(letter, text);
    }
    // Confirms that the scan found something: the Edit menu owns the letter e.
    EXPECT_EQ(owner.value(u'e'), u"&Edit"_s);
}

class RefusingGuard : public PasswordGuard
{
public:
    // Records each action the window asked about, in order, and refuses all of them.
    QList<Action> asked;
    bool allow(QWidget *, Action action, const QString &) override
    {
        asked.append(action);
        return false;
    }
};

TEST_F(MainFormTest, ADoubleClickOnASelectedRowOpensTheEditorAndNoRenameField)
{
    job(u"One"_s, 0);
    open();
    FakeEditors editors;
    // The editor stays open past the double-click interval, as a user's would.
    editors.onEdit = [](const QString &, int) {
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        return false;
    };
    form->setEditorFactory(&editors);
    form->selectKey(u"One"_s);
    QTreeView *list = form->listView();
    const QPoint at = list->visualRect(form->jobList()->index(0, 0)).center();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The row is already selected, so a single click, after waiting out the double-click interval,
    // opens the caption editor.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::doubleClickInterval() + 200); // a click, not a double-click
    QWidget *rename = list->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(rename, nullptr); // a click on the selected caption renames
    // Escape cancels the rename, so the next clicks start with no editor open.
    QTest::keyClick(rename, Qt::Key_Escape);
    QApplication::processEvents();
    // A user's double-click: press and release, then the second press that makes it double.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(editors.calls.size(), 1);
    // The double-click must open the job editor exactly once and leave no rename field behind.
    EXPECT_EQ(list->viewport()->findChild<QLineEdit *>(), nullptr);
    // F2 still renames.
    QTest::qWait(QApplication::doubleClickInterval() * 2 + 100);
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_NE(list->viewport()->findChild<QLineEdit *>(), nullptr);
}

TEST_F(MainFormTest, AppendingALongLogLineKeepsTheLogScrolledWhereTheUserLeftIt)
{
    open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QPlainTextEdit *view = form->logView();
    QScrollBar *sideways = view->horizontalScrollBar();
    // Lines come while the Scheduler page shows; the Log page then opens at their dates.
    form->showOnPage(false);
    form->logLineAdded(u"12/13/2026 05:00:00 "_s + QString(400, u'x'), LogLevel::Info);
    form->logLineAdded(u"12/13/2026 05:00:01 "_s + QString(300, u'z'), LogLevel::Info);
    form->showOnPage(true);
    // Lets the view lay out the new lines, so the scroll bar range is known.
    QTest::qWait(50);
    ASSERT_GT(sideways->maximum(), 0);
    // On opening, the log is scrolled fully left, where the dates are.
    EXPECT_EQ(sideways->value(), 0);
    // Appending while it shows keeps the position too, also one the user chose.
    form->logLineAdded(u"12/13/2026 05:00:02 "_s + QString(500, u'y'), LogLevel::Info);
    QTest::qWait(50);
    EXPECT_EQ(sideways->value(), 0);
    // Stands in for a user scrolling sideways to 40. Neither an append nor switching pages away
    // and back may move that position.
    sideways->setValue(40);
    form->logLineAdded(u"12/13/2026 05:00:03 "_s + QString(500, u'w'), LogLevel::Info);
    form->showOnPage(false);
    form->showOnPage(true);
    QTest::qWait(50);
    EXPECT_EQ(sideways->value(), 40);
}

TEST_F(MainFormTest, ARefusedPasswordStopsTheActionButNotTheEndOfTheSession)
{
    job(u"Secure"_s, 0);
    open();
    RefusingGuard guard;
    form->setPasswordGuard(&guard);
    FakeEditors editors;
    editors.onEdit = [](const QString &, int) { return true; };
    form->setEditorFactory(&editors);
    form->selectKey(u"Secure"_s);
    // With the refusing guard, removing and editing the job both stop: the store keeps the job and
    // the editor factory is never called.
    form->removeJob();
    form->editJob();
    EXPECT_TRUE(store.jobExists(u"Secure"_s));
    EXPECT_TRUE(editors.calls.isEmpty());
    // A refused close returns false and leaves the window open.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(guard.asked, (QList<PasswordGuard::Action>{PasswordGuard::Action::RemoveSecureJob,
        PasswordGuard::Action::EditSecureJob, PasswordGuard::Action::Close}));
    // closeWithoutQuestions skips the guard and still stores the window position.
    form->closeWithoutQuestions();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(settings.contains(Settings::Section::Config, u"iPosition Width"_s));
}

TEST_F(MainFormTest, LoadingAJobListFileAsksTheGuardBeforeItReplacesASecureJob)
{
    job(u"SecureJob"_s, 0, {{u"sProgram"_s, u"/bin/true"_s}});
    // Marks the job as secure, so that replacing it requires the guard's permission.
    ASSERT_TRUE(store.writeBoolean(u"SecureJob"_s, u"bSecureJob"_s, true));
    const QString file = profile.path(u"other.sav"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file holds the same job with another program. Its save date and time are what the
    // replace question quotes.
    out.write("[SaveFileInfo]\nsFileType=Halvorn Job List Save File\nsSaveDate=2026-01-02\n"
              "sSaveTime=08:00:00\n[SecureJob]\nsJobName=SecureJob\nsProgram=/bin/false\n");
    out.close();
    open();
    RefusingGuard guard;
    form->setPasswordGuard(&guard);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::OpenFile, u"Read Job list from file"_s, file)
            .expect(Kind::Question,
                u"Do you want to replace the entire Job List with this file dated: 2026-01-02 08:00:00?"_s,
                Answer::Yes);
        form->loadJobList();
    }
    // The guard is asked once, to edit the secure job. After the refusal the job keeps its old
    // program.
    EXPECT_EQ(guard.asked, QList<PasswordGuard::Action>{PasswordGuard::Action::EditSecureJob});
    EXPECT_EQ(store.readString(u"SecureJob"_s, u"sProgram"_s), u"/bin/true"_s);
}

TEST_F(MainFormTest, WhileAModalDialogIsOpenShowAndCloseRaiseIt)
{
    open();
    RefusingGuard guard;
    form->setPasswordGuard(&guard);
    QDialog dialog(form.get());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // With an application-modal dialog open, a close is refused and the window stays open.
    EXPECT_FALSE(form->close());
    form->showFromTray();
    // Showing the window from the tray and closing it while the dialog is open never reach the
    // password guard.
    EXPECT_TRUE(guard.asked.isEmpty()); // nothing asked over the open dialog
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
}

TEST_F(MainFormTest, CopyLeavesCtrlCToAnEditedCaption)
{
    job(u"Backup"_s, 0);
    open();
    int copies = 0;
    // Counts only the Copy outputs the print handler receives.
    form->setPrintHandler([&copies](MainForm::Output output, bool) { copies += output == MainForm::Output::Copy; });
    form->copyToClipboard();
    EXPECT_EQ(copies, 1);
    form->activateWindow();
    form->listView()->edit(form->jobList()->index(0, 0));
    auto *editor = form->listView()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->selectAll();
    // Ctrl+C typed in the caption editor must reach the line edit. The window's copy command must
    // not run, so the count stays at 1.
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 1);
}

TEST_F(MainFormTest, SaveAndLoadTheJobListThroughTheDialogs)
{
    job(u"Backup"_s, 0, {{u"sProgram"_s, u"/usr/bin/rsync"_s}});
    open();
    const QString file = profile.path(u"jobs.sav"_s);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::SaveFile, u"Save Job list to File"_s, file)
            .expect(Kind::Question, u"No jobs selected, save the whole job list?"_s, Answer::Yes);
        // With nothing selected, saving asks whether to write the whole list.
        form->saveJobList();
    }
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QString date;
    QString time;
    // Reads the save date and time back from the file. mid(10) skips the ten characters of
    // "sSaveDate=" or "sSaveTime=". The load question quotes these values.
    for (const QString &line : QString::fromUtf8(saved.readAll()).split(u'\n')) {
        if (line.startsWith(u"sSaveDate="_s))
            date = line.mid(10).trimmed();
        if (line.startsWith(u"sSaveTime="_s))
            time = line.mid(10).trimmed();
    }
    form->selectKey(u"Backup"_s);
    // The job is removed so that only loading the file can bring it back.
    form->removeJob();
    EXPECT_EQ(form->jobList()->rowCount(), 0);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::OpenFile, u"Read Job list from file"_s, file)
            .expect(Kind::Question, u"Do you want to replace the entire Job List with this file dated: "_s
                    + date + u' ' + time + u'?', Answer::Yes);
        form->loadJobList();
        // Enter on the whole-list question must not delete every job.
        EXPECT_EQ(dialogs.seen().last().buttons, Dialogs::Buttons::YesNoDefaultNo);
    }
    EXPECT_EQ(captions(), QStringList{u"Backup"_s});
    // Cell 3 is Program under the default columns, so the loaded job kept its program.
    EXPECT_EQ(row(0).at(3), u"/usr/bin/rsync"_s);
}

TEST_F(MainFormTest, AnEngineMessageDoesNotWaitForItsClick)
{
    open();
    QtDialogs real;
    // Real message boxes are used instead of scripted ones, so the test can see whether
    // showMessage waits for a click.
    Dialogs::Override useReal(real);
    form->showMessage(u"s: /a t: /b"_s);
    QApplication::processEvents();
    // Returned at once: the box is still on the screen, with the same text.
    bool shown = false;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Finds the visible box with the message text among the top-level widgets and closes it,
        // so no box is left for later tests.
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && box->text() == u"s: /a t: /b"_s) {
            shown = true;
            box->close();
        }
    }
    EXPECT_TRUE(shown);
}

// A copy of many files is one window listing each copy, not one box per file.
TEST_F(MainFormTest, TheMessagesOfOneRunShareOneWindow)
{
    open();
    ScriptedDialogs dialogs;
    // The three messages below are sent without the event loop running in between. They are
    // expected as one Information box, with one line per message, in the order sent.
    dialogs.expect(Kind::Information, u"s: /a t: /t/a\ns: /b t: /t/b\ns: /c t: /t/c"_s);
    for (const char *file : {"a", "b", "c"})
        form->showMessage(u"s: /"_s + QLatin1String(file) + u" t: /t/"_s + QLatin1String(file));
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.allConsumed());
    // Once the event loop has shown the first box, a later message starts a box of its own.
    dialogs.expect(Kind::Information, u"s: /d t: /t/d"_s); // the next run, its own window
    form->showMessage(u"s: /d t: /t/d"_s);
    QApplication::processEvents();
}

TEST_F(MainFormTest, ANewVersionRunsTheWizardHookAfterTheFirstActivation)
{
    // An installed version older than the current one makes start() arrange the first-activation
    // hook.
    settings.setText(settings::InstalledVersion, u"1.20"_s);
    int runs = 0;
    form = std::make_unique<MainForm>(MainForm::Services{store, settings, log, clock, launcher,
        [](const QString &) { return std::optional<qint64>(); }});
    // The hook is set before start() so that it is in place when the window first becomes active.
    form->setFirstActivationHook([&runs] { ++runs; });
    form->start({u"voltrane"_s});
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    QDeadlineTimer deadline(10000);
    // Polls for up to ten seconds, because the hook runs some time after activation.
    while (runs == 0 && !deadline.hasExpired())
        QTest::qWait(50);
    EXPECT_EQ(runs, 1);
    // A second activation must not run the hook again.
    form->activateWindow();
    QTest::qWait(50);
    EXPECT_EQ(runs, 1); // once only
}

class FakeTray : public TrayHooks
{
public:
    // Switches for whether a tray icon and a mini window exist, and whether the mini window is
    // visible. calls logs the add and remove requests.
    bool tray = true;
    bool mini = true;
    bool miniShown = false;
    QString jobCount;
    QStringList calls;
    void addTrayIcon() override { calls.append(u"add"_s); }
    void removeTrayIcon() override { calls.append(u"remove"_s); }
    bool hasTrayIcon() const override { return tray; }
    bool hasMiniWindow() const override { return mini; }
    bool isMiniWindowVisible() const override { return miniShown; }
    void showMiniWindow() override { miniShown = true; }
    void setMiniJobCount(const QString &text) override { jobCount = text; }
};

TEST_F(MainFormTest, MinimiseHidesOnlyWhenSomethingCanBringTheWindowBack)
{
    job(u"A"_s, 0);
    FakeTray tray;
    tray.tray = false;
    tray.mini = false;
    form = std::make_unique<MainForm>(MainForm::Services{store, settings, log, clock, launcher,
        [](const QString &) { return std::optional<qint64>(); }});
    form->setTrayHooks(&tray);
    form->start({u"voltrane"_s});
    // The window asks to add a tray icon at start even when hasTrayIcon reports none.
    EXPECT_EQ(tray.calls, QStringList{u"add"_s});
    form->setWindowState(Qt::WindowMinimized);
    QTest::qWait(20);
    // With neither a tray icon nor a mini window, minimising keeps an ordinary minimised window
    // visible.
    EXPECT_TRUE(form->isVisible()); // nothing to come back through: an ordinary minimised window

    tray.tray = true;
    form->showNormal();
    form->setWindowState(Qt::WindowMinimized);
    QTest::qWait(20);
    // With a tray icon, minimising hides the window and leaves the mini window closed.
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(tray.miniShown);

    // With minimise-to-tray turned off and a mini window available, minimising shows the mini
    // window instead.
    settings.setBoolean(settings::MinimizeToSysTray, false);
    tray.mini = true;
    // A new window is built so it starts with the changed setting and switches. calls is cleared
    // so only this window's requests are checked.
    form = nullptr;
    tray.calls.clear();
    form = std::make_unique<MainForm>(MainForm::Services{store, settings, log, clock, launcher,
        [](const QString &) { return std::optional<qint64>(); }});
    form->setTrayHooks(&tray);
    form->start({u"voltrane"_s});
    form->setWindowState(Qt::WindowMinimized);
    QTest::qWait(20);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(tray.miniShown);
    // The single job runs at 23:59 today, which gives the count "1 job today".
    EXPECT_EQ(tray.jobCount, u"1 job today"_s);
    form->closeWithoutQuestions();
    // Closing removes the tray icon that start added.
    EXPECT_EQ(tray.calls, (QStringList{u"add"_s, u"remove"_s}));
}

TEST_F(MainFormTest, ControlsCarryTheCatalogueTextsUnderTheirNames)
{
    job(u"A"_s, 0);
    open();
    EXPECT_EQ(form->windowTitle(), u"Halvorn 95/NT"_s);
    const std::pair<const char *, T::Side> sides[] = {{"NewJobButton", T::Side::Create},
        {"RemoveJobButton", T::Side::Remove}, {"EditJobButton", T::Side::Edit},
        {"HoldButton", T::Side::Hold}, {"RestartButton", T::Side::Restart}, {"RunNowButton", T::Side::RunNow}};
    for (const auto &[name, side] : sides) {
        auto *button = form->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // Each side button's caption, tooltip and What's This text come from the catalogue entries
        // for its side.
        EXPECT_EQ(button->text(), T::sideCaption(side));
        EXPECT_EQ(button->toolTip(), T::sideHint(side));
        EXPECT_EQ(button->whatsThis(), T::helpText(T::sideHelpNumber(side)));
    }
    EXPECT_EQ(T::sideCaption(T::Side::RunNow), u"Run job &now!"_s);
    EXPECT_EQ(form->listView()->objectName(), u"ListView1"_s);
    EXPECT_EQ(form->listView()->toolTip(), u"Click on the Column Headers to sort ascending or descending"_s);
    auto *pages = form->findChild<QTabWidget *>(u"PageControl1"_s);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(0), u"&Scheduler"_s);
    EXPECT_EQ(pages->tabText(1), u"&Log"_s);
    QStringList menus;
    for (QAction *a : form->menuBar()->actions())
        menus.append(a->text());
    EXPECT_EQ(menus, (QStringList{u"&File"_s, u"&Edit"_s, u"&Jobs"_s, u"&Window"_s}));
    QStringList popup;
    for (QAction *a : form->popupMenu()->actions())
        popup.append(a->text());
    // The tray popup has Open, a separator with empty text, and Exit.
    EXPECT_EQ(popup, (QStringList{u"&Open"_s, QString(), u"&Exit"_s}));
    // The Delete key removes nothing.
    form->selectKey(u"A"_s);
    // The Delete key on the selected row must not remove the job. Removal goes only through the
    // Remove action.
    QTest::keyClick(form->listView(), Qt::Key_Delete);
    EXPECT_TRUE(store.jobExists(u"A"_s));
}

TEST(WhatsThis, TextsByHelpNumberAndTheApology)
{
    EXPECT_EQ(T::helpText(0), u"Press this button to 1. Save all Scheduler changes, 2. Exit the Halvorn program."_s);
    EXPECT_EQ(T::helpText(16), u"Click on column headers to sort the data by the selected column in either ascending or descending order"_s);
    EXPECT_TRUE(T::helpText(17).startsWith(u"Click here to see every recorded run"_s)); // History
    // Help number 18 gives the apology text instead of a help entry.
    EXPECT_EQ(T::helpText(18), T::helpApology());
    EXPECT_TRUE(T::helpApology().startsWith(u"We are sorry, the detailed information"_s));
    for (const QString &entry : T::helpEntries())
        EXPECT_EQ(entry.at(4), u' ');
}

TEST(WhatsThis, PlacedBelowThePointAndKeptOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    // The popup is centred on the point horizontally and placed 20 pixels below it: 300 − 100/2 =
    // 250 and 100 + 20 = 120.
    EXPECT_EQ(WhatsThisPopup::placement(QSize(100, 40), QPoint(300, 100), screen), QRect(250, 120, 100, 40));
    // Near the left edge the popup is pushed right until it starts 4 pixels inside the screen.
    EXPECT_EQ(WhatsThisPopup::placement(QSize(100, 40), QPoint(10, 100), screen).left(), 4);
    // Near the right edge it is pushed left until its right pixel is 795, 4 pixels inside the
    // screen's last pixel, 799.
    EXPECT_EQ(WhatsThisPopup::placement(QSize(100, 40), QPoint(790, 100), screen).right(), 795);
    // Near the bottom it is kept at least 4 pixels above the screen's bottom edge.
    EXPECT_LE(WhatsThisPopup::placement(QSize(100, 40), QPoint(300, 590), screen).bottom(), 595);
}

// Shows the cursor it met while sending, then fails as a refusing server would.
struct CursorWatchingSender : MailSender
{
    bool busyMeanwhile = false;
    bool sendJobMail(const SmtpProfile &, const QString &, const QStringList &, const QStringList &,
        const QStringList &) override
    {
        // Records whether a busy override cursor was set while the send was in progress.
        busyMeanwhile = QApplication::overrideCursor()
            && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        throw EMailError(u"550 refused"_s);
    }
};

TEST_F(MainFormTest, AnEmailJobShowsABusyCursorThatAFailureTakesBack)
{
    // Type 6 with a recipient and on-demand timing, so the clock never starts it on its own.
    job(u"Mail"_s, 6, {{u"sEmailRecip0"_s, u"ops@example.org"_s}, {u"iCustomTimeType"_s, u"-1"_s}});
    open();
    CursorWatchingSender sender;
    form->engine().mail().setSender(&sender);
    // The thrown mail error surfaces as a false result, not as an exception.
    EXPECT_TRUE(form->engine().mail().SendEmailJob(Job(u"Mail"_s)) == false);
    EXPECT_TRUE(sender.busyMeanwhile);
    // After the failure, no override cursor may be left set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The sender lives on the stack of this test. Clearing it keeps the engine from holding a
    // pointer to it after the test returns.
    form->engine().mail().setSender(nullptr);
}

} // namespace
