// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/uninstallscript.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Makes any missing parent folders first, so one call can place a file deep inside the temporary
// profile. A failed open ends only this helper, not the calling test.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
}

// Lists files and folders below root, relative to it, in sorted order. Because empty folders are
// included, comparing the list checks exactly what the script left behind. mid(root.size() + 1)
// drops the root and the slash after it.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(root.size() + 1));
    files.sort();
    return files;
}

// Runs /bin/sh with the given arguments and waits without a time limit. Standard input comes from
// the null device, so a script that reads input gets end-of-file instead of hanging. A crashed
// shell returns -1, so a crash can never look like exit code 0.
int runShell(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(u"/bin/sh"_s, arguments);
    process.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class UninstallScriptTest : public ::testing::Test
{
protected:
    TempProfile profile;
};

// The folder name holds an apostrophe and a space, which tests the script's quoting. Only the
// three program files may go. The user's notes, log and x.bat stay, and so do the unrelated menu
// entry and the registry.
TEST_F(UninstallScriptTest, RemovesExactlyItsOwnFilesAndItself)
{
    // A program folder of its own, with the user's files beside the program's.
    const QString folder = profile.path(u"opt/it's halvorn"_s);
    const QString program = folder + u"/voltrane"_s;
    for (const QString &name : {u"voltrane"_s, u"voltraned"_s, u"voltrane-reg"_s, u"notes.txt"_s, u"voltrane.log"_s, u"x.bat"_s})
        touch(folder + u'/' + name);
    const QString menuItem = profile.path(u"data/applications/halvorn-halvorn-item.desktop"_s);
    const QString unrelated = profile.path(u"data/applications/halvorn-other.desktop"_s);
    touch(menuItem);
    touch(unrelated);
    touch(profile.registryPath());

    // The autostart file is never created, so the script must pass over a missing file without
    // failing.
    const UninstallScript script(program, {menuItem, profile.path(u"config/autostart/voltrane.desktop"_s)});
    EXPECT_FALSE(script.packageManaged());
    EXPECT_TRUE(script.removesProgram());
    // Per user, never beside a program other users may share.
    EXPECT_EQ(script.path(), profile.path(u"data/halvorn/uninstall.sh"_s));
    ASSERT_TRUE(script.write());
    // Every group and other bit. The script must be executable by its owner and by nobody else.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_TRUE(QFile::permissions(script.path()).testFlag(QFile::ExeOwner));
    EXPECT_FALSE(QFile::permissions(script.path()) & others);
    // With no '*', the script holds no glob that could match files it did not name.
    EXPECT_FALSE(script.text().contains(u'*'));
    // sh -n only parses the script, which checks its syntax before the real run.
    EXPECT_EQ(runShell({u"-n"_s, script.path()}), 0);

    QString output;
    EXPECT_EQ(runShell({script.path()}, &output), 0);
    EXPECT_TRUE(output.startsWith(u"Halvorn 95/NT Uninstalled.. \nAll that remains is to remove the Uninstall routines...\n"_s))
        << qPrintable(output);
    // The expected listing has no data/halvorn folder, so the script removed both itself and its
    // folder. The runtime and state folders come from the profile.
    EXPECT_EQ(filesBelow(profile.root()), QStringList({u"config"_s, u"config/halvorn"_s, u"config/halvorn/registry.db"_s,
        u"data"_s, u"data/applications"_s, u"data/applications/halvorn-other.desktop"_s, u"opt"_s,
        u"opt/it's halvorn"_s, u"opt/it's halvorn/notes.txt"_s, u"opt/it's halvorn/voltrane.log"_s,
        u"opt/it's halvorn/x.bat"_s, u"runtime"_s, u"state"_s}));
}

// Both folders hold only the program. The emptied opt/halvorn must disappear, while local/bin must
// stay even when empty: exists() is expected to be true only for the folder ending in /bin.
TEST_F(UninstallScriptTest, AnEmptyProgramFolderGoesButNeverABinFolder)
{
    for (const QString &folder : {profile.path(u"opt/halvorn"_s), profile.path(u"local/bin"_s)}) {
        touch(folder + u"/voltrane"_s);
        const UninstallScript script(folder + u"/voltrane"_s, {});
        ASSERT_TRUE(script.write());
        EXPECT_EQ(runShell({script.path()}), 0);
        EXPECT_EQ(QFileInfo::exists(folder), folder.endsWith(u"/bin"_s)) << qPrintable(folder);
    }
}

// A program this user did not install (a root-owned folder outside /usr, a shared build
// folder of another user) is neither removed nor taken for a package.
TEST_F(UninstallScriptTest, AProgramSomeoneElseInstalledStays)
{
    const QString item = profile.path(u"data/applications/halvorn-halvorn-item.desktop"_s);
    touch(item);
    const QString program = u"/opt/halvorn-of-another-user/voltrane"_s; // not ours to remove
    const UninstallScript script(program, {item});
    EXPECT_FALSE(script.packageManaged());
    EXPECT_FALSE(script.removesProgram());
    // The program's path never appears in the text, so nothing in the script can touch that
    // folder.
    EXPECT_FALSE(script.text().contains(program));
    ASSERT_TRUE(script.write());
    QString output;
    EXPECT_EQ(runShell({script.path()}, &output), 0);
    EXPECT_TRUE(output.contains(UninstallScript::keptHint));
    EXPECT_FALSE(output.contains(UninstallScript::packageHint));
    // The menu item is still removed, and the script removes itself, even though the program
    // stays.
    EXPECT_FALSE(QFile::exists(item));
    EXPECT_FALSE(QFile::exists(script.path()));
}

TEST_F(UninstallScriptTest, APackagedProgramKeepsItsFilesAndTellsHowToRemoveThePackage)
{
    const QString item = profile.path(u"data/applications/halvorn-halvorn-item.desktop"_s);
    touch(item);
    // A program under /usr/bin counts as package managed. The script still goes to the per-user
    // data folder.
    const UninstallScript script(u"/usr/bin/voltrane"_s, {item});
    EXPECT_TRUE(script.packageManaged());
    EXPECT_EQ(script.path(), profile.path(u"data/halvorn/uninstall.sh"_s));
    // No /usr/bin path in the text means the script removes no packaged file.
    EXPECT_FALSE(script.text().contains(u"/usr/bin"_s));
    ASSERT_TRUE(script.write());
    QString output;
    EXPECT_EQ(runShell({script.path()}, &output), 0);
    EXPECT_TRUE(output.contains(UninstallScript::packageHint));
    EXPECT_FALSE(QFile::exists(item));
    EXPECT_FALSE(QFile::exists(script.path()));
}

} // namespace
