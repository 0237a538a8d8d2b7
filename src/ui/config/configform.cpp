// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/config/configform.h"

#include "platform/systemowner.h"
#include "store/settings.h"
#include "ui/config/configtext.h"
#include "ui/config/halvpassword.h"
#include "ui/config/newpassform.h"
#include "ui/config/windowscolor.h"
#include "ui/dialogs.h"
#include "ui_configform.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Bits of the stored font style integer. load decodes them and save encodes them with the same
// values; for example, bold plus underline is stored as 1 | 4 = 5.
enum FontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// The encoding and character set are stored as these exact texts. load picks UU or ASCII only on
// an exact match, so any other stored text shows as Mime or ISO and is written back that way on
// save.
const QString encodingUU = u"UUEncode"_s;
const QString encodingMime = u"Mime"_s;
const QString charSetAscii = u"ASCII"_s;
const QString charSetIso = u"ISO"_s;

// Each drive letter's folder is its own Config value named "sDrive." followed by the lowercase
// letter, for example sDrive.c.
QString driveSetting(QChar letter) { return u"sDrive."_s + letter; }
// Only c has a default folder, "/". Every other letter defaults to empty.
QString driveDefault(QChar letter) { return letter == u'c' ? u"/"_s : QString(); }

} // namespace

// The combo boxes are filled before load() runs, because load sets their current indexes. The
// signals are connected before load, so load's own changes to the controls reach the connected
// slots.
ConfigForm::ConfigForm(Settings &settings, HalvPassword &password, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ConfigForm>()), m_settings(settings),
      m_password(password)
{
    m_ui->setupUi(this);
    // The item order is the stored SMTPSecurity value: 0, 1 or 2. save writes the current index,
    // and load sets it back.
    m_ui->SMTPSecurity->addItems({tr("None"), tr("STARTTLS"), tr("TLS on connect")});
    // The letters a to z are added in order, so index i stands for letter 'a' + i. showDriveFolder
    // and load both depend on this mapping.
    for (char16_t letter = u'a'; letter <= u'z'; ++letter)
        m_ui->DriveLetter->addItem(QString(QChar(letter)) + u':');

    // Save goes through saveClicked, which can offer to set a password before writing. Cancel only
    // rejects, so nothing reaches the store.
    connect(m_ui->SaveButton, &QPushButton::clicked, this, &ConfigForm::saveClicked);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->FontButton, &QPushButton::clicked, this, &ConfigForm::chooseFont);
    connect(m_ui->ColorButton, &QPushButton::clicked, this, &ConfigForm::chooseColour);
    connect(m_ui->GetSystemOwner, &QPushButton::clicked, this, &ConfigForm::getSystemOwner);
    connect(m_ui->LoadStartupFile, &QCheckBox::toggled, this, &ConfigForm::updateStartupFileControls);
    connect(m_ui->StartupFileBrowse, &QPushButton::clicked, this, [this] {
        browse(m_ui->StartupFileName, ConfigText::startupFileDialogTitle(),
            tr("Job list files (*.sav);;All files (*)"), false);
    });
    // The log file may not exist yet: a save dialog lets the user name a new one.
    connect(m_ui->LogFileBrowse, &QPushButton::clicked, this, [this] {
        browse(m_ui->LogFile, ConfigText::logFileDialogTitle(), tr("Log files (*.log);;All files (*)"), true);
    });
    connect(m_ui->SMTPCAFileBrowse, &QPushButton::clicked, this, [this] {
        browse(m_ui->SMTPCAFile, ConfigText::caFileDialogTitle(),
            tr("Certificates (*.pem *.crt);;All files (*)"), false);
    });
    connect(m_ui->ClearLog, &QPushButton::clicked, this, &ConfigForm::clearLog);
    connect(m_ui->SetPassword, &QPushButton::clicked, this, &ConfigForm::setPassword);
    // Choosing a letter shows that letter's folder. An edit is stored in m_drives under the shown
    // letter, so edits to several letters survive until save.
    connect(m_ui->DriveLetter, &QComboBox::currentIndexChanged, this, &ConfigForm::showDriveFolder);
    // textEdited fires only on user edits, not on setText. Showing a letter's folder therefore
    // never counts as a change to it.
    connect(m_ui->DriveFolder, &QLineEdit::textEdited, this, &ConfigForm::keepDriveFolder);

    load();
    // The dialog always opens on the first page, whichever page the form file selects.
    m_ui->PageControl1->setCurrentIndex(0);
}

ConfigForm::~ConfigForm() = default;

// Runs the dialog modally and returns true only after a successful save. Clearing the log takes
// effect on the file at once and is not undone by Cancel. So after a cancel in which the log was
// cleared, the caller's callback runs; after a save it does not.
bool ConfigForm::run(QWidget *parent, Settings &settings, HalvPassword &password,
    const std::function<void()> &reloadLogAfterCancel)
{
    ConfigForm form(settings, password, parent);
    const bool saved = form.exec() == QDialog::Accepted;
    if (!saved && form.logCleared() && reloadLogAfterCancel)
        reloadLogAfterCancel();
    return saved;
}

// Each control gets its stored value or the table's default. The font name, the colour and the
// drive folders are kept in members rather than controls, and save writes them back from there.
void ConfigForm::load()
{
    Settings &s = m_settings;
    namespace k = settings;

    m_ui->TimerInterval->setValue(s.integer(k::TimerInterval));
    m_fontName = s.text(k::GeneralFontName);
    m_fontColor = s.integer(k::GeneralFontColor);
    m_font = QFont(m_fontName);
    // The size is applied only when it is positive, so a stored 0 or negative size keeps the size
    // QFont was built with.
    const int size = s.integer(k::GeneralFontSize);
    if (size > 0)
        m_font.setPointSize(size);
    const int style = s.integer(k::GeneralFontStyle);
    m_font.setBold(style & Bold);
    m_font.setItalic(style & Italic);
    m_font.setUnderline(style & Underline);
    m_font.setStrikeOut(style & StrikeOut);
    showFont();
    m_ui->UseUserId->setChecked(s.boolean(k::UseUserId));
    m_ui->UserId->setText(s.text(k::UserId));
    m_ui->UseSystemId->setChecked(s.boolean(k::UseSystemId));
    m_ui->SystemId->setText(s.text(k::SystemId));
    (s.boolean(k::MinimizeToSysTray) ? m_ui->MinimizeToTray : m_ui->MinimizeToMini)->setChecked(true);
    // All 26 letters are read, with defaults filling the absent ones. m_drivesStored keeps what
    // was read, so save can write only the letters the user changed.
    for (char16_t l = u'a'; l <= u'z'; ++l) {
        const QChar letter(l);
        m_drivesStored[letter] = s.readString(Settings::Section::Config, driveSetting(letter),
            driveDefault(letter));
    }
    m_drives = m_drivesStored;
    // The dialog opens on drive c, which is index 2 in the a-to-z list.
    m_ui->DriveLetter->setCurrentIndex(u'c' - u'a');
    // Called directly, so the field shows c's folder even if setting the index emitted no change
    // signal.
    showDriveFolder();

    // 1 selects icon and 2 selects mini; any other stored value, including 0, shows as window.
    switch (s.integer(k::StartAsWindow)) {
    case 1:
        m_ui->StartAsIcon->setChecked(true);
        break;
    case 2:
        m_ui->StartAsMini->setChecked(true);
        break;
    default:
        m_ui->StartAsWindow->setChecked(true);
    }
    m_ui->LoadStartupFile->setChecked(s.boolean(k::LoadStartupFile));
    m_ui->StartupFileName->setText(s.text(k::StartupFileName));
    m_ui->LoadStartupFileOnce->setChecked(s.boolean(k::LoadStartupFileOnce));
    m_ui->DeleteStartupFile->setChecked(s.boolean(k::DeleteStartupFile));
    // Called directly because setChecked emits toggled only when the state changes. An unchecked
    // box would otherwise leave the dependent options in their initial enabled state.
    updateStartupFileControls();

    // The table default for LogFile is the platform's log file path, so the field shows a path
    // even when nothing is stored. HistoryFile below works the same way.
    m_ui->LogFile->setText(s.text(k::LogFile));
    m_ui->LogJobStarts->setChecked(s.boolean(k::LogJobStarts));
    m_ui->LogJobEnds->setChecked(s.boolean(k::LogJobEnds));
    m_ui->LogJobPrestarts->setChecked(s.boolean(k::LogJobPrestarts));
    m_ui->LogJobListChanges->setChecked(s.boolean(k::LogJobListChanges));
    m_ui->LogEmails->setChecked(s.boolean(k::LogEmails));
    m_ui->CleanLogAtSOD->setChecked(s.boolean(k::CleanLogAtSOD));
    m_ui->DaysToKeepInLog->setValue(s.integer(k::DaysToKeepInLog));
    m_ui->LogDebugInfo->setChecked(s.boolean(k::LogDebugInfo));

    m_ui->HistoryFile->setText(s.text(k::HistoryFile));
    m_ui->CaptureOutput->setChecked(s.boolean(k::CaptureOutput));
    m_ui->OutputLimitKB->setValue(s.integer(k::OutputLimitKB));
    m_ui->HistoryDays->setValue(s.integer(k::HistoryDays));
    m_ui->HistoryRuns->setValue(s.integer(k::HistoryRuns));
    m_ui->HistoryLimitMB->setValue(s.integer(k::HistoryLimitMB));
    m_ui->NotifyOutputLines->setValue(s.integer(k::NotifyOutputLines));
    m_ui->CatchUpDelaySec->setValue(s.integer(k::CatchUpDelaySec));
    m_ui->CatchUpSpacingSec->setValue(s.integer(k::CatchUpSpacingSec));

    m_ui->ListStatus->setChecked(s.boolean(k::ListStatus));
    m_ui->ListSchedule->setChecked(s.boolean(k::ListSchedule));
    m_ui->ListProgram->setChecked(s.boolean(k::ListProgram));
    m_ui->ListLastStart->setChecked(s.boolean(k::ListLastStart));
    m_ui->ListLastEnd->setChecked(s.boolean(k::ListLastEnd));
    m_ui->ListLastStatus->setChecked(s.boolean(k::ListLastStatus));
    m_ui->ListNextRun->setChecked(s.boolean(k::ListNextRun));

    m_ui->UseMaximizePassword->setChecked(s.boolean(k::UseMaximizePassword));
    m_ui->UseClosePassword->setChecked(s.boolean(k::UseClosePassword));
    m_ui->UseConfigPassword->setChecked(s.boolean(k::UseConfigPassword));
    m_ui->UseJobSecure->setChecked(s.boolean(k::UseJobSecure));
    m_ui->UseRecycleBin->setChecked(s.boolean(k::UseRecycleBin));
    // The stored value is clamped to the three entries; for example, 5 shows as 2 (every end) and
    // -1 shows as 0 (never).
    m_ui->DesktopNotify->setCurrentIndex(std::clamp(s.integer(k::DesktopNotify), 0, 2));

    m_ui->AllowMapi->setChecked(s.boolean(k::AllowMapi));
    m_ui->MAPIDefRecip->setText(s.text(k::MAPIDefRecip));
    m_ui->MAPIDefSubject->setText(s.text(k::MAPIDefSubject));
    m_ui->SendmailCommand->setText(s.text(k::SendmailCommand));

    m_ui->AllowInternet->setChecked(s.boolean(k::AllowInternet));
    m_ui->SMTPDefRecip->setText(s.text(k::SMTPDefRecip));
    // Read with the primary variant, so the dialog shows the first of SMTPDefSubject's two
    // defaults.
    m_ui->SMTPDefSubject->setText(s.text(k::SMTPDefSubject));
    m_ui->SMTPServer->setText(s.text(k::SMTPServer));
    m_ui->SMTPPort->setValue(s.integer(k::SMTPPort));
    m_ui->SMTPUserAddress->setText(s.text(k::SMTPUserAddress));
    // Clamped like DesktopNotify, so an out-of-range value still selects one of the three items.
    m_ui->SMTPSecurity->setCurrentIndex(qBound(0, s.integer(k::SMTPSecurity), 2));
    m_ui->SMTPAuthUser->setText(s.text(k::SMTPAuthUser));
    m_ui->SMTPAuthPassword->setText(s.text(k::SMTPAuthPassword));
    m_ui->SMTPCAFile->setText(s.text(k::SMTPCAFile));
    m_ui->SMTPStandardHeaders->setChecked(s.boolean(k::SMTPStandardHeaders));
    (s.text(k::Encoding) == encodingUU ? m_ui->EncodingUU : m_ui->EncodingMime)->setChecked(true);
    (s.text(k::CharSet) == charSetAscii ? m_ui->CharSetAscii : m_ui->CharSetIso)->setChecked(true);
}

// Every write happens inside one transaction. An inactive transaction starts ok as false, so it
// can never be committed.
bool ConfigForm::save()
{
    Settings &s = m_settings;
    namespace k = settings;
    Settings::Transaction transaction(s);
    bool ok = transaction.isActive();
    // Each helper ANDs its write result into ok, so writing continues after a failure. Any single
    // failure still ends in fail() rather than commit().
    auto text = [&](const Setting &setting, const QString &value) { ok &= s.setText(setting, value); };
    auto integer = [&](const Setting &setting, int value) { ok &= s.setInteger(setting, value); };
    auto boolean = [&](const Setting &setting, bool value) { ok &= s.setBoolean(setting, value); };

    integer(k::TimerInterval, m_ui->TimerInterval->value());
    integer(k::GeneralFontColor, m_fontColor);
    text(k::GeneralFontName, m_fontName);
    // When pointSize reports no positive size, the rounded fractional size is written instead.
    integer(k::GeneralFontSize, m_font.pointSize() > 0 ? m_font.pointSize() : qRound(m_font.pointSizeF()));
    integer(k::GeneralFontStyle, (m_font.bold() ? Bold : 0) | (m_font.italic() ? Italic : 0)
            | (m_font.underline() ? Underline : 0) | (m_font.strikeOut() ? StrikeOut : 0));
    boolean(k::UseUserId, m_ui->UseUserId->isChecked());
    text(k::UserId, m_ui->UserId->text());
    boolean(k::UseSystemId, m_ui->UseSystemId->isChecked());
    text(k::SystemId, m_ui->SystemId->text());
    boolean(k::MinimizeToSysTray, m_ui->MinimizeToTray->isChecked());
    // Only the letters the user changed: unmapped letters stay absent from the store.
    for (auto it = m_drives.cbegin(); it != m_drives.cend(); ++it) {
        if (it.value() != m_drivesStored.value(it.key()))
            ok &= s.writeString(Settings::Section::Config, driveSetting(it.key()), it.value());
    }

    // The inverse of load's mapping: icon is 1, mini is 2, window is 0.
    integer(k::StartAsWindow, m_ui->StartAsIcon->isChecked() ? 1 : m_ui->StartAsMini->isChecked() ? 2 : 0);
    boolean(k::LoadStartupFile, m_ui->LoadStartupFile->isChecked());
    // The start-up file name is written only while loading is on. Otherwise the stored name stays
    // as it was, even if the field was edited.
    if (m_ui->LoadStartupFile->isChecked())
        text(k::StartupFileName, m_ui->StartupFileName->text());
    boolean(k::LoadStartupFileOnce, m_ui->LoadStartupFileOnce->isChecked());
    boolean(k::DeleteStartupFile, m_ui->DeleteStartupFile->isChecked());

    // The field's text is written even when it only shows the run-time default, so after a save
    // the path is stored explicitly.
    text(k::LogFile, m_ui->LogFile->text());
    boolean(k::LogJobStarts, m_ui->LogJobStarts->isChecked());
    boolean(k::LogJobEnds, m_ui->LogJobEnds->isChecked());
    boolean(k::LogJobPrestarts, m_ui->LogJobPrestarts->isChecked());
    boolean(k::LogJobListChanges, m_ui->LogJobListChanges->isChecked());
    boolean(k::LogEmails, m_ui->LogEmails->isChecked());
    boolean(k::CleanLogAtSOD, m_ui->CleanLogAtSOD->isChecked());
    integer(k::DaysToKeepInLog, m_ui->DaysToKeepInLog->value());
    boolean(k::LogDebugInfo, m_ui->LogDebugInfo->isChecked());

    text(k::HistoryFile, m_ui->HistoryFile->text());
    boolean(k::CaptureOutput, m_ui->CaptureOutput->isChecked());
    integer(k::OutputLimitKB, m_ui->OutputLimitKB->value());
    integer(k::HistoryDays, m_ui->HistoryDays->value());
    integer(k::HistoryRuns, m_ui->HistoryRuns->value());
    integer(k::HistoryLimitMB, m_ui->HistoryLimitMB->value());
    integer(k::NotifyOutputLines, m_ui->NotifyOutputLines->value());
    integer(k::CatchUpDelaySec, m_ui->CatchUpDelaySec->value());
    integer(k::CatchUpSpacingSec, m_ui->CatchUpSpacingSec->value());

    boolean(k::ListStatus, m_ui->ListStatus->isChecked());
    boolean(k::ListSchedule, m_ui->ListSchedule->isChecked());
    boolean(k::ListProgram, m_ui->ListProgram->isChecked());
    boolean(k::ListLastStart, m_ui->ListLastStart->isChecked());
    boolean(k::ListLastEnd, m_ui->ListLastEnd->isChecked());
    boolean(k::ListLastStatus, m_ui->ListLastStatus->isChecked());
    boolean(k::ListNextRun, m_ui->ListNextRun->isChecked());

    boolean(k::UseMaximizePassword, m_ui->UseMaximizePassword->isChecked());
    boolean(k::UseClosePassword, m_ui->UseClosePassword->isChecked());
    boolean(k::UseConfigPassword, m_ui->UseConfigPassword->isChecked());
    boolean(k::UseJobSecure, m_ui->UseJobSecure->isChecked());
    boolean(k::UseRecycleBin, m_ui->UseRecycleBin->isChecked());
    // The combo index 0 to 2 is stored directly as the notify level.
    integer(k::DesktopNotify, m_ui->DesktopNotify->currentIndex());

    boolean(k::AllowMapi, m_ui->AllowMapi->isChecked());
    text(k::MAPIDefRecip, m_ui->MAPIDefRecip->text());
    text(k::MAPIDefSubject, m_ui->MAPIDefSubject->text());
    text(k::SendmailCommand, m_ui->SendmailCommand->text());

    boolean(k::AllowInternet, m_ui->AllowInternet->isChecked());
    text(k::SMTPDefRecip, m_ui->SMTPDefRecip->text());
    text(k::SMTPDefSubject, m_ui->SMTPDefSubject->text());
    text(k::SMTPServer, m_ui->SMTPServer->text());
    integer(k::SMTPPort, m_ui->SMTPPort->value());
    text(k::SMTPUserAddress, m_ui->SMTPUserAddress->text());
    integer(k::SMTPSecurity, m_ui->SMTPSecurity->currentIndex());
    text(k::SMTPAuthUser, m_ui->SMTPAuthUser->text());
    text(k::SMTPAuthPassword, m_ui->SMTPAuthPassword->text());
    text(k::SMTPCAFile, m_ui->SMTPCAFile->text());
    boolean(k::SMTPStandardHeaders, m_ui->SMTPStandardHeaders->isChecked());
    text(k::Encoding, m_ui->EncodingUU->isChecked() ? encodingUU : encodingMime);
    text(k::CharSet, m_ui->CharSetAscii->isChecked() ? charSetAscii : charSetIso);

    // On any failed write the transaction is failed, so none of the changes reach the store.
    // Otherwise commit's own result is returned, so a failed commit also reports false.
    if (!ok) {
        transaction.fail();
        return false;
    }
    return transaction.commit();
}

void ConfigForm::showFont()
{
    m_ui->FontSample->setFont(m_font);
    m_ui->FontSample->setText(m_fontName + u' ' + QString::number(m_font.pointSize()));
    QPalette palette = m_ui->FontSample->palette();
    // The stored colour integer is converted to a QColor with the dialog's palette passed along,
    // and it is shown as the sample's text colour.
    palette.setColor(QPalette::WindowText, WindowsColor::toColor(m_fontColor, this->palette()));
    m_ui->FontSample->setPalette(palette);
}

void ConfigForm::chooseFont()
{
    const auto font = Dialogs::current().font(this, m_font);
    // A cancelled font dialog gives no value and leaves the font, name and sample unchanged.
    if (!font)
        return;
    m_font = *font;
    // The stored name follows the chosen family, and it is the name save writes.
    m_fontName = m_font.family();
    m_fontChanged = true;
    showFont();
}

void ConfigForm::chooseColour()
{
    const auto colour = Dialogs::current().colour(this, WindowsColor::toColor(m_fontColor, palette()));
    if (!colour)
        return;
    // The chosen colour is converted back into the stored integer form that load read and save
    // writes.
    m_fontColor = WindowsColor::fromColor(*colour);
    m_fontChanged = true;
    showFont();
}

void ConfigForm::getSystemOwner()
{
    const QString owner = SystemOwner::name();
    // An empty owner name leaves whatever the field already held.
    if (!owner.isEmpty())
        m_ui->SystemId->setText(owner);
}

void ConfigForm::updateStartupFileControls()
{
    const bool load = m_ui->LoadStartupFile->isChecked();
    m_ui->LoadStartupFileOnce->setEnabled(load);
    m_ui->DeleteStartupFile->setEnabled(load);
}

void ConfigForm::browse(QLineEdit *field, const QString &title, const QString &filter, bool forSaving)
{
    Dialogs &dialogs = Dialogs::current();
    // The dialog starts from the field's current text. An empty result, as from a cancelled
    // dialog, leaves the field unchanged.
    const QString name = forSaving ? dialogs.saveFileName(this, title, field->text(), filter)
                                   : dialogs.openFileName(this, title, field->text(), filter);
    if (!name.isEmpty())
        field->setText(name);
}

void ConfigForm::clearLog()
{
    const QFileInfo file(m_ui->LogFile->text());
    // Only a regular file: a folder, device or pipe named here by mistake is left alone.
    if (m_ui->LogFile->text().isEmpty() || !file.isFile()) {
        Dialogs::current().message(this, Dialogs::Kind::Error, ConfigText::logFileMissing());
        return;
    }
    // The absolute path is used both in the question and when opening, so the user confirms the
    // exact file that gets emptied.
    const QString path = file.absoluteFilePath();
    if (Dialogs::current().question(this, ConfigText::clearLogQuestion(path)) != Dialogs::Answer::Yes)
        return;
    QFile log(path);
    // ExistingOnly keeps a file that vanished after the check from being created anew. resize(0)
    // empties it, and a failure at either step is reported with QFile's error text.
    if (!log.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) || !log.resize(0)) {
        Dialogs::current().message(this, Dialogs::Kind::Error,
            ConfigText::logNotCleared(path, log.errorString()));
        return;
    }
    // Recorded so that run() can reload the log if the dialog is later cancelled.
    m_logCleared = true;
}

void ConfigForm::setPassword()
{
    // The password form's result is not used. Whether a password now exists is read again from
    // m_password where it matters.
    NewPassForm form(m_password, this);
    form.exec();
}

void ConfigForm::showDriveFolder()
{
    // Index to letter; for example, index 3 gives 'd'.
    m_driveShown = QChar(u'a' + m_ui->DriveLetter->currentIndex());
    m_ui->DriveFolder->setText(m_drives.value(m_driveShown));
}

// Stores the edited text under the letter currently shown.
void ConfigForm::keepDriveFolder() { m_drives[m_driveShown] = m_ui->DriveFolder->text(); }

bool ConfigForm::guardsOnWithoutPassword() const
{
    // True when any of the four guards is checked while no password is set.
    return (m_ui->UseMaximizePassword->isChecked() || m_ui->UseClosePassword->isChecked()
               || m_ui->UseConfigPassword->isChecked() || m_ui->UseJobSecure->isChecked())
        && !m_password.isSet();
}

void ConfigForm::saveClicked()
{
    // The password form is offered only when the user answers Yes. Saving goes ahead in every
    // case, whether or not a password ends up set.
    if (guardsOnWithoutPassword()
        && Dialogs::current().question(this, ConfigText::guardsWithoutPassword()) == Dialogs::Answer::Yes)
        setPassword();
    // On failure the message is shown and the dialog stays open with its edits. accept() runs only
    // after a successful save.
    if (!save()) {
        Dialogs::current().message(this, Dialogs::Kind::Error, ConfigText::settingsNotSaved());
        return;
    }
    accept();
}
