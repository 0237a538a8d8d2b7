// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QList>

// How voltranectl shows times and tables to a person.
namespace TimeText {

// Date and time in the user's locale, with the weekday; "-" for none.
QString when(const QDateTime &time);
// "in 5h 2min", "3h ago", "now"; "-" for none.
QString relative(const QDateTime &time, const QDateTime &now);
// Aligned columns: the header row first; the last column is not padded.
QString table(const QList<QStringList> &rows);

} // namespace TimeText
