// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/historyfile.h"
#include "history/historytext.h"
#include "platform/registryname.h"
#include "store/setting.h"
#include "support/files.h"
#include "support/schedulerfixture.h"
#include "support/ui/scripteddialogs.h"
#include "ui/historyform.h"
#include "ui/historyformtext.h"
#include "ui/historymodel.h"
#include "ui/joblistmodel.h"
#include "ui/mainform.h"
#include "ui/mainformtext.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace T = HistoryFormText;
using Kind = Dialogs::Kind;

namespace {

// The fixture's clock time. Every run is placed a number of seconds before it.
const QDateTime noon(QDate(2026, 12, 10), QTime(12, 0));

class HistoryFormTest : public SchedulerFixture
{
protected:
    HistoryFormTest() : SchedulerFixture(noon) {}

    // The history database inside the test profile. The output folder and the per-run output files
    // are derived from it.
    QString path = profile.path(u"state/halvorn/history.db"_s);
    // Kept open for writing for the whole test, so tests can add and complete runs while a form
    // reads the same file.
    std::unique_ptr<HistoryFile> file;

    void SetUp() override
    {
        SchedulerFixture::SetUp();
        // The output folder is created before add, which writes output files into it.
        file = std::make_unique<HistoryFile>(path, HistoryFile::Access::Write);
        QDir().mkpath(HistoryFile::outputFolder(path));
        add(1, u"Backup"_s, -3600, RunResult::Succeeded, {}, 0, "copied 3 files\n");
        // The explicit length of 38 keeps the bytes after the embedded NUL; built from the bare
        // char pointer, the array would stop at the NUL.
        add(2, u"Backup"_s, -60, RunResult::Failed, u"exit code: 1"_s, 1,
            QByteArray("rsync: \xff\xfe not UTF-8\0 and a NUL\nfailed\n", 38));
        // This run has no output, so no output file is written for it.
        add(3, u"Report"_s, -30, RunResult::Terminated, u"ran too long"_s, std::nullopt, {}, 9);
    }

    // The end is 75 seconds after the start, shown as 0:01:15, except for a running run, whose end
    // stays invalid.
    void add(qint64 id, const QString &job, int secs, RunResult result, const QString &detail,
        std::optional<int> code, const QByteArray &output, std::optional<int> signal = std::nullopt)
    {
        RunRecord r;
        r.id = id;
        r.jobKey = job;
        r.jobName = job + u" job"_s;
        r.start = noon.addSecs(secs);
        r.end = result == RunResult::Running ? QDateTime() : r.start.addSecs(75);
        r.result = result;
        r.detail = detail;
        r.exitCode = code;
        r.signal = signal;
        r.outputBytes = output.size();
        // The main window's registry: its window shows that registry's runs only.
        ASSERT_TRUE(file->insert(r, RegistryName::canonicalPath(store.registryPath())));
        // A run with no output has no file, which the form shows as no output.
        if (!output.isEmpty())
            writeFile(HistoryFile::outputFile(path, id), output);
    }

    // The two jobs of the runs, with the history above, for a main window.
    MainForm::Services mainWindowServices()
    {
        // Points the main window at this fixture's history file.
        settings.setText(settings::HistoryFile, path);
        settings.setText(settings::InstalledVersion, MainFormText::version());
        for (const QString &name : {u"Backup"_s, u"Report"_s}) {
            // The display names match the jobName of the runs ("Backup job"), which the window
            // caption and the list compare against.
            store.writeString(name, u"sJobName"_s, name + u" job"_s);
            store.writeInteger(name, u"iJobType"_s, 1);
        }
        // The last service returns the same fixed value, 1 << 40, for any string it is given.
        return {store, settings, log, clock, launcher,
            [](const QString &) { return std::optional<qint64>(qint64(1) << 40); }};
    }

    // The display text of every column of one row, for whole-row comparisons.
    static QStringList cells(const HistoryModel &model, int row)
    {
        QStringList texts;
        for (int c = 0; c < model.columnCount(); ++c)
            texts << model.index(row, c).data().toString();
        return texts;
    }
};

TEST_F(HistoryFormTest, AJobsRunsNewestFirstAndEveryJobsWithAJobColumn)
{
    HistoryForm form(path);
    // The key is given in lower case and still finds both Backup runs.
    form.showJob(u"backup"_s, u"Backup job"_s);
    const HistoryModel &model = *form.model();
    EXPECT_EQ(form.windowTitle(), T::captionFor(u"Backup job"_s));
    ASSERT_EQ(model.rowCount(), 2);
    // For one job the job column is left out, so the first header is the second caption. The
    // every-jobs view below has all 6 columns.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), T::columnCaptions()[1]);
    const QStringList newest = cells(model, 0);
    // mid(2) skips the start and duration cells. The duration is checked on the next line.
    EXPECT_EQ(newest.mid(2), (QStringList{u"schedule"_s, u"failed: exit code: 1"_s, u"1"_s}));
    EXPECT_EQ(newest[1], u"0:01:15");
    // The newest run is selected, its output shown with replacement characters.
    EXPECT_EQ(form.runList()->currentIndex().row(), 0);
    const QString shown = form.outputView()->toPlainText();
    // Each invalid byte and the NUL show as U+FFFD, while the text after the NUL is still shown.
    EXPECT_TRUE(shown.startsWith(u"rsync: \uFFFD\uFFFD not UTF-8\uFFFD and a NUL\nfailed"_s))
        << shown.toStdString();

    // An empty key shows every job's runs. The newest of these is Report's, from 30 seconds before
    // noon.
    form.showJob(QString(), QString());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 6);
    // The start cell is read from the model itself, so its format is not part of this check.
    EXPECT_EQ(cells(model, 0), (QStringList{u"Report job"_s, model.index(0, 1).data().toString(),
                                   u"0:01:15"_s, u"schedule"_s, u"terminated: ran too long"_s,
                                   T::signalText(9)}));
    form.runList()->setCurrentIndex(model.index(0, 0));
    EXPECT_EQ(form.outputView()->toPlainText(), T::noOutput());
}

TEST_F(HistoryFormTest, SaveAsWritesTheBytesAsWrittenAndCopyTheShownText)
{
    HistoryForm form(path);
    form.showJob(u"Backup"_s, u"Backup job"_s);
    const QString target = profile.path(u"saved.txt"_s);
    {
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::SaveFile, T::saveTitle(), target);
        // Each scripted dialogs object covers one action. The save dialog answers with the target
        // path.
        QTest::mouseClick(form.findChild<QPushButton *>(u"SaveAsButton"_s), Qt::LeftButton);
    }
    // The saved file holds the stored bytes unchanged, invalid UTF-8 and the NUL included, unlike
    // the shown text.
    EXPECT_EQ(readFile(target), readFile(HistoryFile::outputFile(path, 2)));
    {
        ScriptedDialogs dialogs;
        // A path in a folder that does not exist makes the write fail, so an error naming that
        // path is expected.
        dialogs.expect(Kind::SaveFile, T::saveTitle(), profile.path(u"no/such/folder/x.txt"_s));
        dialogs.expect(Kind::Error, T::saveFailed(profile.path(u"no/such/folder/x.txt"_s)));
        form.saveOutputAs();
    }
    form.copyOutput();
    EXPECT_EQ(QApplication::clipboard()->text(), form.outputView()->toPlainText());
    // The buttons' mnemonics differ; Esc closes.
    QStringList keys;
    // The mnemonic of each of the three buttons. With duplicates removed, three distinct keys must
    // remain.
    for (const char *name : {"CopyButton", "SaveAsButton", "CloseButton"})
        keys << QKeySequence::mnemonic(form.findChild<QPushButton *>(QString::fromLatin1(name))->text()).toString();
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 3);
}

TEST_F(HistoryFormTest, ARunningJobsOutputAndEndAreFollowed)
{
    // The newest run, with no end and some output already written.
    add(4, u"Backup"_s, -5, RunResult::Running, {}, std::nullopt, "step 1\n");
    HistoryForm form(path);
    form.show();
    form.showJob(u"Backup"_s, u"Backup job"_s);
    EXPECT_EQ(form.model()->index(0, 3).data().toString(), u"running");
    EXPECT_EQ(form.outputView()->toPlainText(), u"step 1\n");
    {
        QFile out(HistoryFile::outputFile(path, 4));
        ASSERT_TRUE(out.open(QIODevice::Append));
        // Appended bytes must reach the view without the form being reopened.
        out.write("step 2\n");
    }
    // qWaitFor keeps the event loop running while it polls, for up to 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.outputView()->toPlainText().contains(u"step 2"); }, 10000));
    ASSERT_TRUE(file->complete(4, RunEnd{noon, RunResult::Succeeded, {}, 0, {}, {}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.model()->index(0, 3).data() == u"succeeded"_s; }, 10000));
    EXPECT_EQ(form.runList()->currentIndex().row(), 0); // the selection stayed on the run
}

// While the scheduler's history cannot be used, the window and the Last Status tooltip say
// so rather than show what may be stale, and the window comes back by itself.
TEST_F(HistoryFormTest, WhileTheHistoryCannotBeUsedTheWindowAndTheTooltipSaySo)
{
    HistoryForm form(path);
    QString why = u"database is locked"_s;
    // An empty source path with a reason function. While the function returns a non-empty reason,
    // the form shows it instead of runs.
    form.setSource(QString(), [&why] { return why; });
    form.showJob(QString(), QString());
    EXPECT_EQ(form.model()->rowCount(), 0);
    EXPECT_EQ(form.outputView()->toPlainText(), T::unavailable(why));
    EXPECT_EQ(HistoryForm::lastRunTip(path, u"Backup"_s, QString(), why), HistoryText::unavailable(why));
    // An empty reason lets the form reload by itself. The wait polls until all three runs are
    // back.
    why.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.model()->rowCount() == 3; }, 10000));
}

TEST_F(HistoryFormTest, TheMainWindowOpensItForTheSelectedJobFromButtonMenuAndCtrlH)
{
    MainForm form(mainWindowServices());
    form.start({u"voltrane"_s});
    auto *button = form.findChild<QPushButton *>(u"HistoryButton"_s);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), MainFormText::sideCaption(MainFormText::Side::History));
    EXPECT_TRUE(button->isEnabled());
    // After "Run job now!" in the side panel and in the tab order.
    auto *runNow = form.findChild<QPushButton *>(u"RunNowButton"_s);
    // The history button follows RunNowButton in the focus chain.
    EXPECT_EQ(runNow->nextInFocusChain(), button);
    EXPECT_NE(QKeySequence::mnemonic(button->text()), QKeySequence::mnemonic(u"&Hold"_s));

    button->click();
    ASSERT_TRUE(form.historyWindow());
    EXPECT_EQ(form.historyWindow()->model()->rowCount(), 3); // no job selected: every job's

    form.selectKey(u"Backup"_s);
    // The window is hidden first, so the menu item below has to show it again.
    form.historyWindow()->hide();
    QAction *item = nullptr;
    // Searches every top-level menu for the history item by its text.
    for (QAction *a : form.menuBar()->actions())
        for (QAction *sub : a->menu() ? a->menu()->actions() : QList<QAction *>())
            if (sub->text() == MainFormText::historyItem())
                item = sub;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    item->trigger();
    EXPECT_TRUE(form.historyWindow()->isVisible());
    EXPECT_EQ(form.historyWindow()->model()->rowCount(), 2);
    EXPECT_EQ(form.historyWindow()->windowTitle(), T::captionFor(u"Backup job"_s));

    // The Last Status cell tells the last run's result, duration and last output line.
    const JobListModel &list = *form.jobList();
    const int row = list.rowOfKey(u"Backup"_s);
    // The cell one column past cellIndex(LastStatus) in the Backup row.
    const QModelIndex lastStatus = list.index(row, list.cellIndex(JobListModel::LastStatus) + 1);
    EXPECT_EQ(lastStatus.data(Qt::ToolTipRole).toString(),
        T::lastStatusTip(u"failed: exit code: 1"_s, u"0:01:15"_s, u"failed"_s));
    // Column 0 of the same row has no tooltip.
    EXPECT_FALSE(list.index(row, 0).data(Qt::ToolTipRole).isValid());
    form.closeWithoutQuestions();
}

// A notice's "Show output": the job's runs with that run selected, whatever the list's
// selection, and its output shown.
TEST_F(HistoryFormTest, ANoticesShowOutputOpensTheRunItNames)
{
    MainForm form(mainWindowServices());
    form.start({u"voltrane"_s});
    form.selectKey(u"Report"_s);
    // The list's selection is Report, but the run named is Backup's run 1, so the window opens for
    // Backup.
    form.showRun(u"Backup"_s, 1);
    HistoryForm *history = form.historyWindow();
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isVisible());
    EXPECT_EQ(history->windowTitle(), T::captionFor(u"Backup job"_s));
    EXPECT_EQ(history->model()->runAt(history->runList()->currentIndex().row())->id, 1);
    EXPECT_EQ(history->outputView()->toPlainText(), u"copied 3 files\n"_s);
    // A run no longer kept: the job's newest.
    form.showRun(u"Backup"_s, 99);
    // No run 99 is stored, so the window falls back to Backup's newest run, id 2.
    EXPECT_EQ(history->model()->runAt(history->runList()->currentIndex().row())->id, 2);
    form.closeWithoutQuestions();
}

} // namespace
