// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/busaddress.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// serviceFor turns a registry path into a bus name: the standard registry gets the bare name, and
// any other path gets the prefix ".R" plus 16 more characters, which differ between the two other
// paths tried.
TEST(BusAddress, TheStandardRegistryOwnsThePlainNameAndEveryOtherOneItsOwn)
{
    TempProfile profile;
    const QString standard = profile.path(u"config/halvorn/registry.db"_s);
    EXPECT_EQ(BusAddress::serviceFor(standard), u"org.halvorn.Scheduler1"_s);

    const QString other = profile.path(u"other.db"_s);
    const QString name = BusAddress::serviceFor(other);
    EXPECT_TRUE(name.startsWith(u"org.halvorn.Scheduler1.R"_s)) << name.toStdString();
    // Only the length of the 16-character tail is checked, not its content.
    EXPECT_EQ(name.size(), u"org.halvorn.Scheduler1.R"_s.size() + 16);
    EXPECT_NE(name, BusAddress::serviceFor(profile.path(u"third.db"_s)));

    // A path through a symbolic link, or written another way, names the same registry.
    QDir().mkpath(profile.path(u"real"_s));
    ASSERT_TRUE(QFile::link(profile.path(u"real"_s), profile.path(u"link"_s)));
    // A path through a symbolic link, a path with ".." steps, and the plain path all give one
    // name, so the path is resolved before the name is made.
    EXPECT_EQ(BusAddress::serviceFor(profile.path(u"link/r.db"_s)), BusAddress::serviceFor(profile.path(u"real/r.db"_s)));
    EXPECT_EQ(BusAddress::serviceFor(profile.path(u"real/../other.db"_s)), name);
    EXPECT_EQ(BusAddress::serviceFor(profile.path(u"config/halvorn/../halvorn/registry.db"_s)),
        u"org.halvorn.Scheduler1"_s);
}
