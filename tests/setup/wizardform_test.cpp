// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/autostartentry.h"
#include "platform/registry.h"
#include "platform/uninstallscript.h"
#include "platform/xdgprogman.h"
#include "recordingprogman.h"
#include "setup/wizardform.h"
#include "setup/wizardtext.h"
#include "store/settings.h"
#include "support/tempprofile.h"
#include "support/ui/scripteddialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Section = Settings::Section;

namespace {

// Each test gets a fresh profile, registry and settings. The wizard talks to a RecordingProgman,
// which stores the menu commands instead of carrying them out.
class WizardTest : public ::testing::Test
{
protected:
    TempProfile profile;
    Registry registry;
    // Members are built in declaration order, so registry and settings come after profile, and
    // program can call profile.path().
    Settings settings{registry};
    RecordingProgman progman;
    QString program = profile.path(u"opt/halvorn/voltrane"_s);
    std::unique_ptr<WizardForm> wizard;

    // The program file must exist before open() hands its path to the wizard. The ASSERT stops the
    // test if the file cannot be written.
    void SetUp() override
    {
        QDir().mkpath(profile.path(u"opt/halvorn"_s));
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        open();
    }

    // Replaces any earlier wizard. A test that has changed the settings calls it again, so the new
    // wizard reads the stored answers.
    void open()
    {
        wizard = std::make_unique<WizardForm>(settings, nullptr, &progman, program);
        wizard->show();
    }

    // Looks a widget up by its object name. A missing widget is reported with that name, as a
    // non-fatal failure.
    template<class T> T *find(const char *name)
    {
        T *widget = wizard->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char *name) { find<QPushButton>(name)->click(); }
    void choose(const char *name) { find<QRadioButton>(name)->setChecked(true); }
    // Next is disabled on page 1, so Continue (OkButton) leads off, and then Next steps on until
    // page 7, the last page.
    void toLastPage()
    {
        click("OkButton");
        while (wizard->page() < 7)
            click("NextButton");
    }
    QString config(const QString &name) { return settings.readString(Section::Config, name, u"<none>"_s); }
    // Every file below the temporary XDG data and config folders.
    QStringList xdgFiles()
    {
        QStringList files;
        for (const QString &root : {profile.path(u"data"_s), profile.path(u"config/autostart"_s),
                 profile.path(u"config/menus"_s)}) {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(it.next().mid(profile.root().size() + 1));
        }
        files.sort();
        return files;
    }
    // Builds the command sequence a finished wizard should send: create the group, replace the
    // v1.10 item and the current-version item, add the program item, optionally add the uninstall
    // item, then ShowGroup. For example, ("StartUp", false) gives five commands.
    QStringList groupCommands(const QString &group, bool uninstall)
    {
        QStringList c{u"[CreateGroup("_s + group + u",)]"_s, u"[Replaceitem(Halvorn 95/NT v1.10)]"_s,
            u"[Replaceitem(Halvorn 95/NT v"_s + WizardText::version() + u")]"_s,
            u"[Additem(\""_s + program + u"\",Halvorn 95/NT v"_s + WizardText::version() + u",,,)]"_s};
        if (uninstall)
            c.append(u"[Additem(\""_s + program + u"\" /uninstall,Halvorn 95/NT Uninstall,,,)]"_s);
        c.append(u"[ShowGroup(nonexist,1)]"_s);
        return c;
    }
};

// Cancel still records the installed version and seeds three default favorites. After that,
// SetupCommit::isNeeded turns false, so the wizard is not offered again.
TEST_F(WizardTest, CancelOnTheFirstPageWritesOnlyTheVersionAndTheDefaultFavorites)
{
    EXPECT_TRUE(SetupCommit::isNeeded(settings));
    EXPECT_EQ(wizard->page(), 1);
    click("CancelButton");
    EXPECT_FALSE(wizard->isVisible());
    QStringList config;
    for (const auto &value : settings.values(Section::Config))
        config.append(value.first + u'=' + value.second);
    EXPECT_EQ(config, QStringList{u"sInstalledVersion="_s + WizardText::version()});
    EXPECT_TRUE(settings.values(Section::Email).isEmpty());
    const auto favorites = settings.values(Section::Favorites);
    ASSERT_EQ(favorites.size(), 3);
    // In C++ source "\\\\server" is the text \\server.
    EXPECT_EQ(favorites.at(2).first, u"Set Workstation Time to Server (replace \\\\server!)"_s);
    EXPECT_EQ(favorites.at(2).second, u"NET TIME \\\\server /YES&&"_s);
    EXPECT_TRUE(progman.commands.isEmpty());
    EXPECT_TRUE(xdgFiles().isEmpty());
    EXPECT_FALSE(SetupCommit::isNeeded(settings));
}

TEST_F(WizardTest, ButtonsFollowThePages)
{
    struct Row { int page; bool next, prev, ok; QString okText; };
    const Row rows[] = {{1, false, false, true, WizardText::continueButton()},
        {2, true, true, false, WizardText::continueButton()}, {6, true, true, false, WizardText::continueButton()},
        {7, false, true, true, WizardText::finishButton()}};
    // Each row starts from the page the row before reached, so the rows must stay in ascending
    // page order.
    for (const Row &row : rows) {
        // Next is disabled on page 1: Continue leads on from there.
        if (wizard->page() == 1 && row.page > 1)
            click("OkButton");
        while (wizard->page() < row.page)
            click("NextButton");
        SCOPED_TRACE(row.page);
        EXPECT_EQ(find<QPushButton>("NextButton")->isEnabled(), row.next);
        EXPECT_EQ(find<QPushButton>("PrevButton")->isEnabled(), row.prev);
        EXPECT_EQ(find<QPushButton>("OkButton")->isEnabled(), row.ok);
        EXPECT_EQ(find<QPushButton>("OkButton")->text(), row.okText);
    }
    // Back from the last page the caption returns; Prev down to page 1 disables itself.
    while (wizard->page() > 1)
        click("PrevButton");
    EXPECT_EQ(find<QPushButton>("OkButton")->text(), WizardText::continueButton());
    EXPECT_FALSE(find<QPushButton>("PrevButton")->isEnabled());
}

// What only a window shows names the Linux things, as the configuration dialog does.
TEST_F(WizardTest, NoPageNamesAWindowsMailLibrary)
{
    // Scans every button and label on every page, including pages not shown at the moment.
    for (const QAbstractButton *button : wizard->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->text().contains(u"MAPI"_s, Qt::CaseInsensitive)) << button->text().toStdString();
    for (const QLabel *label : wizard->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(u"MAPI"_s, Qt::CaseInsensitive)) << label->text().toStdString();
    EXPECT_EQ(find<QCheckBox>("NotifyMapiCheck")->text(), u"Notify by the system mail program (sendmail)"_s);
}

TEST_F(WizardTest, NoGroupDisablesItsNameAndTheUninstallQuestion)
{
    choose("GroupNoRadio");
    EXPECT_FALSE(find<QLineEdit>("GroupNameEdit")->isEnabled());
    EXPECT_FALSE(find<QRadioButton>("UninstallYesRadio")->isEnabled());
    choose("GroupYesRadio");
    EXPECT_TRUE(find<QLineEdit>("GroupNameEdit")->isEnabled());
    EXPECT_TRUE(find<QRadioButton>("UninstallNoRadio")->isEnabled());
}

TEST_F(WizardTest, FinishWritesTheAnswersCreatesTheGroupAndTheUninstallScript)
{
    // Stored before a fresh wizard is opened, to show that the user id field is filled from the
    // settings.
    settings.writeString(Section::Config, u"sUserId"_s, u"Old name"_s);
    wizard.reset();
    open();
    EXPECT_EQ(find<QLineEdit>("UserIdEdit")->text(), u"Old name"_s);
    find<QCheckBox>("NotifyInternetCheck")->setChecked(true);
    choose("AppearMiniRadio");
    find<QLineEdit>("UserIdEdit")->setText(u"Jane Smith"_s);
    find<QLineEdit>("SystemIdEdit")->setText(u"JS1"_s);
    toLastPage();
    click("OkButton");
    EXPECT_FALSE(wizard->isVisible());

    EXPECT_EQ(config(u"sInstalledVersion"_s), WizardText::version());
    // With AppearMiniRadio chosen, iStartAsWindow is stored as 2.
    EXPECT_EQ(config(u"iStartAsWindow"_s), u"2"_s);
    EXPECT_EQ(config(u"sUserId"_s), u"Jane Smith"_s);
    EXPECT_EQ(config(u"sSystemId"_s), u"JS1"_s);
    EXPECT_EQ(config(u"sInstallGroup"_s), u"Halvorn"_s);
    EXPECT_EQ(config(u"bInStartUpGroup"_s), u"0"_s);
    // Only the internet box was checked, so the mail-program flag stays off.
    EXPECT_FALSE(settings.boolean(settings::AllowMapi));
    EXPECT_TRUE(settings.boolean(settings::AllowInternet));
    EXPECT_EQ(settings.values(Section::Favorites).size(), 3);
    EXPECT_EQ(progman.commands, groupCommands(u"Halvorn"_s, true));
    // The menu connection is closed exactly once, after all commands are sent.
    EXPECT_EQ(progman.closes, 1);
    EXPECT_FALSE(QFile::exists(AutostartEntry::path()));
    EXPECT_TRUE(QFile::exists(profile.path(u"data/halvorn/uninstall.sh"_s)));
    // The uninstall script is written per user, not beside the program.
    EXPECT_FALSE(QFile::exists(profile.path(u"opt/halvorn/uninstall.sh"_s)));
}

TEST_F(WizardTest, StartupGroupAloneSendsOnlyTheStartUpCommandsWithoutUninstallIcon)
{
    toLastPage();
    choose("GroupNoRadio");
    choose("StartupYesRadio");
    click("OkButton");
    // With no group, only the StartUp commands go out, and without the uninstall item.
    // sInstallGroup is then never written.
    EXPECT_EQ(progman.commands, groupCommands(u"StartUp"_s, false));
    EXPECT_EQ(config(u"sInstallGroup"_s), u"<none>"_s);
    EXPECT_EQ(config(u"bInStartUpGroup"_s), u"1"_s);
}

TEST_F(WizardTest, AnEmptyGroupNameKeepsTheWizardOnTheLastPageWithNothingWritten)
{
    // The warning must appear with exactly this text. The checks below show that nothing is
    // committed when the group name is empty.
    ScriptedDialogs dialogs;
    dialogs.expect(Dialogs::Kind::Warning, WizardText::groupNameMissing());
    toLastPage();
    find<QLineEdit>("GroupNameEdit")->clear();
    click("OkButton");
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->page(), 7);
    EXPECT_FALSE(settings.contains(Section::Config, u"sInstalledVersion"_s));
    EXPECT_TRUE(progman.commands.isEmpty());
}

TEST_F(WizardTest, BothAutostartsGoBackToTheirPage)
{
    ScriptedDialogs dialogs;
    dialogs.expect(Dialogs::Kind::Warning, WizardText::bothAutostarts());
    toLastPage();
    choose("StartupYesRadio");
    choose("AutostartYesRadio");
    // Choosing both the StartUp item and the autostart entry is refused, and the wizard returns to
    // page 6, where they are chosen.
    click("OkButton");
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->page(), 6);
    EXPECT_FALSE(settings.contains(Section::Config, u"sInstalledVersion"_s));
}

// The settings and favorites are written first. When the menu cannot be reached, the commands, the
// autostart entry and the uninstall script are all skipped.
TEST_F(WizardTest, AnUnreachableMenuStopsAfterTheSettingsAndFavorites)
{
    ScriptedDialogs dialogs;
    dialogs.expect(Dialogs::Kind::Error, WizardText::progmanUnavailable());
    progman.reachable = false;
    toLastPage();
    choose("AutostartYesRadio");
    click("OkButton");
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(config(u"sInstallGroup"_s), u"Halvorn"_s);
    EXPECT_EQ(settings.values(Section::Favorites).size(), 3);
    EXPECT_TRUE(progman.commands.isEmpty());
    EXPECT_FALSE(QFile::exists(AutostartEntry::path()));
    EXPECT_FALSE(QFile::exists(profile.path(u"data/halvorn/uninstall.sh"_s)));
}

// A rerun with another group, or declining one, takes the earlier group's menu entries away.
TEST_F(WizardTest, ARerunWithAnotherGroupOrNoneRemovesTheEarlierGroup)
{
    const QStringList titles{WizardText::programTitle(), WizardText::uninstallTitle()};
    // A real XdgProgman that is given the uninstall script's path, so the uninstall entry can
    // point at it.
    XdgProgman real(UninstallScript(program, {}).path());
    wizard = std::make_unique<WizardForm>(settings, nullptr, &real, program);
    wizard->show();
    toLastPage();
    click("OkButton");
    const QStringList first = XdgProgman::filesOf(u"Halvorn"_s, titles);
    for (const QString &file : first)
        EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);

    // The second run changes only the group name. The first group's files must be gone and the new
    // group's files present.
    wizard = std::make_unique<WizardForm>(settings, nullptr, &real, program);
    wizard->show();
    toLastPage();
    find<QLineEdit>("GroupNameEdit")->setText(u"Tools"_s);
    click("OkButton");
    for (const QString &file : first)
        EXPECT_FALSE(QFile::exists(file)) << qPrintable(file);
    const QStringList second = XdgProgman::filesOf(u"Tools"_s, titles);
    for (const QString &file : second)
        EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
    EXPECT_EQ(config(u"sInstallGroup"_s), u"Tools"_s);

    wizard = std::make_unique<WizardForm>(settings, nullptr, &real, program);
    wizard->show();
    toLastPage();
    // The third run declines a group, which also takes the Tools entries away.
    choose("GroupNoRadio");
    click("OkButton");
    for (const QString &file : second)
        EXPECT_FALSE(QFile::exists(file)) << qPrintable(file);
}

TEST_F(WizardTest, ARerunKeepsEditedFavoritesAndUndoesEarlierAutostartChoices)
{
    // The first run: autostart entry; the second: the StartUp item; the third: neither.
    toLastPage();
    choose("AutostartYesRadio");
    click("OkButton");
    ASSERT_TRUE(QFile::exists(AutostartEntry::path()));
    settings.writeString(Section::Favorites, u"Stop Server"_s, u"systemctl stop smbd"_s);

    // The second run writes real StartUp files, so their removal can be checked on disk.
    XdgProgman real;
    wizard = std::make_unique<WizardForm>(settings, nullptr, &real, program);
    wizard->show();
    toLastPage();
    choose("GroupNoRadio");
    choose("StartupYesRadio");
    click("OkButton");
    EXPECT_EQ(settings.readString(Section::Favorites, u"Stop Server"_s, {}), u"systemctl stop smbd"_s);
    EXPECT_FALSE(QFile::exists(AutostartEntry::path()));
    const QString startUpItem = XdgProgman::filesOf(u"StartUp"_s, {WizardText::programTitle()}).at(0);
    EXPECT_TRUE(QFile::exists(startUpItem));
    EXPECT_EQ(config(u"bInStartUpGroup"_s), u"1"_s);

    // The third run goes back to the recording progman, and the StartUp item file from the second
    // run is still expected to disappear.
    open();
    toLastPage();
    choose("GroupNoRadio");
    click("OkButton");
    EXPECT_FALSE(QFile::exists(startUpItem));
    EXPECT_EQ(config(u"bInStartUpGroup"_s), u"0"_s);
}

} // namespace
