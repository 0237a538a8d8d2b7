// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "editortest.h"

#include "ui/editors/editortext.h"
#include "ui/editors/emailfilesform.h"
#include "ui/editors/emailjob.h"
#include "ui/editors/filejob.h"
#include "ui/editors/processform.h"
#include "ui/editors/systemjob.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using Kind = Dialogs::Kind;
using Answer = Dialogs::Answer;

namespace {

// Each helper queues the answer a dialog will get before clicking the button that raises it, so
// the fake dialogs hand it back at once.
class ActivityJobTest : public EditorTest
{
protected:
    // An empty job name opens a new job; a name opens that stored job for editing.
    template<class T>
    std::unique_ptr<T> openEditor(const QString &job = QString())
    {
        auto e = std::make_unique<T>(context, job);
        e->show();
        return e;
    }
    void addSources(QWidget *editor, const QStringList &files)
    {
        // The file dialog answers with exactly these paths, in this order.
        dialogs.expect(Kind::OpenFiles, u"Source files"_s, files);
        click(editor, "ButtonAddSource");
    }
    void addRecipient(QWidget *editor, const QString &address)
    {
        // The address is the prompt's answer, and Add puts it in the list.
        dialogs.expect(Kind::Prompt, EditorText::promptCaption(), address);
        click(editor, "ButtonAdd");
    }
};

TEST_F(ActivityJobTest, AFileJobWritesTheSharedValuesAroundItsOwn)
{
    auto e = openEditor<FileJob>();
    click(e.get(), "RadioCopy");
    addSources(e.get(), { u"/data/a.txt"_s, u"/data/b.txt"_s });
    child<QLineEdit>(e.get(), "EditTarget")->setText(u"/backup/"_s);
    // A name of blanks is no name; blanks around one are not kept.
    child<QLineEdit>(e.get(), "EditJobName")->setText(u"   "_s);
    // Expected before the save; with the warning shown, nothing is written.
    dialogs.expect(Kind::Warning, EditorText::jobNameMissing());
    click(e.get(), "ButtonSave");
    EXPECT_TRUE(store.listJobs().isEmpty());
    // The blanks around the name are dropped, so it is stored as "Copy".
    child<QLineEdit>(e.get(), "EditJobName")->setText(u" Copy  "_s);
    click(e.get(), "ButtonSave");
    ASSERT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(store.listJobs(), QStringList{ u"Copy"_s });
    EXPECT_EQ(store.readString(u"Copy"_s, u"sJobName"_s), u"Copy"_s);
    // Every name in written order: the values all jobs share come first and last, the file job's
    // own sit between, and each source gets one numbered name.
    EXPECT_EQ(storedNames(u"Copy"_s),
        (QStringList{ u"sJobName"_s, u"iJobType"_s, u"bHold"_s, u"bSecureJob"_s, u"iHour"_s, u"iMin"_s,
            u"iSec"_s, u"iFrequency"_s, u"sFreq0"_s, u"iCustomTimeType"_s, u"iCustomTimeHourMin"_s,
            u"bCatchUp"_s, u"iCatchUpHours"_s,
            u"bSysDeleteFile"_s, u"bSysCreateFile"_s, u"bSysCopyFile"_s, u"bSysRenameFile"_s,
            u"sSysSourceFileName0"_s, u"sSysSourceFileName1"_s, u"sSysTargetFileName"_s,
            u"iPostSuccessCode"_s, u"iPostFailCode"_s }));
    // Job type 4; of the four activity switches only copy is on.
    EXPECT_EQ(storedWith(u"Copy"_s, { u"iJobType"_s, u"bSys"_s }),
        (QStringList{ u"iJobType=4"_s, u"bSysDeleteFile=0"_s, u"bSysCreateFile=0"_s, u"bSysCopyFile=1"_s,
            u"bSysRenameFile=0"_s }));
}

TEST_F(ActivityJobTest, FileJobChecksAndTargets)
{
    // The folder exists but has no trailing slash, and saving adds one (case 4).
    const QString folder = profile.root(); // exists, named without "/"
    // Cases in order: no activity; copy with no source; two sources into a folder; two into a file
    // name; an existing folder without slash; no target; delete, which needs no target; then two
    // renames. The last two show the target is checked before the rename count: a file-like target
    // draws targetMustBeFolder, not oneRename.
    const struct
    {
        const char *activity;
        QStringList sources;
        QString target;
        QString message;    // empty: saved
        const char *focus;  // the control that gets the focus after the message
        QString stored;     // the stored target when saved
    } cases[] = {
        { nullptr, { u"/a"_s }, QString(), EditorText::noFileActivity(), "RadioDelete", {} },
        { "RadioCopy", {}, u"/t/"_s, EditorText::noSources(), "ListSources", {} },
        { "RadioCopy", { u"/a"_s, u"/b"_s }, u"/backup/"_s, QString(), nullptr, u"/backup/"_s },
        { "RadioCopy", { u"/a"_s, u"/b"_s }, u"/backup/file.txt"_s, EditorText::targetMustBeFolder(), "EditTarget", {} },
        { "RadioCopy", { u"/a"_s }, folder, QString(), nullptr, folder + u'/' },
        { "RadioCopy", { u"/a"_s }, QString(), EditorText::noTarget(), "EditTarget", {} },
        { "RadioDelete", { u"/a"_s }, QString(), QString(), nullptr, QString() },
        { "RadioRename", { u"/a"_s, u"/b"_s }, u"/backup/"_s, EditorText::oneRename(), "ListSources", {} },
        { "RadioRename", { u"/a"_s, u"/b"_s }, u"/backup/x"_s, EditorText::targetMustBeFolder(), "EditTarget", {} },
    };
    // Each case gets its own job name, F0, F1 and so on, so a saved case cannot make a later one's
    // jobExists check pass.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        const QString job = u"F"_s + QString::number(n++);
        auto e = openEditor<FileJob>();
        child<QLineEdit>(e.get(), "EditJobName")->setText(job);
        // The first case clicks no activity, and the warning then puts the focus on RadioDelete.
        if (c.activity)
            click(e.get(), c.activity);
        if (!c.sources.isEmpty())
            addSources(e.get(), c.sources);
        child<QLineEdit>(e.get(), "EditTarget")->setText(c.target);
        e->activateWindow();
        if (!c.message.isEmpty())
            dialogs.expect(Kind::Warning, c.message);
        click(e.get(), "ButtonSave");
        if (c.message.isEmpty()) {
            EXPECT_EQ(e->result(), QDialog::Accepted);
            // Read with a default of "absent", so the delete case shows an empty target is written
            // rather than left out.
            EXPECT_EQ(store.readString(job, u"sSysTargetFileName"_s, u"absent"_s), c.stored);
        } else {
            // A refused save leaves the editor open and writes nothing under the job's name.
            EXPECT_TRUE(e->isVisible());
            EXPECT_FALSE(store.jobExists(job));
            EXPECT_EQ(e->focusWidget(), child<QWidget>(e.get(), c.focus));
        }
    }
}

TEST_F(ActivityJobTest, EmailJobChecksMoveTheFocusAndTheJobIsWrittenInOrder)
{
    auto e = openEditor<EmailJob>();
    child<QLineEdit>(e.get(), "EditJobName")->setText(u"Mail"_s);
    // Each step fixes the last complaint and draws the next: no method; then no recipient once
    // MAPI is picked; then no subject once an address is added.
    const struct
    {
        std::function<void()> change;
        QString message;
        const char *focus;
    } steps[] = {
        { [] {}, EditorText::noEmailMethod(), "RadioSmtp" },
        { [&] { click(e.get(), "RadioMapi"); }, EditorText::noEmailRecipient(), "ListRecipients" },
        { [&] { addRecipient(e.get(), u"ops@example.org"_s); }, EditorText::noSubject(), "EditSubject" },
    };
    for (const auto &s : steps) {
        s.change();
        dialogs.expect(Kind::Warning, s.message);
        click(e.get(), "ButtonSave");
        EXPECT_EQ(e->focusWidget(), child<QWidget>(e.get(), s.focus));
    }
    // With a subject in place, every check passes.
    child<QLineEdit>(e.get(), "EditSubject")->setText(u"Nightly report"_s);
    click(e.get(), "ButtonSave");
    ASSERT_EQ(e->result(), QDialog::Accepted);
    // The prefixes pick out the values in stored order. bEmailSMTP is 0 since MAPI was picked, and
    // the subject comes before the recipient.
    EXPECT_EQ(storedWith(u"Mail"_s, { u"bEmail"_s, u"sEmail"_s, u"iPost"_s }),
        (QStringList{ u"bEmailSMTP=0"_s, u"sEmailSubject=Nightly report"_s, u"sEmailRecip0=ops@example.org"_s,
            u"iPostSuccessCode=0"_s, u"iPostFailCode=0"_s })); // no text: no sEmailText
}

TEST_F(ActivityJobTest, ThreeHundredAttachmentsKeep256WithOneMessage)
{
    QStringList files;
    // Three hundred names, /f0 to /f299.
    for (int i = 0; i < 300; ++i)
        files.append(u"/f"_s + QString::number(i));
    auto e = openEditor<EmailJob>();
    // The steps run on the attach form once it shows: 300 files picked, then OK draws one warning.
    whenShown<EmailFilesForm>([&](EmailFilesForm *f) {
        dialogs.expect(Kind::OpenFiles, u"Files to attach"_s, files);
        click(f, "ButtonBrowse");
        dialogs.expect(Kind::Warning, EditorText::tooManyAttachments());
        click(f, "ButtonOk");
    });
    click(e.get(), "ButtonAttach");
    // The label counts 256, not 300.
    EXPECT_EQ(child<QLabel>(e.get(), "LabelFiles")->text(), EditorText::attachmentCount(256));
    child<QLineEdit>(e.get(), "EditJobName")->setText(u"Files"_s);
    click(e.get(), "RadioSmtp");
    addRecipient(e.get(), u"a@example.org"_s);
    child<QLineEdit>(e.get(), "EditSubject")->setText(u"s"_s);
    child<QPlainTextEdit>(e.get(), "EditText")->setPlainText(u"line 1\nline 2"_s);
    click(e.get(), "ButtonSave");
    const QStringList stored = storedWith(u"Files"_s, { u"sEmailFile"_s });
    // Stored as sEmailFile0 to sEmailFile255, the last being /f255: the first 256 in picked order
    // are kept.
    ASSERT_EQ(stored.size(), 256);
    EXPECT_EQ(stored.last(), u"sEmailFile255=/f255"_s);
    // The line break in the text is kept as typed.
    EXPECT_EQ(store.readString(u"Files"_s, u"sEmailText"_s), u"line 1\nline 2"_s);
}

TEST_F(ActivityJobTest, SystemJobWritesTheKillTypeAndProcessNameLast)
{
    // The last argument supplies the rows the process form lists: two here, rsync and sshd.
    auto e = std::make_unique<SystemJob>(context, QString(), nullptr, [] {
        return QList<ProcessForm::Row>{ { u"rsync"_s, u"/usr/bin/rsync"_s }, { u"sshd"_s, u"/usr/sbin/sshd"_s } };
    });
    e->show();
    child<QLineEdit>(e.get(), "EditJobName")->setText(u"Stop"_s);
    // With no system activity picked, the warning moves the focus to the first radio.
    dialogs.expect(Kind::Warning, EditorText::noSystemActivity());
    click(e.get(), "ButtonSave");
    EXPECT_EQ(e->focusWidget(), child<QWidget>(e.get(), "RadioShutdown1"));

    // A name already typed survives a cancelled browse.
    child<QLineEdit>(e.get(), "EditProcessName")->setText(u"keep"_s);
    whenShown<ProcessForm>([](ProcessForm *f) {
        EXPECT_FALSE(child<QWidget>(f, "ButtonSelect")->isEnabled());
        // Accepting with no row selected does not close the form; only Cancel does.
        f->accept(); // no row: nothing taken
        EXPECT_TRUE(f->isVisible());
        click(f, "ButtonCancel");
    });
    click(e.get(), "ButtonBrowseProcesses");
    EXPECT_EQ(child<QLineEdit>(e.get(), "EditProcessName")->text(), u"keep"_s);
    whenShown<ProcessForm>([](ProcessForm *f) {
        auto *list = child<QTreeWidget>(f, "ListProcesses");
        // Row 1 is sshd. Selecting it fills in the name and checks RadioShutdown6.
        list->setCurrentItem(list->topLevelItem(1));
        click(f, "ButtonSelect");
    });
    click(e.get(), "ButtonBrowseProcesses");
    EXPECT_EQ(child<QLineEdit>(e.get(), "EditProcessName")->text(), u"sshd"_s);
    EXPECT_TRUE(child<QAbstractButton>(e.get(), "RadioShutdown6")->isChecked());
    // Turns the kill type on, stored as 1.
    click(e.get(), "CheckKillType");
    click(e.get(), "ButtonSave");
    ASSERT_EQ(e->result(), QDialog::Accepted);
    const QStringList names = storedNames(u"Stop"_s);
    ASSERT_GE(names.size(), 4);
    // The shutdown values, then the post codes, then the two process values at the very end.
    EXPECT_EQ(names.mid(names.size() - 6), (QStringList{ u"iShutdownType"_s, u"bForceClose"_s,
        u"iPostSuccessCode"_s, u"iPostFailCode"_s, u"sProcessKillType"_s, u"sProcessName"_s }));
    EXPECT_EQ(storedWith(u"Stop"_s, { u"iShutdownType"_s, u"bForceClose"_s, u"sProcess"_s }),
        (QStringList{ u"iShutdownType=6"_s, u"bForceClose=1"_s, u"sProcessKillType=1"_s, u"sProcessName=sshd"_s }));
}

TEST_F(ActivityJobTest, ATerminateJobWithoutAProcessNameIsAcceptedAndAnEditKeepsTheName)
{
    auto e = openEditor<SystemJob>();
    child<QLineEdit>(e.get(), "EditJobName")->setText(u"Term"_s);
    // Terminate with no process name still saves.
    click(e.get(), "RadioShutdown6");
    click(e.get(), "ButtonSave");
    EXPECT_EQ(e->result(), QDialog::Accepted);
    auto again = openEditor<SystemJob>(u"Term"_s);
    // Reopened on the stored job, the name cannot be changed and the stored kind is checked.
    // Saving again is accepted unchanged.
    EXPECT_FALSE(child<QWidget>(again.get(), "EditJobName")->isEnabled());
    EXPECT_TRUE(child<QAbstractButton>(again.get(), "RadioShutdown6")->isChecked());
    click(again.get(), "ButtonSave");
    EXPECT_EQ(again->result(), QDialog::Accepted);
}

TEST_F(ActivityJobTest, EscAsksBeforeDroppingChangesAndAFailedWriteKeepsTheOldJob)
{
    auto e = openEditor<EmailJob>();
    // A backslash makes the name invalid.
    child<QLineEdit>(e.get(), "EditJobName")->setText(u"a\\b"_s);
    // Esc asks whether to save. Yes tries the save, the backslash check fails, and the editor
    // stays open; closing with No then drops the changes.
    dialogs.expect(Kind::Question, EditorText::saveChanges(), Answer::Yes)
        .expect(Kind::Warning, EditorText::jobNameBackslash());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(e.get(), &esc);
    EXPECT_TRUE(e->isVisible());
    dialogs.expect(Kind::Question, EditorText::saveChanges(), Answer::No);
    e->close();
    EXPECT_FALSE(e->isVisible());

    // An existing job written directly, its numbers stored as strings.
    store.writeString(u"Old"_s, u"sJobName"_s, u"Old"_s);
    store.writeString(u"Old"_s, u"iJobType"_s, u"1"_s);
    store.writeString(u"Old"_s, u"iShutdownType"_s, u"4"_s);
    store.writeString(u"Old"_s, u"iFrequency"_s, u"1"_s);
    // A snapshot of every stored value, compared after the failed write.
    const QList<Registry::Value> before = stored(u"Old"_s);
    auto s = openEditor<SystemJob>(u"Old"_s);
    click(s.get(), "RadioShutdown2");
    // From here every write fails: the save shows an error, the editor stays open and the old
    // values stay as they were.
    refuseWrites();
    dialogs.expect(Kind::Error, EditorText::saveFailed());
    click(s.get(), "ButtonSave");
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(stored(u"Old"_s), before);
}

TEST_F(ActivityJobTest, AFileJobMadeInTheEditorRunsInTheEngine)
{
    // A real file under the profile, for the engine to copy.
    const QString source = profile.path(u"report.txt"_s);
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("numbers\n");
    f.close();
    const QString target = profile.path(u"archive"_s);
    QDir().mkpath(target);

    // The clock stands at 09:00, an hour before the job's 10:00 start.
    clock.set(QDateTime(QDate(2026, 12, 10), QTime(9, 0, 0)));
    auto e = openEditor<FileJob>();
    child<QLineEdit>(e.get(), "EditJobName")->setText(u"Archive"_s);
    click(e.get(), "RadioCopy");
    addSources(e.get(), { source });
    child<QLineEdit>(e.get(), "EditTarget")->setText(target);
    click(e.get(), "RadioEveryDay");
    child<QSpinBox>(e.get(), "EditHour")->setValue(10);
    child<QSpinBox>(e.get(), "EditMin")->setValue(0);
    click(e.get(), "ButtonSave");
    ASSERT_EQ(e->result(), QDialog::Accepted);

    // Runs the scheduler on the same profile and clock, ticking 8 times from half a second before
    // the due time.
    SchedulerRun run(profile, clock);
    run.tickFrom(QDateTime(QDate(2026, 12, 10), QTime(9, 59, 59, 500)), 8);
    // A copy into a folder keeps the file's own name.
    EXPECT_TRUE(QFile::exists(target + u"/report.txt"_s));
}

// A file that does not exist yet and a pattern are typed, not picked: no file dialog.
TEST_F(ActivityJobTest, ACreateJobTakesATypedNewFileAndACopyJobAPattern)
{
    // A path under the profile that does not exist yet.
    const QString fresh = profile.path(u"new.txt"_s);
    clock.set(QDateTime(QDate(2026, 12, 10), QTime(9, 0, 0)));
    auto e = openEditor<FileJob>();
    child<QLineEdit>(e.get(), "EditJobName")->setText(u"Fresh"_s);
    click(e.get(), "RadioCreate");
    // The leading blanks are trimmed, so the path is stored exactly, and the field is emptied once
    // the path is added.
    child<QLineEdit>(e.get(), "EditSource")->setText(u"  "_s + fresh);
    click(e.get(), "ButtonAddSource");
    EXPECT_TRUE(child<QLineEdit>(e.get(), "EditSource")->text().isEmpty());
    click(e.get(), "RadioEveryDay");
    child<QSpinBox>(e.get(), "EditHour")->setValue(10);
    child<QSpinBox>(e.get(), "EditMin")->setValue(0);
    click(e.get(), "ButtonSave");
    ASSERT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(store.readString(u"Fresh"_s, u"sSysSourceFileName0"_s), fresh);

    SchedulerRun run(profile, clock);
    run.tickFrom(QDateTime(QDate(2026, 12, 10), QTime(9, 59, 59, 500)), 8);
    // Running the job creates the file.
    EXPECT_TRUE(QFile::exists(fresh));

    auto copy = openEditor<FileJob>();
    child<QLineEdit>(copy.get(), "EditJobName")->setText(u"Logs"_s);
    click(copy.get(), "RadioCopy");
    // A wildcard pattern is stored as typed.
    child<QLineEdit>(copy.get(), "EditSource")->setText(u"/var/log/*.log"_s);
    click(copy.get(), "ButtonAddSource");
    child<QLineEdit>(copy.get(), "EditTarget")->setText(u"/backup/"_s);
    click(copy.get(), "ButtonSave");
    ASSERT_EQ(copy->result(), QDialog::Accepted);
    EXPECT_EQ(store.readString(u"Logs"_s, u"sSysSourceFileName0"_s), u"/var/log/*.log"_s);
}

} // namespace

// A job's own switch for desktop notices: shown as stored, written only when off, in every
// editor (the program editor shares the helper).
TEST_F(ActivityJobTest, DesktopNotificationsAreSilencedPerJobAndKeptOnEdit)
{
    // A stored terminate job with its desktop notices switched off.
    store.writeString(u"Quiet"_s, u"sJobName"_s, u"Quiet"_s);
    store.writeInteger(u"Quiet"_s, u"iJobType"_s, 1);
    store.writeInteger(u"Quiet"_s, u"iFrequency"_s, 1);
    store.writeInteger(u"Quiet"_s, u"iShutdownType"_s, 6);
    store.writeString(u"Quiet"_s, u"sProcessName"_s, u"backup"_s);
    store.writeBoolean(u"Quiet"_s, u"bDesktopNotify"_s, false);
    {
        auto e = openEditor<SystemJob>(u"Quiet"_s);
        // Shown as stored: unchecked.
        EXPECT_FALSE(child<QCheckBox>(e.get(), "CheckDesktopNotify")->isChecked());
        click(e.get(), "ButtonSave");
        ASSERT_EQ(e->result(), QDialog::Accepted);
    }
    // An edit that leaves it off writes bDesktopNotify=0 again.
    EXPECT_EQ(storedWith(u"Quiet"_s, {u"bDesktop"_s}), QStringList{u"bDesktopNotify=0"_s});
    {
        auto e = openEditor<SystemJob>(u"Quiet"_s);
        child<QCheckBox>(e.get(), "CheckDesktopNotify")->setChecked(true);
        click(e.get(), "ButtonSave");
        ASSERT_EQ(e->result(), QDialog::Accepted);
    }
    // Switched on, the value is not written at all, so a read with a default of true gives true.
    EXPECT_TRUE(storedWith(u"Quiet"_s, {u"bDesktop"_s}).isEmpty());
    EXPECT_TRUE(store.readBoolean(u"Quiet"_s, u"bDesktopNotify"_s, true));
}
