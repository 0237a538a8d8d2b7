// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/help/helptopics.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A window text as the user sees it: without its mnemonic marks, "&&" read as "&".
QString shown(QString text)
{
    text.replace(u"\\\""_s, u"\""_s).replace(u"\\\\"_s, u"\\"_s);
    text.replace(u"&&"_s, QChar(0xE000));
    text.remove(u'&');
    text.replace(QChar(0xE000), u'&');
    return text;
}

// Every text of the program's own catalogues: the string literals of its sources and the
// strings of its window designs.
QSet<QString> programTexts()
{
    QSet<QString> texts;
    static const QRegularExpression literal(uR"re("((?:[^"\\\n]|\\.)*)")re"_s);
    static const QRegularExpression designed(uR"re(<string>(.*?)</string>)re"_s,
        QRegularExpression::DotMatchesEverythingOption);
    QDirIterator it(QStringLiteral(HALVORN_SOURCE_DIR), {u"*.cpp"_s, u"*.h"_s, u"*.ui"_s},
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        if (path.endsWith(u".ui"_s)) {
            for (const auto &m : designed.globalMatch(source)) {
                QString text = m.captured(1);
                text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s)
                    .replace(u"&quot;"_s, u"\""_s).replace(u"&amp;"_s, u"&"_s);
                texts.insert(shown(text));
            }
        } else {
            for (const auto &m : literal.globalMatch(source))
                texts.insert(shown(m.captured(1)));
        }
    }
    return texts;
}

// Whether a quoted help text is one of the program's: a whole text, one without its
// trailing "...", a text's opening when the quote ends in ":" (a log line's start) or
// holds "…" for what varies, or another topic's title.
bool isProgramText(const QString &quote, const QSet<QString> &texts, const QSet<QString> &titles)
{
    if (texts.contains(quote) || texts.contains(quote + u"..."_s) || titles.contains(quote))
        return true;
    const qsizetype varies = quote.indexOf(u'…');
    if (varies >= 0 || quote.endsWith(u':')) {
        const QString opening = varies >= 0 ? quote.left(varies) : quote;
        for (const QString &text : texts) {
            if (text.startsWith(opening))
                return true;
        }
    }
    return false;
}

// The help quotes the windows' texts in double quotes: each must still be there, so the
// help cannot drift from the windows. Examples and commands are never in double quotes.
TEST(HelpQuotes, EveryQuotedTextIsTheProgramsOwn)
{
    const QSet<QString> texts = programTexts();
    ASSERT_GT(texts.size(), 1000);
    QSet<QString> titles;
    for (const auto &entry : HelpTopics::entries()) {
        const QString title = entry.title.trimmed();
        titles.insert(title.section(u". "_s, 1));
    }
    static const QRegularExpression quoted(uR"re("([^"\n]+)")re"_s);
    int quotes = 0;
    for (const auto &entry : HelpTopics::entries()) {
        const QString raw = HelpTopics::rawText(entry.number);
        for (const auto &m : quoted.globalMatch(raw)) {
            ++quotes;
            EXPECT_TRUE(isProgramText(m.captured(1), texts, titles))
                << "topic " << entry.number << ": \"" << m.captured(1).toStdString() << '"';
        }
    }
    EXPECT_GT(quotes, 50);
}

// The check itself: a changed label is caught, mnemonics and "..." are not differences.
TEST(HelpQuotes, TheCheckTellsAChangedLabelFromAMnemonic)
{
    const QSet<QString> texts{shown(u"&Read Job list from file"_s), shown(u"Print Set&up..."_s),
        shown(u"Job List File Read: File: "_s), shown(u"Log &&More"_s)};
    const QSet<QString> none;
    EXPECT_TRUE(isProgramText(u"Read Job list from file"_s, texts, none));
    EXPECT_TRUE(isProgramText(u"Print Setup"_s, texts, none));
    EXPECT_TRUE(isProgramText(u"Job List File Read:"_s, texts, none));
    EXPECT_TRUE(isProgramText(u"Log &More"_s, texts, none));
    EXPECT_FALSE(isProgramText(u"Read Job List from file"_s, texts, none));
    EXPECT_FALSE(isProgramText(u"P&rint"_s, texts, none));
    EXPECT_FALSE(isProgramText(u"Log debug info"_s, texts, none));
}

} // namespace
