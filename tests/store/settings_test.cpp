// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/registry.h"
#include "platform/registryname.h"
#include "store/settings.h"
#include "store/valuecodec.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Section = Settings::Section;

namespace {

// A fresh profile and registry for each test, with settings read through that registry.
class SettingsTest : public ::testing::Test
{
protected:
    TempProfile profile;
    Registry registry;
    Settings settings{registry};
};

TEST_F(SettingsTest, MissingValuesGiveTheTableDefaults)
{
    // Each expectation is the default from the settings table, since nothing has been stored yet.
    EXPECT_EQ(settings.integer(settings::TimerInterval), 250);
    EXPECT_EQ(settings.integer(settings::GeneralFontColor), -2147483640);
    EXPECT_EQ(settings.text(settings::GeneralFontName), u"MS Sans Serif"_s);
    EXPECT_TRUE(settings.boolean(settings::LogJobStarts));
    EXPECT_FALSE(settings.boolean(settings::LogDebugInfo));
    EXPECT_EQ(settings.integer(settings::SMTPPort), 80);
    EXPECT_EQ(settings.text(settings::LogFile), profile.path(u"state/halvorn/voltrane.log"_s));
    EXPECT_EQ(settings.text(settings::SMTPDefSubject), u"Halvorn automatic job notification"_s);
    EXPECT_EQ(settings.text(settings::SMTPDefSubject, Settings::Variant::Alternate),
        u"Quennet System Information"_s);
    // Defaults for the timed-list column widths, indexed by column.
    EXPECT_EQ(settings.timedListColumn(0), 100);
    EXPECT_EQ(settings.timedListColumn(3), 55);
    // Reading creates nothing.
    EXPECT_FALSE(registry.keyExists(Settings::sectionKey(Section::Config)));
}

// The run history's default belongs to the registry: the standard one keeps the plain
// name, another gets a folder named as its bus name is, however its path is spelled; a
// stored sHistoryFile is used as it stands.
TEST_F(SettingsTest, TheHistoryFileDefaultIsTheRegistrysOwn)
{
    EXPECT_EQ(settings.text(settings::HistoryFile), profile.path(u"state/halvorn/history.db"_s));
    QDir().mkpath(profile.path(u"other"_s));
    // A second registry at another path in the profile, used to show how its history default
    // differs.
    Registry other(Registry::Role::ShortLived, profile.path(u"other/registry.db"_s));
    const QString tag = RegistryName::tag(other.path());
    // The tag is R followed by 16 lowercase hex digits.
    EXPECT_TRUE(QRegularExpression(u"^R[0-9a-f]{16}$"_s).match(tag).hasMatch()) << tag.toStdString();
    Settings otherSettings(other);
    EXPECT_EQ(otherSettings.text(settings::HistoryFile),
        profile.path(u"state/halvorn/"_s + tag + u"/history.db"_s));
    ASSERT_TRUE(QFile::link(profile.path(u"other"_s), profile.path(u"alias"_s)));
    // A symlinked spelling of the same folder gives the same tag, so the tag follows the resolved
    // path. The standard registry's tag is empty.
    EXPECT_EQ(RegistryName::tag(profile.path(u"alias/registry.db"_s)), tag);
    EXPECT_TRUE(RegistryName::tag(registry.path()).isEmpty());
    ASSERT_TRUE(otherSettings.setText(settings::HistoryFile, profile.path(u"mine.db"_s)));
    EXPECT_EQ(otherSettings.text(settings::HistoryFile), profile.path(u"mine.db"_s));
}

TEST_F(SettingsTest, TheTableHoldsEachValueOnceWithAReadableDefault)
{
    QSet<QString> seen;
    for (const Setting *row : settings::all()) {
        // The key is the section number plus the uppercased name, so two rows that differ only in
        // letter case count as duplicates.
        const QString id = QString::number(int(row->section)) + row->nameText().toUpper();
        EXPECT_FALSE(seen.contains(id)) << row->nameText().toStdString();
        seen.insert(id);
        const QChar kind = row->nameText().at(0);
        // The name's first letter must match its kind: s for text, i for integer, b for boolean.
        EXPECT_EQ(kind, row->kind == Setting::Kind::Text ? u's' : row->kind == Setting::Kind::Integer ? u'i' : u'b')
            << row->nameText().toStdString();
        // Integer and boolean defaults must parse as integers.
        if (row->kind != Setting::Kind::Text) {
            EXPECT_TRUE(ValueCodec::parseInteger(Settings::defaultText(*row)).has_value())
                << row->nameText().toStdString();
        }
    }
}

TEST_F(SettingsTest, StoredTextsReadByTheEncoding)
{
    // "0x10" reads as 16. Text that does not parse, like "abc", falls back to the table default of
    // 250.
    settings.writeString(Section::Config, u"iTimerInterval"_s, u"0x10"_s);
    EXPECT_EQ(settings.integer(settings::TimerInterval), 16);
    settings.writeString(Section::Config, u"iTimerInterval"_s, u"abc"_s);
    EXPECT_EQ(settings.integer(settings::TimerInterval), 250);
    // Any nonzero number reads as true.
    settings.writeString(Section::Config, u"bUseSystemId"_s, u"2"_s);
    EXPECT_TRUE(settings.boolean(settings::UseSystemId));
    settings.setInteger(settings::PositionWidth, 640);
    // Name lookups ignore letter case. The registry keeps the table's spelling, "iPosition Width".
    EXPECT_TRUE(settings.contains(Section::Config, u"iPOSITION width"_s));
    EXPECT_EQ(registry.readValue(Settings::sectionKey(Section::Config), u"iPosition Width"_s), u"640"_s);
    // The help window's readers use another letter case for the same value.
    settings.setInteger(settings::HelpTop, 12);
    EXPECT_EQ(settings.readInteger(Section::Config, u"ihelptop"_s, 0), 12);
}

TEST_F(SettingsTest, EraseRemovesOneSectionOnly)
{
    settings.writeString(Section::Favorites, u"Editor"_s, u"/usr/bin/vi&&"_s);
    settings.writeString(Section::Favorites, u"Backup"_s, u"/usr/bin/rsync&&-a"_s);
    settings.setText(settings::SystemId, u"WS1"_s);
    const auto favorites = settings.values(Section::Favorites);
    ASSERT_EQ(favorites.size(), 2);
    EXPECT_EQ(favorites[0].first, u"Editor"_s);
    ASSERT_TRUE(settings.erase(Section::Favorites));
    EXPECT_TRUE(settings.values(Section::Favorites).isEmpty());
    EXPECT_EQ(settings.text(settings::SystemId), u"WS1"_s);
}

TEST_F(SettingsTest, ASectionIsReplacedWholeOrNotAtAll)
{
    settings.writeString(Section::Favorites, u"Editor"_s, u"/usr/bin/vi&&"_s);
    const QList<Registry::Value> before = settings.values(Section::Favorites);
    // The empty name in the second pair makes the whole replace fail, so the earlier favorites
    // stay unchanged.
    EXPECT_FALSE(settings.replaceSection(Section::Favorites, {{u"Shell"_s, u"/bin/sh&&"_s}, {QString(), u"x"_s}}));
    EXPECT_EQ(settings.values(Section::Favorites), before);
    {
        // When this scope ends with no further call, the write inside it is dropped, as the next
        // check shows.
        Settings::Transaction transaction(settings);
        settings.setText(settings::SystemId, u"lost"_s);
    }
    EXPECT_FALSE(settings.contains(Section::Config, settings::SystemId.nameText()));

    const QList<Registry::Value> after = {{u"Shell"_s, u"/bin/sh&&"_s}, {u"Top"_s, u"/usr/bin/top&&"_s}};
    ASSERT_TRUE(settings.replaceSection(Section::Favorites, after));
    EXPECT_EQ(settings.values(Section::Favorites), after);
    // Replacing a section with an empty list succeeds and leaves the section empty.
    EXPECT_TRUE(settings.replaceSection(Section::Favorites, {}));
    EXPECT_TRUE(settings.values(Section::Favorites).isEmpty());
}

} // namespace
