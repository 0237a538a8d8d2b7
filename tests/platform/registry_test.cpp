// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/registry.h"
#include "support/files.h"
#include "support/tempprofile.h"
#include "support/writelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Key under which most tests here store their job subkeys; path components are separated by single
// backslashes.
const QString jobs = u"Software\\Tarnwick\\Halvorn\\TimedJobs"_s;

// Each test gets a fresh temporary profile and a registry in the Scheduler role at that profile's
// registry path. The profile must stay declared before the registry: members are built in
// declaration order, so the registry opens only once the profile exists, and it is closed before
// the profile is torn down.
class RegistryTest : public ::testing::Test
{
protected:
    TempProfile profile;
    Registry registry{Registry::Role::Scheduler};
};

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    ASSERT_TRUE(registry.isUsable());
    EXPECT_EQ(registry.path(), profile.registryPath());
    // The second write spells the key path and the value name differently; both fold to the same
    // names, so it overwrites "one".
    ASSERT_TRUE(registry.writeValue(jobs + u"\\Backup"_s, u"sEmailText"_s, u"one"_s));
    ASSERT_TRUE(registry.writeValue(u"SOFTWARE\\tarnwick\\HALVORN\\timedjobs\\BACKUP"_s,
        u"sEMailText"_s, u"two"_s));
    // A third spelling still finds the value, and it now reads "two".
    EXPECT_EQ(registry.readValue(jobs + u"\\backup"_s, u"SEMAILTEXT"_s), u"two"_s);
    // Only one subkey exists, and it keeps the spelling of the first write ("Backup"), not
    // "BACKUP".
    EXPECT_EQ(registry.subKeys(jobs), QStringList{u"Backup"_s});
    const auto values = registry.values(jobs + u"\\Backup"_s);
    ASSERT_EQ(values.size(), 1);
    // The value name likewise keeps its first spelling, "sEmailText", not the later "sEMailText".
    EXPECT_EQ(values[0].first, u"sEmailText"_s);
    // Non-ASCII names fold too.
    registry.writeValue(jobs + u"\\Übung"_s, u"sJobName"_s, u"Übung"_s);
    // "Übung" and "üBUNG" differ beyond ASCII, so this checks that folding is not limited to A–Z.
    EXPECT_TRUE(registry.keyExists(jobs + u"\\üBUNG"_s));
}

// A file removed, or replaced by a rename, under an open connection is no longer the file
// other programs read: the scheduler must be able to tell.
TEST_F(RegistryTest, KnowsWhenItsPathNamesAnotherFileOrNone)
{
    ASSERT_TRUE(registry.writeValue(u"Software\\A"_s, u"v"_s, u"1"_s));
    EXPECT_TRUE(registry.isAtItsPath());
    // Replaced by a rename (as a restored copy would be).
    writeFile(profile.path(u"copy.db"_s), "not opened by anyone");
    // rename() swaps the directory entry to a different file, while the registry's connection
    // keeps the old file open.
    ASSERT_EQ(::rename(QFile::encodeName(profile.path(u"copy.db"_s)).constData(),
                  QFile::encodeName(registry.path()).constData()), 0);
    EXPECT_FALSE(registry.isAtItsPath());
    // What the connection holds is still readable to it.
    EXPECT_EQ(registry.readValue(u"Software\\A"_s, u"v"_s), u"1"_s);

    // Removed.
    Registry second(Registry::Role::ShortLived, profile.path(u"second.db"_s));
    ASSERT_TRUE(second.isUsable());
    EXPECT_TRUE(second.isAtItsPath());
    // Unlinking removes the name while the open file lives on, so the path names no file at all.
    ASSERT_EQ(::unlink(QFile::encodeName(second.path()).constData()), 0);
    EXPECT_FALSE(second.isAtItsPath());
}

// The expected order compares upper-cased names: "AB" < "ALPHA" because B < L, and "ALPHA" < "A_B"
// because L (0x4C) < _ (0x5F). In lower case, "_" would sort before every letter and put "a_b"
// first.
TEST_F(RegistryTest, SubKeysListInCaseInsensitiveOrderValuesInFirstWrittenOrder)
{
    // Upper-case order, as the Windows registry lists: "_" sorts after the letters.
    for (const QString &name : {u"delta"_s, u"Alpha"_s, u"charlie"_s, u"Bravo"_s, u"a_b"_s, u"ab"_s})
        registry.createKey(jobs + u'\\' + name);
    EXPECT_EQ(registry.subKeys(jobs),
        (QStringList{u"ab"_s, u"Alpha"_s, u"a_b"_s, u"Bravo"_s, u"charlie"_s, u"delta"_s}));

    const QString key = jobs + u"\\Alpha"_s;
    registry.writeValue(key, u"sZ"_s, u"1"_s);
    registry.writeValue(key, u"sA"_s, u"2"_s);
    registry.writeValue(key, u"sM"_s, u"3"_s);
    // "SZ" folds to the existing "sZ", so the value is replaced in place; the expected list shows
    // the first spelling and first position with the new data, "sZ=4".
    registry.writeValue(key, u"SZ"_s, u"4"_s); // a rewrite keeps its place
    QStringList order;
    for (const auto &v : registry.values(key))
        order << v.first + u'=' + v.second;
    EXPECT_EQ(order, (QStringList{u"sZ=4"_s, u"sA=2"_s, u"sM=3"_s}));
    // Deleting with the folded spelling "sa" removes "sA".
    ASSERT_TRUE(registry.deleteValue(key, u"sa"_s));
    EXPECT_FALSE(registry.readValue(key, u"sA"_s).has_value());
}

TEST_F(RegistryTest, DeleteKeyTakesEverythingBeneathButNotItsNeighbours)
{
    registry.writeValue(jobs + u"\\A"_s, u"s"_s, u"1"_s);
    registry.writeValue(jobs + u"\\A\\Nested\\Deeper"_s, u"s"_s, u"1"_s);
    // "AB" shares the text prefix "A" but is a sibling, not a descendant, so deleting "A" must
    // leave it.
    registry.writeValue(jobs + u"\\AB"_s, u"s"_s, u"1"_s);
    ASSERT_TRUE(registry.deleteKey(jobs + u"\\a"_s));
    EXPECT_FALSE(registry.keyExists(jobs + u"\\A\\Nested\\Deeper"_s));
    // readValue returns an optional, so EXPECT_FALSE checks that no value is found.
    EXPECT_FALSE(registry.readValue(jobs + u"\\A\\Nested\\Deeper"_s, u"s"_s));
    EXPECT_EQ(registry.subKeys(jobs), QStringList{u"AB"_s});
}

TEST_F(RegistryTest, TheRootAndEmptyValueNamesAreRefused)
{
    const QString key = jobs + u"\\Backup"_s;
    ASSERT_TRUE(registry.writeValue(key, u"sJobName"_s, u"Backup"_s));
    // The empty path and paths made only of separators all name the root, and each must be
    // refused; the next check shows the data survived.
    for (const QString &root : {QString(), u"\\"_s, u"\\\\"_s})
        EXPECT_FALSE(registry.deleteKey(root)) << root.toStdString();
    EXPECT_EQ(registry.readValue(key, u"sJobName"_s), u"Backup"_s);

    // An empty value name is refused both for writing and for deleting, leaving only the one
    // value.
    EXPECT_FALSE(registry.writeValue(key, QString(), u"x"_s));
    EXPECT_FALSE(registry.deleteValue(key, QString()));
    EXPECT_EQ(registry.values(key).size(), 1);
}

TEST_F(RegistryTest, TheBulkReadNeverMatchesItsPadding)
{
    // A file written before empty names were refused may still hold one.
    const QString key = jobs + u"\\Backup"_s;
    ASSERT_TRUE(registry.writeValue(key, u"sJobName"_s, u"Backup"_s));
    sqlite3 *db = nullptr;
    // Opens the same file through SQLite directly, beside the registry's own connection, to plant
    // a row the registry itself would refuse.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(profile.registryPath()).constData(), &db), SQLITE_OK);
    // Copies the key of the only existing row (sJobName under Backup) and gives the new row an
    // empty name and fold, so the empty name sits under the key being read.
    EXPECT_EQ(sqlite3_exec(db,
                  "INSERT INTO vals(key, name, fold, data) SELECT key, '', '', 'x' FROM vals LIMIT 1",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    // Five names leave three padding slots in the second group of four.
    const QStringList names = {u"sJobName"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    // Five names make two groups of four: the first is full, the second holds "d" and three
    // padding slots. If padding matched the planted empty name, the row's data would leak into a
    // result.
    const auto values = registry.readValues(key, names);
    ASSERT_EQ(values.size(), names.size());
    EXPECT_EQ(values[0], u"Backup"_s);
    // Only sJobName exists, so every other slot must come back empty.
    for (qsizetype i = 1; i < values.size(); ++i)
        EXPECT_FALSE(values[i].has_value());
}

// Another program's write transaction is a passing state: a registry opens and reads
// beside it, and a write that cannot get the lock says it was busy, not broken.
TEST_F(RegistryTest, AnotherWritersLockKeepsNoReaderOutAndAWriteKnowsItWasBusy)
{
    // Writing first makes sure the file and key exist before the lock is taken.
    ASSERT_TRUE(registry.writeValue(jobs, u"sX"_s, u"1"_s));
    // Holds the file's write lock until release() or destruction; isHeld() confirms it was
    // obtained.
    WriteLock lock(profile.registryPath());
    ASSERT_TRUE(lock.isHeld());
    // Both roles must open and read while the lock is held.
    for (const Registry::Role role : {Registry::Role::Scheduler, Registry::Role::ShortLived}) {
        Registry other(role);
        ASSERT_TRUE(other.isUsable());
        EXPECT_EQ(other.readValue(jobs, u"sX"_s), u"1"_s);
    }
    // A 50 ms busy timeout keeps the refused write from waiting long.
    registry.setBusyTimeout(50);
    EXPECT_FALSE(registry.writeValue(jobs, u"sX"_s, u"2"_s));
    EXPECT_TRUE(registry.wasBusy());
    lock.release();
    EXPECT_TRUE(registry.writeValue(jobs, u"sX"_s, u"2"_s));
    // wasBusy() reflects the latest write, so it clears once a write succeeds.
    EXPECT_FALSE(registry.wasBusy());
}

TEST_F(RegistryTest, KeyPathsDeeperThanTheLimitAreRefused)
{
    // Builds a path of `names` components, k0\k1\…, so path(n) is exactly n levels deep.
    const auto path = [](int names) {
        QStringList parts;
        for (int i = 0; i < names; ++i)
            parts << u"k"_s + QString::number(i);
        return parts.join(u'\\');
    };
    // A trailing separator does not count as an extra level; maxDepth names plus "\" is still
    // within the limit.
    EXPECT_FALSE(Registry::isTooDeep(path(Registry::maxDepth) + u'\\'));
    EXPECT_TRUE(Registry::isTooDeep(path(Registry::maxDepth + 1)));
    EXPECT_TRUE(registry.writeValue(path(Registry::maxDepth), u"v"_s, u"1"_s));
    EXPECT_FALSE(registry.writeValue(path(Registry::maxDepth + 1), u"v"_s, u"1"_s));
    EXPECT_FALSE(registry.createKey(path(Registry::maxDepth + 1)));
    // A rename that would carry a subtree past the limit.
    ASSERT_TRUE(registry.writeValue(u"Top\\Child\\Grandchild"_s, u"v"_s, u"1"_s));
    // "Top" carries two levels below it. Placed under maxDepth−2 names, Top sits at maxDepth−1 and
    // Grandchild at maxDepth+1, which is refused. Under maxDepth−3 names, Grandchild lands exactly
    // at maxDepth, which is allowed.
    EXPECT_FALSE(registry.renameKey(u"Top"_s, path(Registry::maxDepth - 2) + u"\\Top"_s));
    EXPECT_TRUE(registry.renameKey(u"Top"_s, path(Registry::maxDepth - 3) + u"\\Top"_s));
    // None of the refused writes or creates left a key behind.
    EXPECT_FALSE(registry.keyExists(path(Registry::maxDepth + 1)));
}

TEST(RegistryFiles, TheFileItsJournalAndTheFolderItMakesArePrivate)
{
    TempProfile profile;
    // With umask 022, plain creation would give 0755 folders and 0644 files, so seeing 0700 and
    // 0600 shows the registry sets the modes itself. The old umask is kept so it can be restored.
    const mode_t previous = ::umask(022);
    {
        Registry registry(Registry::Role::Scheduler);
        ASSERT_TRUE(registry.writeValue(jobs + u"\\A"_s, u"sJobName"_s, u"A"_s));
        // Yields 0 when stat fails, so a missing -wal or -shm file fails the mode check rather
        // than being skipped.
        auto modeOf = [](const QString &path) {
            struct stat info;
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
        };
        EXPECT_EQ(modeOf(profile.path(u"config/halvorn"_s)), 0700u);
        // The checks run inside the scope while the registry is still open, when the -wal and -shm
        // companions exist.
        for (const char *suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(modeOf(profile.registryPath() + QLatin1StringView(suffix)), 0600u) << suffix;
    }
    ::umask(previous);
}

TEST_F(RegistryTest, RenameMovesTheSubtreeAndNeverMerges)
{
    registry.writeValue(jobs + u"\\Old"_s, u"sX"_s, u"x"_s);
    registry.writeValue(jobs + u"\\Old\\Child"_s, u"sY"_s, u"y"_s);
    registry.writeValue(jobs + u"\\Other"_s, u"sZ"_s, u"z"_s);

    // "OTHER" folds to the existing "Other", so the rename is refused rather than merged; the next
    // check shows no value from Old reached Other.
    EXPECT_FALSE(registry.renameKey(jobs + u"\\Old"_s, jobs + u"\\OTHER"_s));
    EXPECT_EQ(registry.readValue(jobs + u"\\Other"_s, u"sX"_s), std::nullopt);
    // Moving a key beneath its own descendant is refused.
    EXPECT_FALSE(registry.renameKey(jobs + u"\\Old"_s, jobs + u"\\Old\\Child\\X"_s));

    ASSERT_TRUE(registry.renameKey(jobs + u"\\Old"_s, jobs + u"\\New"_s));
    EXPECT_FALSE(registry.keyExists(jobs + u"\\Old"_s));
    EXPECT_EQ(registry.readValue(jobs + u"\\New\\Child"_s, u"sY"_s), u"y"_s);
    // A change of letter case renames in place.
    ASSERT_TRUE(registry.renameKey(jobs + u"\\New"_s, jobs + u"\\NEW"_s));
    EXPECT_EQ(registry.subKeys(jobs), (QStringList{u"NEW"_s, u"Other"_s}));
}

TEST_F(RegistryTest, AFailedTransactionLeavesNothingBehind)
{
    registry.writeValue(jobs + u"\\Job"_s, u"sA"_s, u"old"_s);
    {
        // Inside the transaction, each call's result is collected, and commit() fails if any step
        // failed. Destroying the transaction without a commit discards its writes.
        Registry::Transaction transaction(registry);
        registry.deleteKey(jobs + u"\\Job"_s);
        registry.writeValue(jobs + u"\\Job"_s, u"sB"_s, u"new"_s);
        // A failing step inside (no empty key names) fails the whole.
        EXPECT_FALSE(registry.writeValue(jobs + u"\\\\Bad"_s, u"s"_s, u"1"_s));
        EXPECT_FALSE(transaction.commit());
    }
    // Even the deleteKey inside the failed transaction is undone: the old value is back.
    EXPECT_EQ(registry.readValue(jobs + u"\\Job"_s, u"sA"_s), u"old"_s);
    EXPECT_FALSE(registry.readValue(jobs + u"\\Job"_s, u"sB"_s));
    {
        // This transaction's write succeeds, but the transaction is never committed, so "lost"
        // must not remain.
        Registry::Transaction transaction(registry); // dropped without commit
        registry.writeValue(jobs + u"\\Job"_s, u"sA"_s, u"lost"_s);
    }
    EXPECT_EQ(registry.readValue(jobs + u"\\Job"_s, u"sA"_s), u"old"_s);
}

TEST_F(RegistryTest, DataVersionTellsOfWritesByOtherConnections)
{
    const qint64 before = registry.dataVersion();
    registry.writeValue(jobs + u"\\Mine"_s, u"s"_s, u"1"_s);
    // The connection's own write leaves dataVersion() unchanged.
    EXPECT_EQ(registry.dataVersion(), before);
    {
        // Closing `other` at the end of the scope finishes its write before the version is
        // compared.
        Registry other;
        other.writeValue(jobs + u"\\Theirs"_s, u"s"_s, u"1"_s);
    }
    EXPECT_NE(registry.dataVersion(), before);
}

// A file we cannot read as a registry is never written to or replaced.
TEST(RegistryDamage, DamagedOrUnreadableFilesAreLeftByteForByte)
{
    TempProfile profile;
    // The data begins with the text an SQLite file starts with, then three 4096-byte pages of
    // filler, so it looks like a database at first glance.
    QByteArray garbage("SQLite format 3");
    garbage.append(4096 * 3, '\x5a');
    const QByteArray samples[] = {garbage, QByteArray("plain text, not a database\n")};
    for (const QByteArray &content : samples) {
        QFile file(profile.registryPath());
        // The folder is made here because no registry has yet been opened in this profile to
        // create it.
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        {
            Registry registry(Registry::Role::Scheduler);
            EXPECT_FALSE(registry.isUsable());
            // A refused file still comes with a non-empty explanation.
            EXPECT_FALSE(registry.problem().isEmpty());
            EXPECT_FALSE(registry.writeValue(jobs + u"\\J"_s, u"s"_s, u"1"_s));
            EXPECT_FALSE(registry.readValue(jobs + u"\\J"_s, u"s"_s).has_value());
            EXPECT_TRUE(registry.subKeys(jobs).isEmpty());
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file must hold exactly the bytes written before the registry opened it.
        EXPECT_EQ(file.readAll(), content);
        file.close();
        // No write-ahead log may be left beside a file the registry refused.
        EXPECT_FALSE(QFile::exists(profile.registryPath() + u"-wal"_s));
    }
}

TEST(RegistryDamage, ADatabaseWithACorruptPageIsRefused)
{
    TempProfile profile;
    {
        Registry registry(Registry::Role::Scheduler); // checkpoints into the main file
        // 300 jobs with 200-character values make the file larger than three 4096-byte pages.
        // Closing the registry at the end of the scope puts the data into the main file, where it
        // can be damaged.
        for (int i = 0; i < 300; ++i)
            registry.writeValue(jobs + u"\\Job"_s + QString::number(i), u"sJobName"_s, QString(200, u'x'));
    }
    QFile file(profile.registryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 3 * 4096);
    // Scribble over an interior page, keeping the header intact.
    for (int i = 2 * 4096; i < 3 * 4096; ++i)
        bytes[i] = char(i * 7);
    file.seek(0);
    file.write(bytes);
    file.close();
    {
        Registry registry;
        EXPECT_FALSE(registry.isUsable());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The damaged file must be left exactly as scribbled.
    EXPECT_EQ(file.readAll(), bytes);
}

// What the code under test writes to standard error.
class StandardErrorCapture
{
public:
    // Flushes stdio so earlier output reaches the real stderr, keeps a duplicate of descriptor 2,
    // then points descriptor 2 at a private file in the temporary folder.
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = ::open(QFile::encodeName(m_dir.filePath(u"stderr"_s)).constData(),
            O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(m_file, STDERR_FILENO);
    }
    // Restores descriptor 2 if text() was never called.
    ~StandardErrorCapture() { restore(); }
    // Restores first, which flushes pending output and puts stderr back, then reads everything
    // written while captured.
    QString text()
    {
        restore();
        QFile file(m_dir.filePath(u"stderr"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    // m_saved of −1 marks the capture as already restored, so restoring twice does nothing.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        ::close(m_file);
        m_saved = -1;
    }
    // Declared first, so the folder exists before the constructor body opens a file in it, and it
    // is removed only after the destructor body has restored stderr.
    QTemporaryDir m_dir;
    int m_saved = -1;
    int m_file = -1;
};

// A registry on a file system mounted read-only (root may write any file whatever its mode,
// so the mount is what stops the writes).
TEST(RegistryReadOnly, AFileThatCannotBeWrittenIsReadAndSaysOnceThatNothingIsRecorded)
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // Mounting needs privileges, so the test skips where it cannot mount; a fresh tmpfs can then
    // be made read-only without touching anything else.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    const QString path = dir.filePath(u"registry.db"_s);
    {
        // The registry is written once while the mount is still writable.
        Registry registry(Registry::Role::Scheduler, path);
        ASSERT_TRUE(registry.writeValue(jobs + u"\\Backup"_s, u"sJobName"_s, u"Backup"_s));
    }
    // With no log left, the data the read-only registries read is all in the main file.
    ASSERT_FALSE(QFile::exists(path + u"-wal"_s)); // checkpointed on close
    // If remounting fails, the tmpfs is detached first so the temporary folder can be removed,
    // then the test skips.
    if (::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        ::umount2(mountPoint.constData(), MNT_DETACH);
        GTEST_SKIP() << "cannot remount read-only (" << std::strerror(errno) << ")";
    }
    QString said;
    {
        StandardErrorCapture capture;
        {
            // Two registries on the same path, plus a refused write, must still produce exactly
            // one "cannot be written" message.
            Registry registry(Registry::Role::Scheduler, path);
            Registry second(Registry::Role::ShortLived, path);
            EXPECT_TRUE(registry.isUsable());
            EXPECT_TRUE(registry.isReadOnly());
            // Lists the subkeys of jobs that hold sJobName; here that is only "Backup".
            EXPECT_EQ(registry.subKeysWithValue(jobs, u"sJobName"_s), QStringList(u"Backup"_s));
            EXPECT_EQ(registry.readValue(jobs + u"\\Backup"_s, u"sJobName"_s), u"Backup"_s);
            EXPECT_FALSE(registry.writeValue(jobs + u"\\Backup"_s, u"sLastStartDate"_s, u"x"_s));
            EXPECT_EQ(second.readValue(jobs + u"\\Backup"_s, u"sJobName"_s), u"Backup"_s);
        }
        // Taken after both registries have closed, so anything they print on closing is captured
        // too.
        said = capture.text();
    }
    ::umount2(mountPoint.constData(), MNT_DETACH);
    EXPECT_EQ(said.count(u"cannot be written"_s), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(path)) << said.toStdString();
}

// Starts the REGISTRY_WRITER helper with the file and the given arguments. The caller owns the
// returned process; the tests here hand it to a unique_ptr.
QProcess *startWriter(const QString &file, const QStringList &args)
{
    auto *process = new QProcess;
    process->start(QStringLiteral(REGISTRY_WRITER), QStringList{file} + args);
    return process;
}

// Killing a writer at any instant leaves the old or the new job, never a mixture or nothing;
// readers meanwhile see one whole version.
TEST(RegistryProcesses, KillDuringRewritesLeavesOneWholeVersion)
{
    TempProfile profile;
    const QString key = jobs + u"\\Rewritten"_s;
    Registry reader(Registry::Role::Scheduler);
    // The job is whole when it has all 60 values and each holds the same data as the first. A mix
    // of old and new data would differ, and a lost or partial job would have a different count.
    auto checkWhole = [&](const char *when) {
        const auto values = reader.values(key);
        ASSERT_EQ(values.size(), 60) << when;
        for (const auto &v : values)
            ASSERT_EQ(v.second, values[0].second) << when;
    };
    {
        // The old job that every kill must leave whole, if not the new one.
        Registry::Transaction transaction(reader);
        for (int i = 0; i < 60; ++i)
            reader.writeValue(key, u"sValue"_s + QString::number(i), u"0"_s);
        ASSERT_TRUE(transaction.commit());
    }
    for (int round = 0; round < 8; ++round) {
        std::unique_ptr<QProcess> writer(startWriter(profile.registryPath(), {u"rewrite"_s, key}));
        // Waits up to 10 s for the helper's first output before reading beside it.
        ASSERT_TRUE(writer->waitForReadyRead(10000));
        for (int i = 0; i < 20; ++i) {
            // Random pauses of up to 2 ms move the reads to different points of the writer's work
            // in each round.
            QThread::usleep(QRandomGenerator::global()->bounded(2000));
            checkWhole("while writing");
        }
        ::kill(pid_t(writer->processId()), SIGKILL);
        writer->waitForFinished();
        checkWhole("after kill -9");
    }
}

TEST(RegistryProcesses, TwoProcessesWriteOneFileWithoutLosingValues)
{
    TempProfile profile;
    // Two helpers and this process each fill their own key with 300 values at the same time. Every
    // one of this process's writes must succeed despite the contention.
    std::unique_ptr<QProcess> a(startWriter(profile.registryPath(), {u"fill"_s, jobs + u"\\A"_s, u"300"_s}));
    std::unique_ptr<QProcess> b(startWriter(profile.registryPath(), {u"fill"_s, jobs + u"\\B"_s, u"300"_s}));
    Registry mine(Registry::Role::Scheduler);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(mine.writeValue(jobs + u"\\C"_s, u"v"_s + QString::number(i), u"x"_s));
    ASSERT_TRUE(a->waitForFinished(60000));
    ASSERT_TRUE(b->waitForFinished(60000));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_EQ(b->exitCode(), 0);
    // All 900 values, 300 per key, must be present at the end.
    for (const QString &k : {u"A"_s, u"B"_s, u"C"_s})
        EXPECT_EQ(mine.values(jobs + u'\\' + k).size(), 300) << k.toStdString();
}

} // namespace

namespace {

TEST_F(RegistryTest, SubKeyValuesReadsChosenValuesOfEveryJobAtOnce)
{
    registry.writeValue(jobs + u"\\b"_s, u"sJobName"_s, u"b"_s);
    registry.writeValue(jobs + u"\\b"_s, u"sFreq0"_s, u"2026/12/10"_s);
    registry.writeValue(jobs + u"\\b"_s, u"sFreq1"_s, u"2026/12/11"_s);
    registry.writeValue(jobs + u"\\b"_s, u"sFreqX"_s, u"not a list entry"_s);
    registry.writeValue(jobs + u"\\b"_s, u"sProgram"_s, u"/bin/true"_s);
    registry.writeValue(jobs + u"\\A"_s, u"ifrequency"_s, u"1"_s);
    registry.createKey(jobs + u"\\C"_s);
    // Asks for two exact names and the prefix "sFreq" from each subkey of jobs. Subkey C holds
    // none of them and is left out, so two entries come back, with A before b.
    const auto all = registry.subKeyValues(jobs, {u"iFrequency"_s, u"sJobName"_s}, {u"sFreq"_s});
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].first, u"A"_s);
    // "iFrequency" matches the stored "ifrequency" case-insensitively, and the result keeps the
    // stored spelling.
    EXPECT_EQ(all[0].second, (QList<Registry::Value>{{u"ifrequency"_s, u"1"_s}}));
    EXPECT_EQ(all[1].first, u"b"_s);
    // sFreqX and sProgram are left out although sFreqX begins with the prefix; sFreq0 and sFreq1
    // are taken. The values appear in the order they were written.
    EXPECT_EQ(all[1].second, (QList<Registry::Value>{{u"sJobName"_s, u"b"_s},
                                  {u"sFreq0"_s, u"2026/12/10"_s}, {u"sFreq1"_s, u"2026/12/11"_s}}));
}

} // namespace
