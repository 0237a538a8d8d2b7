// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/systemowner.h"
#include "support/ui/scripteddialogs.h"
#include "ui/config/configform.h"
#include "ui/config/configtext.h"
#include "ui/config/halvpassword.h"
#include "ui/config/configprofile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every setting the dialog edits, with a stored value other than its default.
struct Edited
{
    // Compared by address with the settings:: objects, as the save test does to skip the start-up
    // file name.
    const Setting *setting;
    // The exact text the round trip expects back from the store.
    const char16_t *other;
};

// Each value is not its setting's default, so if a control drops one, the round trip falls back to
// a default and the check fails.
const Edited edited[] = {
    {&settings::TimerInterval, u"1000"}, {&settings::GeneralFontColor, u"255"},
    {&settings::GeneralFontName, u"DejaVu Serif"}, {&settings::GeneralFontSize, u"14"},
    {&settings::GeneralFontStyle, u"3"}, {&settings::UseUserId, u"1"},
    {&settings::UserId, u"ops@example.org"}, {&settings::UseSystemId, u"1"},
    {&settings::SystemId, u"WS-12"}, {&settings::MinimizeToSysTray, u"0"},
    {&settings::StartAsWindow, u"2"}, {&settings::LoadStartupFile, u"1"},
    {&settings::StartupFileName, u"jobs.sav"}, {&settings::LoadStartupFileOnce, u"0"},
    {&settings::DeleteStartupFile, u"1"}, {&settings::LogFile, u"/var/tmp/h.log"},
    {&settings::LogJobStarts, u"0"}, {&settings::LogJobEnds, u"0"},
    {&settings::LogJobPrestarts, u"1"}, {&settings::LogJobListChanges, u"1"},
    {&settings::LogEmails, u"1"}, {&settings::CleanLogAtSOD, u"1"},
    {&settings::DaysToKeepInLog, u"30"}, {&settings::LogDebugInfo, u"1"},
    {&settings::ListStatus, u"0"}, {&settings::ListSchedule, u"0"},
    {&settings::ListProgram, u"0"}, {&settings::ListLastStart, u"0"},
    {&settings::ListLastEnd, u"0"}, {&settings::ListLastStatus, u"0"}, {&settings::ListNextRun, u"0"},
    {&settings::UseMaximizePassword, u"1"}, {&settings::UseClosePassword, u"1"},
    {&settings::UseConfigPassword, u"1"}, {&settings::UseJobSecure, u"1"},
    {&settings::UseRecycleBin, u"0"}, {&settings::DesktopNotify, u"2"}, {&settings::AllowMapi, u"1"},
    {&settings::MAPIDefRecip, u"boss@example.org"}, {&settings::MAPIDefSubject, u"MAPI subject"},
    {&settings::SendmailCommand, u"/usr/bin/msmtp -t"}, {&settings::AllowInternet, u"1"},
    {&settings::SMTPDefRecip, u"root@example.org"}, {&settings::SMTPDefSubject, u"SMTP subject"},
    {&settings::SMTPServer, u"mail.example.org"}, {&settings::SMTPPort, u"587"},
    {&settings::SMTPUserAddress, u"me@example.org"}, {&settings::SMTPSecurity, u"1"},
    {&settings::SMTPAuthUser, u"me"}, {&settings::SMTPAuthPassword, u"p4ss word"},
    {&settings::SMTPCAFile, u"/etc/ssl/local.pem"}, {&settings::SMTPStandardHeaders, u"0"},
    {&settings::Encoding, u"Mime"}, {&settings::CharSet, u"ISO"},
    {&settings::HistoryFile, u"/var/tmp/runs.db"}, {&settings::CaptureOutput, u"0"},
    {&settings::OutputLimitKB, u"64"}, {&settings::HistoryDays, u"0"},
    {&settings::HistoryRuns, u"7"}, {&settings::HistoryLimitMB, u"12"},
    {&settings::NotifyOutputLines, u"0"}, {&settings::CatchUpDelaySec, u"300"},
    {&settings::CatchUpSpacingSec, u"0"},
};

// ConfigProfile supplies the settings, password, registry, profile and cheap used unqualified
// below. The dialogs member is installed for the whole test, so any dialog the form shows must be
// expected first.
class ConfigFormTest : public ::testing::Test, protected ConfigProfile
{
protected:
    ScriptedDialogs dialogs;

    // A missing widget is reported by its name, as a non-fatal failure.
    template<typename T>
    static T *find(ConfigForm &form, const char16_t *name)
    {
        T *widget = form.findChild<T *>(QString::fromUtf16(name));
        EXPECT_NE(widget, nullptr) << QString::fromUtf16(name).toStdString();
        return widget;
    }
    static void click(ConfigForm &form, const char16_t *name) { find<QPushButton>(form, name)->click(); }
    // Reads the registry directly rather than through Settings, so a setting that was never
    // written comes back empty instead of as its default.
    std::optional<QString> stored(const Setting &setting)
    {
        return registry.readValue(Settings::sectionKey(setting.section), setting.nameText());
    }
    std::optional<QString> storedConfig(const QString &name)
    {
        return registry.readValue(Settings::sectionKey(Setting::Section::Config), name);
    }
};

// An untouched form still writes every setting on save, each as its default text.
TEST_F(ConfigFormTest, SaveWritesEverySettingWithItsDefault)
{
    {
        ConfigForm form(settings, password);
        EXPECT_EQ(form.windowTitle(), u"ConfigForm"_s);
        ASSERT_TRUE(form.save());
    }
    for (const Edited &row : edited) {
        if (row.setting == &settings::StartupFileName)
            continue;
        EXPECT_EQ(stored(*row.setting), Settings::defaultText(*row.setting))
            << row.setting->nameText().toStdString();
    }
    // The start-up file name is written only while "Load File:" is ticked.
    EXPECT_FALSE(stored(settings::StartupFileName));
    // Drive letters nobody touched stay unmapped in the store.
    EXPECT_FALSE(storedConfig(u"sDrive.c"_s));
}

// Every setting is given its other value before the form reads them, so the form's controls are
// the only path from the store back to the store.
TEST_F(ConfigFormTest, EverySettingRoundTripsThroughItsControl)
{
    for (const Edited &row : edited)
        settings.setText(*row.setting, QString::fromUtf16(row.other));
    {
        ConfigForm form(settings, password);
        // What the controls show.
        EXPECT_EQ(find<QSpinBox>(form, u"TimerInterval")->value(), 1000);
        // MinimizeToSysTray "0" shows as this button, and StartAsWindow "2" as StartAsMini.
        EXPECT_TRUE(find<QRadioButton>(form, u"MinimizeToMini")->isChecked());
        EXPECT_TRUE(find<QRadioButton>(form, u"StartAsMini")->isChecked());
        EXPECT_EQ(find<QLabel>(form, u"FontSample")->text(), u"DejaVu Serif 14"_s);
        EXPECT_TRUE(find<QLabel>(form, u"FontSample")->font().bold());
        EXPECT_EQ(find<QSpinBox>(form, u"SMTPPort")->value(), 587);
        // SMTPSecurity "1" selects the second entry.
        EXPECT_EQ(find<QComboBox>(form, u"SMTPSecurity")->currentIndex(), 1);
        EXPECT_EQ(find<QLineEdit>(form, u"SMTPAuthPassword")->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(find<QRadioButton>(form, u"CharSetIso")->isChecked());
        for (const Setting *other : {&settings::TimerInterval, &settings::SMTPServer})
            settings.setText(*other, u"7"_s); // the dialog writes what it shows, not the store
        // Save writes the controls' values, overwriting the "7" just stored for those two
        // settings.
        ASSERT_TRUE(form.save());
    }
    for (const Edited &row : edited) {
        EXPECT_EQ(stored(*row.setting), QString::fromUtf16(row.other))
            << row.setting->nameText().toStdString();
    }
}

// Neither section key exists afterwards, so reject() wrote nothing at all, not merely nothing
// different.
TEST_F(ConfigFormTest, CancelWritesNothing)
{
    {
        ConfigForm form(settings, password);
        find<QCheckBox>(form, u"ListStatus")->setChecked(false);
        find<QLineEdit>(form, u"SMTPServer")->setText(u"changed"_s);
        form.reject();
    }
    EXPECT_FALSE(registry.keyExists(Settings::sectionKey(Setting::Section::Config)));
    EXPECT_FALSE(registry.keyExists(Settings::sectionKey(Setting::Section::Email)));
}

// Only the exact default text selects the first choice; "uuencode" and "ascii" both select the
// second, and saving stores that choice's own text.
TEST_F(ConfigFormTest, EncodingAndCharacterSetOtherThanTheExactDefaultReadAsTheSecondChoice)
{
    settings.setText(settings::Encoding, u"uuencode"_s);
    settings.setText(settings::CharSet, u"ascii"_s);
    {
        ConfigForm form(settings, password);
        EXPECT_TRUE(find<QRadioButton>(form, u"EncodingMime")->isChecked());
        EXPECT_TRUE(find<QRadioButton>(form, u"CharSetIso")->isChecked());
        ASSERT_TRUE(form.save());
    }
    EXPECT_EQ(stored(settings::Encoding), u"Mime"_s);
    EXPECT_EQ(stored(settings::CharSet), u"ISO"_s);
}

// Unticking the box disables the options that depend on it, and the edited name is not written, so
// the store keeps "first.sav".
TEST_F(ConfigFormTest, LoadFileBoxGovernsItsOptionsAndTheStoredName)
{
    settings.setBoolean(settings::LoadStartupFile, true);
    settings.setText(settings::StartupFileName, u"first.sav"_s);
    ConfigForm form(settings, password);
    auto *load = find<QCheckBox>(form, u"LoadStartupFile");
    auto *once = find<QCheckBox>(form, u"LoadStartupFileOnce");
    auto *remove = find<QCheckBox>(form, u"DeleteStartupFile");
    EXPECT_TRUE(once->isEnabled());
    load->setChecked(false);
    EXPECT_FALSE(once->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    find<QLineEdit>(form, u"StartupFileName")->setText(u"second.sav"_s);
    ASSERT_TRUE(form.save());
    EXPECT_EQ(stored(settings::StartupFileName), u"first.sav"_s);
    EXPECT_EQ(stored(settings::LoadStartupFile), u"0"_s);
}

TEST_F(ConfigFormTest, FontColoursKeepTheirWindowsNumbers)
{
    // A system colour from a pre-load file stays a system colour.
    settings.setInteger(settings::GeneralFontColor, -2147483634); // highlight text
    {
        ConfigForm form(settings, password);
        // The system colour number is shown as the palette's highlighted-text colour and saved
        // back unchanged.
        EXPECT_EQ(find<QLabel>(form, u"FontSample")->palette().color(QPalette::WindowText),
            form.palette().color(QPalette::HighlightedText));
        ASSERT_TRUE(form.save());
        // Saving a colour that was not picked again leaves fontChanged() false.
        EXPECT_FALSE(form.fontChanged());
    }
    EXPECT_EQ(stored(settings::GeneralFontColor), u"-2147483634"_s);

    // 0x00BBGGRR both ways.
    settings.setText(settings::GeneralFontColor, u"0x00563412"_s);
    {
        ConfigForm form(settings, password);
        // 0x00563412 read as 0x00BBGGRR gives red 0x12, green 0x34, blue 0x56.
        EXPECT_EQ(find<QLabel>(form, u"FontSample")->palette().color(QPalette::WindowText),
            QColor(0x12, 0x34, 0x56));
        dialogs.expect(Dialogs::Kind::Colour, QString(), QColor(0xab, 0xcd, 0xef));
        click(form, u"ColorButton");
        EXPECT_TRUE(form.fontChanged());
        ASSERT_TRUE(form.save());
    }
    // The picked colour (ab, cd, ef) is stored as 0x00efcdab, which is 15715755.
    EXPECT_EQ(stored(settings::GeneralFontColor), QString::number(0xefcdab));
}

TEST_F(ConfigFormTest, APickedFontIsShownAndStored)
{
    ConfigForm form(settings, password);
    // A name the system lacks is kept as stored until the user picks another.
    EXPECT_EQ(find<QLabel>(form, u"FontSample")->text(), u"MS Sans Serif 10"_s);
    QFont picked(u"DejaVu Sans Mono"_s, 12);
    picked.setItalic(true);
    picked.setStrikeOut(true);
    dialogs.expect(Dialogs::Kind::Font, QString(), picked);
    click(form, u"FontButton");
    EXPECT_TRUE(form.fontChanged());
    // The sample names the family and point size only; italic and strike-out do not appear in its
    // text.
    EXPECT_EQ(find<QLabel>(form, u"FontSample")->text(), u"DejaVu Sans Mono 12"_s);
    ASSERT_TRUE(form.save());
    EXPECT_EQ(stored(settings::GeneralFontName), u"DejaVu Sans Mono"_s);
    EXPECT_EQ(stored(settings::GeneralFontSize), u"12"_s);
    EXPECT_EQ(stored(settings::GeneralFontStyle), u"10"_s);
}

// Covers a missing file, a folder, a relative name and both answers to the question, then shows
// that cancelling the form does not undo the clearing.
TEST_F(ConfigFormTest, ClearingTheLogEmptiesOnlyAnExistingFileAndStandsAfterCancel)
{
    const QString log = profile.path(u"voltrane.log"_s);
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("2026-12-10 line\r\n");
    }
    {
        ConfigForm form(settings, password);
        auto *field = find<QLineEdit>(form, u"LogFile");

        // A missing file gives an error and is not created.
        field->setText(profile.path(u"missing.log"_s));
        dialogs.expect(Dialogs::Kind::Error, ConfigText::logFileMissing());
        click(form, u"ClearLog");
        EXPECT_FALSE(QFile::exists(profile.path(u"missing.log"_s)));

        field->setText(profile.root()); // a folder is no log file
        dialogs.expect(Dialogs::Kind::Error, ConfigText::logFileMissing());
        click(form, u"ClearLog");

        // The question names the full path of the file it will empty.
        const QString previous = QDir::currentPath();
        // The relative name is resolved against the current folder, and the question shows the
        // absolute path, log.
        QDir::setCurrent(profile.root());
        field->setText(u"voltrane.log"_s);
        dialogs.expect(Dialogs::Kind::Question, ConfigText::clearLogQuestion(log), Dialogs::Answer::No);
        click(form, u"ClearLog");
        // Answering No leaves the file's contents in place.
        EXPECT_GT(QFile(log).size(), 0);
        EXPECT_FALSE(form.logCleared());
        // Set to the absolute path before the current folder is restored, so the next click still
        // finds the same file.
        field->setText(log);
        QDir::setCurrent(previous);

        dialogs.expect(Dialogs::Kind::Question, ConfigText::clearLogQuestion(log), Dialogs::Answer::Yes);
        click(form, u"ClearLog");
        EXPECT_TRUE(form.logCleared());
        // The file was emptied at the click, so cancelling the form keeps it empty, and no config
        // section is written.
        form.reject();
    }
    EXPECT_TRUE(QFile::exists(log));
    EXPECT_EQ(QFile(log).size(), 0);
    EXPECT_FALSE(registry.keyExists(Settings::sectionKey(Setting::Section::Config)));
}

TEST_F(ConfigFormTest, GetSystemOwnerFillsTheIdentifier)
{
    ConfigForm form(settings, password);
    auto *field = find<QLineEdit>(form, u"SystemId");
    field->setText(u"before"_s);
    click(form, u"GetSystemOwner");
    // A user without an entry in the password database leaves the field as it was.
    const QString owner = SystemOwner::name();
    // What the button fills in depends on the user running the test, so the expected text is taken
    // from SystemOwner::name().
    EXPECT_EQ(field->text(), owner.isEmpty() ? u"before"_s : owner);
}

TEST_F(ConfigFormTest, ARegistryThatRefusesTheSaveKeepsTheDialogOpen)
{
    // A registry opened on a folder is unusable, so every write to it fails.
    Registry broken(Registry::Role::ShortLived, profile.root()); // a folder is no database
    ASSERT_FALSE(broken.isUsable());
    Settings brokenSettings(broken);
    HalvPassword brokenPassword(brokenSettings, cheap);
    ConfigForm form(brokenSettings, brokenPassword);
    // Shown so that isVisible() can prove the failed save did not close the form.
    form.show();
    dialogs.expect(Dialogs::Kind::Error, ConfigText::settingsNotSaved());
    click(form, u"SaveButton");
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST_F(ConfigFormTest, DriveLettersMapToFolders)
{
    settings.writeString(Setting::Section::Config, u"sDrive.d"_s, u"/data"_s);
    {
        ConfigForm form(settings, password);
        auto *letter = find<QComboBox>(form, u"DriveLetter");
        auto *folder = find<QLineEdit>(form, u"DriveFolder");
        // An unmapped c: shows "/".
        EXPECT_EQ(letter->currentText(), u"c:"_s);
        EXPECT_EQ(folder->text(), u"/"_s);
        // Index 3 selects d:, so the folder stored for it appears.
        letter->setCurrentIndex(3);
        EXPECT_EQ(folder->text(), u"/data"_s);
        folder->setText(u"/srv"_s);
        // setText() does not emit textEdited, so it is emitted by hand so that the form records
        // the folder for the current letter.
        emit folder->textEdited(folder->text());
        letter->setCurrentIndex(4);
        folder->setText(u"/media/e"_s);
        emit folder->textEdited(folder->text());
        ASSERT_TRUE(form.save());
    }
    EXPECT_EQ(storedConfig(u"sDrive.d"_s), u"/srv"_s);
    EXPECT_EQ(storedConfig(u"sDrive.e"_s), u"/media/e"_s);
    // Letters that were neither mapped beforehand nor edited are not written.
    EXPECT_FALSE(storedConfig(u"sDrive.c"_s));
    EXPECT_FALSE(storedConfig(u"sDrive.f"_s));
}

TEST_F(ConfigFormTest, GuardsWithoutAPasswordAreNamedOnSave)
{
    {
        ConfigForm form(settings, password);
        find<QCheckBox>(form, u"UseClosePassword")->setChecked(true);
        dialogs.expect(Dialogs::Kind::Question, ConfigText::guardsWithoutPassword(), Dialogs::Answer::No);
        click(form, u"SaveButton");
        // Answering No to the question still saves and accepts the form, keeping the guard on.
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored(settings::UseClosePassword), u"1"_s);

    // With a password set, nothing is asked.
    password.set(u"pw"_s);
    ConfigForm form(settings, password);
    // Asking any question here would fail the test, since none is expected.
    click(form, u"SaveButton");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

} // namespace
