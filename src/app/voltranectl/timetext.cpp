// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "timetext.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TimeText {

// Shows the weekday name in the system locale, the ISO date, then the locale's short time.
QString when(const QDateTime &time)
{
    if (!time.isValid())
        return u"-"_s;
    const QLocale locale = QLocale::system();
    return locale.toString(time.date(), u"ddd"_s) + u' ' + time.date().toString(Qt::ISODate)
        + u' ' + locale.toString(time.time(), QLocale::ShortFormat);
}

QString relative(const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid())
        return u"-"_s;
    // `seconds` is positive when `time` lies ahead of `now`.
    const qint64 seconds = now.secsTo(time);
    const qint64 span = std::abs(seconds);
    // Anything within a minute, past or future, reads "now".
    if (span < 60)
        return u"now"_s;
    const qint64 minutes = span / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    QString text;
    // Only the two largest units are kept, and a zero second unit is dropped. For example, 93784 s
    // gives 1563 min, 26 h and 1 d, so "1d 2h"; 7200 s gives "2h".
    if (days > 0)
        text = QString::number(days) + u"d"_s + (hours % 24 ? u" "_s + QString::number(hours % 24) + u"h"_s : QString());
    else if (hours > 0)
        text = QString::number(hours) + u"h"_s + (minutes % 60 ? u" "_s + QString::number(minutes % 60) + u"min"_s : QString());
    else
        text = QString::number(minutes) + u"min"_s;
    return seconds > 0 ? u"in "_s + text : text + u" ago"_s;
}

// Each column's width is the longest cell in that column across all rows, header included, and
// rows may differ in length. Each cell but a row's last is padded to its width plus two blanks, so
// lines end without trailing blanks.
QString table(const QList<QStringList> &rows)
{
    QList<qsizetype> widths;
    for (const QStringList &row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    QString text;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        text += line + u'\n';
    }
    return text;
}

} // namespace TimeText
