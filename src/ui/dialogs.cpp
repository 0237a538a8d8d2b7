// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/dialogs.h"

#include "ui/mainformtext.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

// Null means no test override is installed.
Dialogs *Dialogs::s_current = nullptr;

Dialogs &Dialogs::current()
{
    // The real dialogs are a function-local static, built on first use and shared by every later
    // call.
    static QtDialogs real;
    return s_current ? *s_current : real;
}

// Overrides nest: each one remembers the instance it replaced and puts it back in its destructor.
// They must therefore end in the reverse order of their creation.
Dialogs::Override::Override(Dialogs &dialogs) : m_previous(s_current) { s_current = &dialogs; }

Dialogs::Override::~Override() { s_current = m_previous; }

namespace {

QString titleOr(const QString &title)
{
    // An empty title falls back to the program's caption.
    return title.isEmpty() ? MainFormText::caption() : title;
}

} // namespace

void QtDialogs::message(QWidget *parent, Kind kind, const QString &text, const QString &title)
{
    // Any kind other than Warning or Error, including Question or the file kinds, gets the
    // information icon.
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == Kind::Warning)
        icon = QMessageBox::Warning;
    else if (kind == Kind::Error)
        icon = QMessageBox::Critical;
    QMessageBox box(icon, titleOr(title), text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogs::notice(QWidget *parent, const QString &text, const QString &title)
{
    // Created on the heap and non-modal, so the call returns at once. WA_DeleteOnClose frees the
    // box when the user closes it.
    auto *box = new QMessageBox(QMessageBox::Information, titleOr(title), text, QMessageBox::Ok, parent);
    // A long list (a copy of many files) keeps the box on the screen: the rest scrolls.
    constexpr int shownLines = 15;
    const QStringList lines = text.split(u'\n');
    // For a 20-line text, the box shows the first 15 lines and a line with an ellipsis. The full
    // 20 lines go into the expandable details.
    if (lines.size() > shownLines) {
        box->setText(lines.first(shownLines).join(u'\n') + QStringLiteral("\n\u2026"));
        box->setDetailedText(text);
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

Dialogs::Answer QtDialogs::question(QWidget *parent, const QString &text, Buttons buttons,
    const QString &title)
{
    QMessageBox::StandardButtons standard;
    switch (buttons) {
    case Buttons::Ok: standard = QMessageBox::Ok; break;
    case Buttons::OkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo:
    // YesNoDefaultNo shows the same two buttons as YesNo; only its default button differs, set
    // below.
    case Buttons::YesNoDefaultNo: standard = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(QMessageBox::Question, titleOr(title), text, standard, parent);
    if (buttons == Buttons::YesNoDefaultNo)
        box.setDefaultButton(QMessageBox::No);
    // exec() returns the standard button that closed the box.
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Cancel, Esc or the close box land here. Ok, OkCancel and YesNoCancel boxes report Cancel;
    // the two Yes/No kinds report No.
    default:
        // Esc or the close box on a box without Cancel counts as No.
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo ? Answer::No
                                                                                : Answer::Cancel;
    }
}

std::optional<QString> QtDialogs::prompt(QWidget *parent, const QString &title,
    const QString &label, const QString &initial, bool password)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, titleOr(title), label,
        password ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    // ok is false only when cancelled. An accepted empty line is still returned as an empty
    // string, not as nullopt.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::openFileName(QWidget *parent, const QString &title, const QString &path,
    const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, path, filter);
}

QStringList QtDialogs::openFileNames(QWidget *parent, const QString &title,
    const QString &path, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, title, path, filter);
}

QString QtDialogs::saveFileName(QWidget *parent, const QString &title, const QString &path,
    const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, path, filter);
}

QString QtDialogs::saveFileNameUnconfirmed(QWidget *parent, const QString &title,
    const QString &path, const QString &filter)
{
    // The same save dialog as saveFileName, with the overwrite question turned off.
    return QFileDialog::getSaveFileName(parent, title, path, filter, nullptr,
        QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::folderName(QWidget *parent, const QString &title, const QString &path)
{
    return QFileDialog::getExistingDirectory(parent, title, path);
}

std::optional<QFont> QtDialogs::font(QWidget *parent, const QFont &initial)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
    if (!ok)
        return std::nullopt;
    return chosen;
}

std::optional<QColor> QtDialogs::colour(QWidget *parent, const QColor &initial)
{
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // QColorDialog gives an invalid colour when cancelled.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}
