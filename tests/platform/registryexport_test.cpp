// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/registry.h"
#include "platform/registryexport.h"
#include "support/tempprofile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A job key with a space and a non-ASCII letter, so key names must survive export too.
const QString job = u"Software\\Tarnwick\\Halvorn\\TimedJobs\\Mail ü"_s;

TEST(RegistryExport, RoundTripsEveryValueExactly)
{
    TempProfile profile;
    Registry registry;
    // Each value is an awkward case for a line-based text format: bare and CRLF line ends, blanks
    // at both ends, a literal %41 that must not come back as an escape, names starting with =, [,
    // ; or a space, empty data, control characters, and characters beyond the BMP.
    const QList<Registry::Value> values = {
        {u"sJobName"_s, u"Mail ü"_s},
        {u"sEmailText"_s, u"Dear all,\r\nline two\nline three\r\n"_s},
        {u"sTrailing"_s, u"  blanks both ends  "_s},
        {u"sPercent"_s, u"100% = %41 \\ \"quoted\""_s},
        {u"s=odd name"_s, u"=starts with equals"_s},
        {u"[bracketed"_s, u"[x]"_s},
        {u";semi"_s, u";"_s},
        {u" blank"_s, QString()},
        {u"sControl"_s, u"tab\there\x01\x7f"_s},
        {u"sWide"_s, u"日本語 😀"_s},
    };
    for (const auto &v : values)
        ASSERT_TRUE(registry.writeValue(job, v.first, v.second));
    // A child key with no values must still be exported and recreated.
    registry.createKey(job + u"\\Empty child"_s);

    // The root is asked for in different case, yet the export heading uses the stored spelling.
    const QString text = RegistryExport::exportTree(registry, u"software\\TARNWICK"_s);
    EXPECT_TRUE(text.startsWith(u"Halvorn registry export 1\n[Software\\Tarnwick]\n"_s)) << text.toStdString();
    registry.deleteKey(u"Software"_s);
    QString error;
    ASSERT_TRUE(RegistryExport::importText(registry, text, &error)) << error.toStdString();
    // Comparing the lists checks the data, the name spellings and the value order.
    EXPECT_EQ(registry.values(job), values);
    EXPECT_TRUE(registry.keyExists(job + u"\\Empty child"_s));
    EXPECT_EQ(RegistryExport::exportTree(registry, u"Software\\Tarnwick"_s), text);
}

TEST(RegistryExport, AcceptsWindowsLineEndsAndComments)
{
    TempProfile profile;
    Registry registry;
    // CRLF line ends, ; comment lines and blank lines are all accepted, and %0D%0A decodes to CR
    // LF.
    const QString text = u"Halvorn registry export 1\r\n; a comment\r\n\r\n[A\\B]\r\nsX=1\r\nsY=a%0D%0Ab\r\n"_s;
    ASSERT_TRUE(RegistryExport::importText(registry, text, nullptr));
    EXPECT_EQ(registry.readValue(u"A\\B"_s, u"sX"_s), u"1"_s);
    EXPECT_EQ(registry.readValue(u"A\\B"_s, u"sY"_s), u"a\r\nb"_s);
}

TEST(RegistryExport, AFaultyFileChangesNothingAndSaysWhere)
{
    struct Case { QString text; QString where; };
    // Each faulty text must report the line at fault. The faults are a missing header, a value
    // before any key, a line without "=", short or non-hex escapes, an empty key name, an unclosed
    // bracket, an empty value name, escapes that make invalid UTF-8, and a path one level past
    // maxDepth.
    const Case cases[] = {
        {u"[A]\nsX=1\n"_s, u"line 1"_s},
        {u"Halvorn registry export 1\nsX=1\n"_s, u"line 2"_s},
        {u"Halvorn registry export 1\n[A]\nsX=1\nno equals\n"_s, u"line 4"_s},
        {u"Halvorn registry export 1\n[A]\nsX=%4\n"_s, u"line 3"_s},
        {u"Halvorn registry export 1\n[A]\nsX=%+1x\n"_s, u"line 3"_s},
        {u"Halvorn registry export 1\n[A\\\\B]\n"_s, u"line 2"_s},
        {u"Halvorn registry export 1\n[A\n"_s, u"line 2"_s},
        {u"Halvorn registry export 1\n[A]\nsX=1\n=empty name\n"_s, u"line 4"_s},
        {u"Halvorn registry export 1\n[A]\nsX=%FF%FE\n"_s, u"line 3"_s},
        {u"Halvorn registry export 1\n[A]\n[B%C3]\n"_s, u"line 3"_s},
        {u"Halvorn registry export 1\n[A]\n["_s + QString(u"k\\"_s).repeated(Registry::maxDepth) + u"k]\n"_s,
            u"line 3"_s},
    };
    for (const Case &c : cases) {
        TempProfile profile;
        Registry registry;
        registry.writeValue(u"A"_s, u"sX"_s, u"kept"_s);
        QString error;
        EXPECT_FALSE(RegistryExport::importText(registry, c.text, &error)) << c.text.toStdString();
        EXPECT_TRUE(error.startsWith(c.where)) << error.toStdString();
        // Each case uses a fresh profile, and the value written before the import must survive the
        // failed import.
        EXPECT_EQ(registry.readValue(u"A"_s, u"sX"_s), u"kept"_s);
    }
    // Raw bytes that are not UTF-8 would turn into U+FFFD.
    TempProfile profile;
    Registry registry;
    QString error;
    // An invalid UTF-8 byte sequence is rejected rather than replaced, and key A is not created.
    EXPECT_FALSE(RegistryExport::importData(registry, "Halvorn registry export 1\n[A]\nsX=\xc3\x28\n", &error));
    EXPECT_TRUE(error.startsWith(u"line 3"_s)) << error.toStdString();
    EXPECT_FALSE(registry.keyExists(u"A"_s));
    EXPECT_TRUE(RegistryExport::importData(registry, "Halvorn registry export 1\n[A]\nsX=\xc3\xa9\n", &error));
    EXPECT_EQ(registry.readValue(u"A"_s, u"sX"_s), u"\u00e9"_s);
}

} // namespace
