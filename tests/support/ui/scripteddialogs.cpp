// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "support/ui/scripteddialogs.h"

#include <gtest/gtest.h>

namespace {

// Looked up by the enum's integer value, so this array must follow the enum's order and cover
// every value.
const char *kindName(Dialogs::Kind kind)
{
    static const char *const names[] = {"Information", "Warning", "Error", "Question", "Prompt",
        "OpenFile", "OpenFiles", "SaveFile", "Folder", "Font", "Colour"};
    return names[static_cast<int>(kind)];
}

} // namespace

ScriptedDialogs::ScriptedDialogs() : m_override(*this) {}

// Each leftover expectation is reported as a non-fatal failure of the running test.
ScriptedDialogs::~ScriptedDialogs()
{
    for (const Expected &left : m_expected)
        ADD_FAILURE() << "expected dialog never shown: " << kindName(left.kind) << " \""
                      << left.text.toStdString() << '"';
}

// Returns itself so expectations can be chained; they are consumed first in, first out.
ScriptedDialogs &ScriptedDialogs::expect(Kind kind, const QString &text, Reply reply)
{
    m_expected.append({kind, text, std::move(reply)});
    return *this;
}

// Records the dialog before any check, so seen() also lists unexpected and mismatched ones. A
// mismatched expectation is consumed all the same, so the next dialog is compared with the one
// after it. Kind and text must match exactly.
std::optional<ScriptedDialogs::Reply> ScriptedDialogs::take(Kind kind, const QString &text)
{
    m_seen.append({kind, text});
    if (m_expected.isEmpty()) {
        ADD_FAILURE() << "unexpected dialog: " << kindName(kind) << " \"" << text.toStdString()
                      << '"';
        return std::nullopt;
    }
    const Expected next = m_expected.takeFirst();
    if (next.kind != kind || next.text != text) {
        ADD_FAILURE() << "dialog shown: " << kindName(kind) << " \"" << text.toStdString()
                      << "\"; expected: " << kindName(next.kind) << " \""
                      << next.text.toStdString() << '"';
        return std::nullopt;
    }
    return next.reply;
}

void ScriptedDialogs::message(QWidget *, Kind kind, const QString &text, const QString &)
{
    take(kind, text);
}

Dialogs::Answer ScriptedDialogs::question(QWidget *, const QString &text, Buttons buttons,
    const QString &)
{
    const auto reply = take(Kind::Question, text);
    // The entry take() just appended; the buttons are recorded even when the dialog did not match.
    m_seen.last().buttons = buttons;
    if (reply && std::holds_alternative<Answer>(*reply))
        return std::get<Answer>(*reply);
    // Without an Answer reply (a mismatch or a monostate), yes/no questions answer No and every
    // other question answers Cancel.
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo ? Answer::No
                                                                        : Answer::Cancel;
}

std::optional<QString> ScriptedDialogs::prompt(QWidget *, const QString &title,
    const QString &, const QString &, bool)
{
    // Prompts are matched on their title.
    const auto reply = take(Kind::Prompt, title);
    if (reply && std::holds_alternative<QString>(*reply))
        return std::get<QString>(*reply);
    return std::nullopt;
}

// Shared by the file and folder dialogs: a cancel, a mismatch or a reply of another type gives an
// empty string.
QString ScriptedDialogs::textReply(Kind kind, const QString &text)
{
    const auto reply = take(kind, text);
    if (reply && std::holds_alternative<QString>(*reply))
        return std::get<QString>(*reply);
    return {};
}

QString ScriptedDialogs::openFileName(QWidget *, const QString &title, const QString &,
    const QString &)
{
    return textReply(Kind::OpenFile, title);
}

QStringList ScriptedDialogs::openFileNames(QWidget *, const QString &title, const QString &,
    const QString &)
{
    const auto reply = take(Kind::OpenFiles, title);
    if (reply && std::holds_alternative<QStringList>(*reply))
        return std::get<QStringList>(*reply);
    return {};
}

QString ScriptedDialogs::saveFileName(QWidget *, const QString &title, const QString &,
    const QString &)
{
    return textReply(Kind::SaveFile, title);
}

QString ScriptedDialogs::folderName(QWidget *, const QString &title, const QString &)
{
    return textReply(Kind::Folder, title);
}

std::optional<QFont> ScriptedDialogs::font(QWidget *, const QFont &)
{
    // Font and colour dialogs are matched with an empty text, so their expectations pass
    // QString().
    const auto reply = take(Kind::Font, QString());
    if (reply && std::holds_alternative<QFont>(*reply))
        return std::get<QFont>(*reply);
    return std::nullopt;
}

std::optional<QColor> ScriptedDialogs::colour(QWidget *, const QColor &)
{
    const auto reply = take(Kind::Colour, QString());
    if (reply && std::holds_alternative<QColor>(*reply))
        return std::get<QColor>(*reply);
    return std::nullopt;
}
