// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "editortest.h"

#include "ui/editors/customtimeform.h"
#include "ui/editors/editortext.h"
#include "ui/editors/filterdlg.h"
#include "ui/editors/jobrecord.h"
#include "ui/editors/schedulepanel.h"
#include "platform/datetimetext.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

using namespace Qt::StringLiterals;
using Kind = Dialogs::Kind;
using Answer = Dialogs::Answer;

namespace {

// Helpers on the editor fixture that act on a SingleJob editor only through its named child
// widgets, the way a user would, so each test reads as a sequence of user actions.
class SingleJobTest : public EditorTest
{
public:
    // Passing an empty QString clears a field; the checks test uses this to leave the program
    // missing.
    void fill(SingleJob *editor, const QString &name, const QString &program)
    {
        child<QLineEdit>(editor, "EditJobName")->setText(name);
        child<QLineEdit>(editor, "EditProgram")->setText(program);
    }
    // The handler has to be registered before ButtonAddDate is clicked, because that click is what
    // opens the FilterDlg; the handler sets the date and accepts, so the date goes in as if the
    // user had picked it.
    void addDate(SingleJob *editor, QDate date)
    {
        whenShown<FilterDlg>([date](FilterDlg *d) {
            d->setDate(date);
            d->accept();
        });
        click(editor, "ButtonAddDate");
    }
    // Writes each pair as a string value under the job, in list order. This sets up a job as if it
    // had been saved earlier, including values the editor itself does not write, such as
    // sLastStartDate.
    void storeJob(const QString &job, std::initializer_list<std::pair<QString, QString>> values)
    {
        for (const auto &[name, data] : values)
            store.writeString(job, name, data);
    }
};

// Comparing the whole list checks the names, their order and that nothing else is stored. For
// example, there is no sFreq value, although a new job is proposed with one date.
TEST_F(SingleJobTest, ANewJobWritesEveryValueInItsOrderAndLeavesTheOptionalOnesOut)
{
    auto editor = open();
    fill(editor.get(), u"Backup"_s, u"/usr/bin/rsync"_s);
    child<QLineEdit>(editor.get(), "EditCommandLine")->setText(u"-a /home/ /backup/"_s);
    // With every day chosen, iFrequency is 1 and no sFreq values belong to the schedule.
    click(editor.get(), "RadioEveryDay");
    // The hold box starts unticked, so one click stores bHold=1.
    click(editor.get(), "CheckHold");
    click(editor.get(), "ButtonSave");

    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // iHour 14 and iMin 6 come from the proposal for a new job: the fixture's clock reads
    // 14:05:09, so the next minute is 14:06 with seconds at 0.
    const QList<Registry::Value> expected{ { u"sJobName"_s, u"Backup"_s }, { u"iJobType"_s, u"0"_s },
        { u"bHold"_s, u"1"_s }, { u"iHour"_s, u"14"_s }, { u"iMin"_s, u"6"_s }, { u"iSec"_s, u"0"_s },
        { u"iFrequency"_s, u"1"_s }, { u"sProgram"_s, u"/usr/bin/rsync"_s },
        { u"sCommand Line"_s, u"-a /home/ /backup/"_s }, { u"bCheckPreStart"_s, u"0"_s },
        { u"bCheckStartDir"_s, u"0"_s }, { u"bCheckDiskFree"_s, u"0"_s }, { u"iDiskFreeMb"_s, u"0"_s },
        { u"sDiskFreeDrive"_s, u"c"_s }, { u"sStartDir"_s, u""_s }, { u"bDeleteJob"_s, u"0"_s },
        { u"bSecureJob"_s, u"0"_s }, { u"bNotifyCode"_s, u"0"_s }, { u"iNotifyType"_s, u"-1"_s },
        { u"iNotifyStart"_s, u"-1"_s }, { u"iNotifyEnd"_s, u"-1"_s }, { u"iCustomTimeType"_s, u"0"_s },
        { u"iCustomTimeHourMin"_s, u"0"_s }, { u"bCatchUp"_s, u"0"_s }, { u"iCatchUpHours"_s, u"24"_s },
        { u"iTerminationType"_s, u"0"_s },
        { u"bErrLevSuccess"_s, u"1"_s }, { u"bUseErrLevel"_s, u"1"_s }, { u"iErrLevEqual"_s, u"0"_s },
        { u"iErrLevValue"_s, u"0"_s }, { u"bUseFileExist"_s, u"0"_s }, { u"iPostSuccessCode"_s, u"0"_s },
        { u"iPostFailCode"_s, u"0"_s }, { u"bSuccessAnd1"_s, u"1"_s }, { u"bSuccessAnd2"_s, u"1"_s },
        { u"bUseIniKey"_s, u"0"_s }, { u"sKeyName"_s, u""_s }, { u"sSectionName"_s, u""_s },
        { u"sKeyValue"_s, u""_s }, { u"sIniFileName"_s, u""_s }, { u"bIniFileEqual"_s, u"1"_s },
        { u"iWinAppearance"_s, u"0"_s }, { u"iWinPriority"_s, u"0"_s } };
    EXPECT_EQ(stored(u"Backup"_s), expected);
}

TEST_F(SingleJobTest, EachScheduleKindStoresOnlyItsOwnData)
{
    // Name prefixes for storedWith. "sFreq" also matches "sFrequency Data", so one list covers the
    // weekday string as well as the numbered dates.
    const QStringList schedule{ u"iFrequency"_s, u"sFreq"_s };
    const struct
    {
        // The object name of the schedule kind's radio button.
        const char *radio;
        // Extra actions that give the kind its data; null for the kinds that need none.
        std::function<void(SingleJobTest *, SingleJob *)> setUp;
        QStringList expected;
    } cases[] = {
        { "RadioEveryDay", nullptr, { u"iFrequency=1"_s } },
        { "RadioOddDays", nullptr, { u"iFrequency=2"_s } },
        { "RadioEvenDays", nullptr, { u"iFrequency=3"_s } },
        { "RadioTheseDays", [](SingleJobTest *, SingleJob *e) { click(e, "CheckSat"); },
            { u"iFrequency=4"_s, u"sFrequency Data=0000001"_s } },
        { "RadioTheseDates",
            [](SingleJobTest *t, SingleJob *e) { t->addDate(e, QDate(2027, 1, 5)); },
            { u"iFrequency=5"_s, u"sFreq0=2026/12/10"_s, u"sFreq1=2027/01/05"_s } },
        { "RadioDaysOfMonth",
            [](SingleJobTest *, SingleJob *e) {
                // The duplicate 3 is dropped. Sorting as text puts "15" before "3" because '1'
                // sorts before '3', which gives sFreq0=15 and sFreq1=3.
                for (int day : { 3, 15, 3 }) {
                    child<QSpinBox>(e, "EditMonthDay")->setValue(day);
                    click(e, "ButtonAddMonthDay");
                }
            },
            { u"iFrequency=6"_s, u"sFreq0=15"_s, u"sFreq1=3"_s } }, // sorted as text, no repeats
    };
    // Gives each case its own job name (Job0, Job1, …). Reusing one name for a second new job
    // would fail the duplicate-name check.
    int n = 0;
    for (const auto &c : cases) {
        // Failures carry the radio's name, so a failing case can be told apart inside the loop.
        SCOPED_TRACE(c.radio);
        const QString job = u"Job"_s + QString::number(n++);
        auto editor = open();
        fill(editor.get(), job, u"/bin/true"_s);
        // The schedule kind is chosen first; setUp then fills in the data that kind needs. For the
        // dates case, the proposed date 2026/12/10 is already in the list, so the added date
        // becomes sFreq1.
        click(editor.get(), c.radio);
        if (c.setUp)
            c.setUp(this, editor.get());
        click(editor.get(), "ButtonSave");
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        // Only the schedule values are compared, so the rest of what the job stores does not
        // matter here.
        EXPECT_EQ(storedWith(job, schedule), c.expected);
    }
}

TEST_F(SingleJobTest, ASaveErasesWhatAnEarlierStateLeft)
{
    // Five dates, a last start and a termination duration are stored, none of which the editor
    // should keep once the dates are cut to two.
    storeJob(u"Old"_s, { { u"sJobName"_s, u"Old"_s }, { u"sProgram"_s, u"/bin/true"_s },
        { u"iFrequency"_s, u"5"_s }, { u"sFreq0"_s, u"2026/12/10"_s }, { u"sFreq1"_s, u"2026/12/11"_s },
        { u"sFreq2"_s, u"2026/12/12"_s }, { u"sFreq3"_s, u"2026/12/13"_s }, { u"sFreq4"_s, u"2026/12/14"_s },
        { u"sLastStartDate"_s, u"2026-12-01"_s }, { u"iTerminationDur"_s, u"9"_s } });
    auto editor = open(u"Old"_s);
    // For an existing job the name field is disabled, because the name is the key the job is
    // stored under.
    EXPECT_FALSE(child<QLineEdit>(editor.get(), "EditJobName")->isEnabled());
    auto *dates = child<QListWidget>(editor.get(), "ListDates");
    ASSERT_EQ(dates->count(), 5);
    // The delete button needs a selected row, and none is selected right after loading.
    EXPECT_FALSE(child<QWidget>(editor.get(), "ButtonDeleteDate")->isEnabled()) << "nothing selected";
    // Rows hold the 10th to the 14th. Deleting row 2 takes the 12th, then the 13th, then the 14th,
    // which leaves the 10th and the 11th.
    for (int i = 0; i < 3; ++i) {
        dates->setCurrentRow(2);
        click(editor.get(), "ButtonDeleteDate");
    }
    click(editor.get(), "ButtonSave");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // The stored sFreq2 to sFreq4 are gone, no sLast value is left, and iTerminationDur is
    // replaced by the iTerminationType the editor writes.
    EXPECT_EQ(storedWith(u"Old"_s, { u"sFreq"_s, u"sLast"_s, u"iTermination"_s }),
        (QStringList{ u"sFreq0=2026/12/10"_s, u"sFreq1=2026/12/11"_s, u"iTerminationType=0"_s }));
}

TEST_F(SingleJobTest, TheChecksRunInOrderAndOnlyAPassingJobIsWritten)
{
    // An existing job whose name the fourth step collides with. "TAKEN" is rejected against
    // "Taken", so the name check ignores case.
    store.writeString(u"Taken"_s, u"sJobName"_s, u"Taken"_s);
    auto editor = open();
    SingleJob *e = editor.get();
    // Each change clears only the check that failed before it, so the next warning shows which
    // check comes next. Every step expects a warning and no write.
    const struct
    {
        std::function<void()> change;
        QString message;
    } steps[] = {
        { [] {}, EditorText::jobNameMissing() },
        { [&] { fill(e, u"   "_s, QString()); }, EditorText::jobNameMissing() },
        { [&] { fill(e, u"a\\b"_s, QString()); }, EditorText::jobNameBackslash() },
        { [&] { fill(e, u"TAKEN"_s, QString()); }, EditorText::jobNameTaken() },
        { [&] { fill(e, u"Fresh"_s, QString()); }, EditorText::programMissing() },
        { [&] {
             // The blanks around the name pass the checks. Ticking no weekday makes this kind
             // fail.
             fill(e, u"  Fresh "_s, u"/bin/true"_s);
             click(e, "RadioTheseDays");
         },
            EditorText::noWeekday() },
        { [&] {
             // A new job's date list holds only the proposed date, so deleting row 0 leaves it
             // empty.
             click(e, "RadioTheseDates");
             child<QListWidget>(e, "ListDates")->setCurrentRow(0);
             click(e, "ButtonDeleteDate");
         },
            EditorText::noDates() },
        { [&] { click(e, "RadioDaysOfMonth"); }, EditorText::noMonthDays() },
        { [&] {
             click(e, "RadioEveryDay");
             // Deleting the job after its run is refused with an empty date list here, and again
             // after two dates are added in the next step.
             click(e, "CheckDeleteJob");
         },
            EditorText::deleteNeedsOneDate() },
        { [&] {
             addDate(e, QDate(2026, 12, 24));
             addDate(e, QDate(2026, 12, 31));
         },
            EditorText::deleteNeedsOneDate() },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.message.toStdString());
        step.change();
        // The expected warning is queued before the click, because the save shows it during the
        // click.
        dialogs.expect(Kind::Warning, step.message);
        click(e, "ButtonSave");
        EXPECT_TRUE(e->isVisible());
        // Confirms that the queued warning was actually shown.
        EXPECT_TRUE(dialogs.allConsumed());
        EXPECT_TRUE(store.listJobs() == QStringList{ u"Taken"_s });
    }
    // Removes the 24th, the first row, and leaves only the 31st, so the delete-job check passes.
    auto *dates = child<QListWidget>(e, "ListDates");
    dates->setCurrentRow(0);
    click(e, "ButtonDeleteDate");
    click(e, "ButtonSave");
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(storedWith(u"Fresh"_s, { u"sFreq"_s, u"bDeleteJob"_s }),
        (QStringList{ u"sFreq0=2026/12/31"_s, u"bDeleteJob=1"_s }));
    // Stored without the blanks typed around the name.
    EXPECT_EQ(store.listJobs(), (QStringList{ u"Fresh"_s, u"Taken"_s }));
    // The name is stored trimmed as well as used trimmed as the key.
    EXPECT_EQ(store.readString(u"Fresh"_s, u"sJobName"_s), u"Fresh"_s);
}

TEST_F(SingleJobTest, AnEditedJobKeepsItsNameWithoutTheDuplicateCheck)
{
    store.writeString(u"Mine"_s, u"sJobName"_s, u"Mine"_s);
    store.writeString(u"Mine"_s, u"sProgram"_s, u"/bin/true"_s);
    store.writeString(u"Mine"_s, u"iFrequency"_s, u"1"_s);
    auto editor = open(u"Mine"_s);
    // Saving under its own name does not trip the duplicate check, although "Mine" is already
    // stored.
    click(editor.get(), "ButtonSave");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(store.readString(u"Mine"_s, u"sJobName"_s), u"Mine"_s);
}

TEST_F(SingleJobTest, AnOnDemandJobSavesWithoutADayRule)
{
    auto editor = open();
    fill(editor.get(), u"Demand"_s, u"/bin/true"_s);
    // On its own this would fail with the no-weekday warning, as in the checks test.
    click(editor.get(), "RadioTheseDays"); // no day ticked
    // Registered before ButtonCustomTime is clicked, since that click opens the form.
    whenShown<CustomTimeForm>([](CustomTimeForm *f) {
        click(f, "RadioDemand");
        click(f, "ButtonSave");
    });
    click(editor.get(), "ButtonCustomTime");
    // On demand turns off the day rules, so the unticked weekdays no longer block the save.
    EXPECT_FALSE(child<QWidget>(editor.get(), "GroupSchedule")->isEnabled());
    EXPECT_EQ(child<QLabel>(editor.get(), "LabelCustomTime")->text(), EditorText::onDemandPanel());
    click(editor.get(), "ButtonSave");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // -1 is the custom time type stored for on-demand, the same value the panel is given at the
    // end of the next-starts test.
    EXPECT_EQ(store.readInteger(u"Demand"_s, u"iCustomTimeType"_s), -1);
}

TEST_F(SingleJobTest, AFailedWriteRollsBackAndKeepsTheEditorOpen)
{
    storeJob(u"Nightly"_s, { { u"sJobName"_s, u"Nightly"_s }, { u"sProgram"_s, u"/bin/old"_s },
        { u"iFrequency"_s, u"1"_s }, { u"sLastEndDate"_s, u"2026-12-09"_s } });
    // Snapshot of every stored value, taken before the editor opens, to compare against after the
    // failed save.
    const QList<Registry::Value> before = stored(u"Nightly"_s);
    auto editor = open(u"Nightly"_s);
    child<QLineEdit>(editor.get(), "EditProgram")->setText(u"/bin/new"_s);
    // Because this value is written last, every other value is written before the failure. The
    // comparison below then shows that all of them, sProgram included, are put back and that
    // sLastEndDate is kept.
    refuseWrites(u"iWinPriority"_s); // the very last value of the job
    dialogs.expect(Kind::Error, EditorText::saveFailed());
    click(editor.get(), "ButtonSave");
    EXPECT_TRUE(editor->isVisible());
    // The result is not Accepted, because the save did not complete.
    EXPECT_NE(editor->result(), QDialog::Accepted);
    EXPECT_EQ(stored(u"Nightly"_s), before);
}

TEST_F(SingleJobTest, EscAndTheCloseBoxAskWhenSomethingChanged)
{
    // Sends the key straight to the editor, so no focus or window activation is needed.
    const auto esc = [](QWidget *w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    { // unchanged: closes at once
        // Nothing has been edited, so no question is queued, and any dialog shown would be
        // unexpected.
        auto editor = open();
        esc(editor.get());
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(editor->result(), QDialog::Rejected);
    }
    { // No: closes, nothing stored
        auto editor = open();
        fill(editor.get(), u"Esc"_s, u"/bin/true"_s);
        dialogs.expect(Kind::Question, EditorText::saveChanges(), Answer::No);
        esc(editor.get());
        EXPECT_FALSE(editor->isVisible());
        EXPECT_TRUE(store.listJobs().isEmpty());
    }
    { // Cancel stays; Yes on a failing check stays; Yes on a good job saves with OK
        auto editor = open();
        fill(editor.get(), u"Closed"_s, QString());
        dialogs.expect(Kind::Question, EditorText::saveChanges(), Answer::Cancel);
        editor->close();
        EXPECT_TRUE(editor->isVisible());
        // The two dialogs are queued in the order they must appear: the question, then the warning
        // from the failing program check.
        dialogs.expect(Kind::Question, EditorText::saveChanges(), Answer::Yes)
            .expect(Kind::Warning, EditorText::programMissing());
        editor->close();
        EXPECT_TRUE(editor->isVisible());
        child<QLineEdit>(editor.get(), "EditProgram")->setText(u"/bin/true"_s);
        dialogs.expect(Kind::Question, EditorText::saveChanges(), Answer::Yes);
        editor->close();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        EXPECT_TRUE(store.jobExists(u"Closed"_s));
    }
    { // the Cancel button asks nothing
        auto editor = open();
        fill(editor.get(), u"Dropped"_s, u"/bin/true"_s);
        // Even with edits, the Cancel button closes at once and writes nothing.
        click(editor.get(), "ButtonCancel");
        EXPECT_FALSE(editor->isVisible());
        EXPECT_FALSE(store.jobExists(u"Dropped"_s));
    }
}

TEST_F(SingleJobTest, ANewJobIsProposedForTheNextMinuteNeverAPastOne)
{
    // Each case gives the time the clock reads on 2026-12-10 and the start the editor must
    // propose.
    const struct
    {
        QTime now;
        int hour, minute;
        QString date;
    } cases[] = {
        { QTime(14, 5, 9), 14, 6, u"2026/12/10"_s },
        { QTime(10, 59, 30), 11, 0, u"2026/12/10"_s },
        { QTime(23, 59, 30), 0, 0, u"2026/12/11"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        // Set before open, because the editor reads the clock when it opens.
        clock.set(QDateTime(QDate(2026, 12, 10), c.now));
        auto editor = open();
        EXPECT_EQ(child<QSpinBox>(editor.get(), "EditHour")->value(), c.hour);
        EXPECT_EQ(child<QSpinBox>(editor.get(), "EditMin")->value(), c.minute);
        EXPECT_EQ(child<QSpinBox>(editor.get(), "EditSec")->value(), 0);
        EXPECT_TRUE(child<QAbstractButton>(editor.get(), "RadioTheseDates")->isChecked());
        auto *dates = child<QListWidget>(editor.get(), "ListDates");
        ASSERT_EQ(dates->count(), 1);
        EXPECT_EQ(dates->item(0)->text(), c.date);
        EXPECT_TRUE(child<QLineEdit>(editor.get(), "EditJobName")->isEnabled());
    }
}

// The line under the schedule follows the values as they are edited, before any save.
TEST_F(SingleJobTest, TheNextLineShowsTheNextThreeStartsOfTheValuesBeingEdited)
{
    auto editor = open(); // 2026-12-10 14:05:09, proposed for 14:06 today
    auto *next = child<QLabel>(editor.get(), "NextStarts");
    // Builds the expected text with the same date and time formatting functions the label is
    // compared through.
    const auto at = [](int day, int h, int m, int s = 0) -> QString {
        return DateTimeText::date(QDate(2026, 12, day)) + u' ' + DateTimeText::longTime(QTime(h, m, s));
    };
    // Only the proposed date is in the list, so there is one start.
    EXPECT_EQ(next->text(), EditorText::nextStarts({at(10, 14, 6)}));
    click(editor.get(), "RadioEveryDay");
    EXPECT_EQ(next->text(), EditorText::nextStarts({at(10, 14, 6), at(11, 14, 6), at(12, 14, 6)}));
    child<QSpinBox>(editor.get(), "EditHour")->setValue(9);
    child<QSpinBox>(editor.get(), "EditSec")->setValue(30);
    // 9:06:30 has already passed on the 10th (now 14:05:09), so the first start is on the 11th.
    EXPECT_EQ(next->text(), EditorText::nextStarts({at(11, 9, 6, 30), at(12, 9, 6, 30), at(13, 9, 6, 30)}));
    click(editor.get(), "RadioTheseDays"); // no day chosen: never due
    EXPECT_EQ(next->text(), EditorText::nextNone());
    click(editor.get(), "CheckSat");
    // 12 December 2026 is a Saturday, so the next three Saturdays are the 12th, 19th and 26th.
    EXPECT_EQ(next->text(), EditorText::nextStarts({at(12, 9, 6, 30), at(19, 9, 6, 30), at(26, 9, 6, 30)}));
    auto *panel = child<SchedulePanel>(editor.get(), "SchedulePanel");
    // With these custom time values the starts fall 20 minutes apart from the start of the 12th:
    // 0:20, 0:40, 1:00.
    panel->setCustomTime({3, 20, {}});
    EXPECT_EQ(next->text(), EditorText::nextStarts({at(12, 0, 20), at(12, 0, 40), at(12, 1, 0)}));
    panel->setCustomTime({-1, 0, {}});
    EXPECT_EQ(next->text(), EditorText::nextOnDemand());
}

} // namespace
