// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/dialogjoblistuser.h"

#include "ui/dialogs.h"
#include "ui/passwordguard.h"

#include <QCoreApplication>

QString DialogJobListUser::saveTitle()
{
    // All three texts are translated in the "MainForm" context, so they are looked up with the
    // main window's translations.
    return QCoreApplication::translate("MainForm", "Save Job list to File");
}

QString DialogJobListUser::openTitle()
{
    return QCoreApplication::translate("MainForm", "Read Job list from file");
}

QString DialogJobListUser::filter()
{
    return QCoreApplication::translate("MainForm", "Job lists (*.sav);;All files (*)");
}

std::optional<QString> DialogJobListUser::chooseSaveFile(const QString &preset)
{
    // The save dialog does not ask about replacing a file. The job list code asks that itself
    // through askYesNo.
    const QString path = Dialogs::current().saveFileNameUnconfirmed(m_parent, saveTitle(), preset, filter());
    // The dialogs give an empty path on cancel, and that becomes nullopt for the caller.
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> DialogJobListUser::chooseOpenFile(const QString &preset)
{
    const QString path = Dialogs::current().openFileName(m_parent, openTitle(), preset, filter());
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

bool DialogJobListUser::askYesNo(Question question, const QString &text)
{
    // Yes to the whole-list question deletes every job: Enter must not.
    const Dialogs::Buttons buttons = question == Question::ReplaceJobList
        ? Dialogs::Buttons::YesNoDefaultNo
        : Dialogs::Buttons::YesNo;
    // Only Yes returns true. No, Esc and the close box all give false.
    return Dialogs::current().question(m_parent, text, buttons) == Dialogs::Answer::Yes;
}

bool DialogJobListUser::allowSecureChange(const QString &job)
{
    // With no guard every secure job may change. Otherwise the guard decides, given the parent and
    // the job's name.
    return !m_guard || m_guard->allow(m_parent, PasswordGuard::Action::EditSecureJob, job);
}

void DialogJobListUser::showMessage(const QString &text)
{
    // Blocks until the box is closed, as every Dialogs::message does.
    Dialogs::current().message(m_parent, Dialogs::Kind::Information, text);
}
