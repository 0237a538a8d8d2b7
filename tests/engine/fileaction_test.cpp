// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "engine/fileactions.h"
#include "log/activitylog.h"
#include "log/logsink.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"
#include "support/fakeclock.h"
#include "support/recordinghost.h"
#include "support/tempprofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Checks what a job's file actions do: delete, create, copy and rename, the log line written for
// each source, the return value and the files left on disk. Each test writes files under a tree
// folder, stores the job's sources under numbered keys and an optional target, then calls perform,
// DeleteOrCreateFiles, CopyOrRenameFiles or the static CopyFileContents and moveFile. The fixture
// wires a profile, registry, store, settings, fake clock and activity log, whose sink keeps each
// message without its first two fields. Parameterised suites cover delete with and without trash,
// copy and rename stop cases, copy sizes around 8192 bytes and several names for one file. Two
// tests mount a private tmpfs to get a full disk or a second file system, and skip when mounting
// fails.
const QString job = u"Files"_s;

// The messages of the log lines, without their date and time.
struct MessageRecorder : LogSink
{
    QStringList messages;
    // section(u' ', 2) keeps everything from the third space-separated field on, so a line "D T
    // Job: Files. File: x deleted!" is recorded as "Job: Files. File: x deleted!".
    void logLineAdded(const QString &line, LogLevel) override { messages.append(line.section(u' ', 2)); }
};

// A tmpfs of its own for a test: another file system, and a small one fills up.
class TmpfsMount
{
public:
    // m_dir is declared first, so the temporary folder exists before the mount. The options go to
    // the kernel as tmpfs data, for example "size=64k". Mounting needs privilege; on failure the
    // strerror text is kept for the skip message and mounted() stays false.
    explicit TmpfsMount(const char *options)
    {
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV, options)
            == 0)
            m_mounted = true;
        else
            m_problem = std::strerror(errno);
    }
    // The destructor body unmounts before m_dir is destroyed and removes the folder. If a plain
    // unmount fails, for example because the mount is busy, MNT_DETACH detaches it lazily.
    ~TmpfsMount()
    {
        if (m_mounted && ::umount2(QFile::encodeName(m_dir.path()).constData(), 0) != 0)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    std::string problem() const { return m_problem; }
    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }
    // Lists hidden entries too, leaving out "." and "..", so a leftover partial or temporary file
    // would show up in the list.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_problem;
};

// Members are built in declaration order. The store and settings use registry, the log uses
// settings and clock, and actions uses store, log and host, so reordering these fields would hand
// half-built objects to the constructors.
class FileActionTest : public ::testing::Test
{
protected:
    TempProfile profile;
    Registry registry;
    JobStore store { registry };
    Settings settings { registry };
    FakeClock clock;
    ActivityLog log { settings, clock };
    MessageRecorder recorder;
    RecordingHost host;
    FileActions actions { store, log, host };
    // Beside the profile's data folder, so that the trash there is the one for the tree.
    QString treePath = profile.path(u"tree"_s);

    // The sink is set before any action runs, so every log line is recorded. The C locale keeps
    // the recorded text the same on every machine.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(treePath));
        log.setSink(&recorder);
        log.setLocale(QLocale(QLocale::C));
    }

    QString path(const QString &relative) const { return treePath + u'/' + relative; }

    // Creates missing parent folders and truncates an existing file. An ASSERT inside this helper
    // returns only from the helper, not from the calling test.
    void write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    // A file that cannot be opened reads as "<missing>", so an expectation of "" tells an empty
    // file apart from an absent one.
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    // Sources are stored in list order under sSysSourceFileName0, sSysSourceFileName1 and so on;
    // three sources give keys ending 0, 1 and 2.
    void setSources(const QStringList &sources)
    {
        for (int n = 0; n < sources.size(); ++n)
            store.writeString(job, u"sSysSourceFileName"_s + QString::number(n), sources[n]);
    }
    QString trashed(const QString &name) const
    {
        return profile.path(u"data/Trash/files/"_s + name);
    }
    // The outcome carries its own leading space and "!", for example " deleted!", giving "Job:
    // Files. File: <source> deleted!".
    QString line(const QString &source, const char *outcome) const
    {
        return u"Job: "_s + job + u". File: "_s + source + QString::fromUtf8(outcome);
    }
};

// The parameter is passed as the last argument of perform: true sends deleted files to the trash,
// false removes them outright.
class DeleteTest : public FileActionTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The trash of $XDG_DATA_HOME serves the files of the home's file system only, so the
    // home is the profile for this test.
    QByteArray savedHome = qgetenv("HOME");
    void SetUp() override
    {
        FileActionTest::SetUp();
        qputenv("HOME", QFile::encodeName(profile.root()));
    }
    // Restores the HOME saved when the fixture was built, so later tests see the original home.
    void TearDown() override { qputenv("HOME", savedHome); }
};

// two.log is missing, so its line reports "deletion failed!". perform still returns true because
// three.log, the last source, was deleted.
TEST_P(DeleteTest, EachSourceIsLoggedAndTheLastOneDecides)
{
    const bool useBin = GetParam();
    write(path(u"one.log"_s), "1");
    write(path(u"three.log"_s), "3");
    setSources({ path(u"one.log"_s), path(u"two.log"_s), path(u"three.log"_s) });

    EXPECT_TRUE(actions.perform(Job(job), FileActions::Delete, useBin));
    EXPECT_EQ(recorder.messages,
        QStringList(
            { line(path(u"one.log"_s), " deleted!"), line(path(u"two.log"_s), " deletion failed!"),
                line(path(u"three.log"_s), " deleted!") }));
    EXPECT_FALSE(QFileInfo::exists(path(u"one.log"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"three.log"_s)));
    // The trash keeps what it was given; without it nothing is kept.
    EXPECT_EQ(QFileInfo::exists(trashed(u"one.log"_s)), useBin);
    EXPECT_EQ(QFileInfo::exists(trashed(u"three.log"_s)), useBin);
    if (useBin) {
        EXPECT_EQ(read(trashed(u"three.log"_s)), "3");
    }
}

// The name generator gives the two instances the suffixes "Trash" and "Remove" instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(RecycleBin, DeleteTest, ::testing::Values(true, false),
    [](const auto &info) { return info.param ? "Trash" : "Remove"; });

TEST_F(FileActionTest, WildcardDeletesEveryMatchingFileAndNothingElse)
{
    for (const char *name : { "a.tmp", "b.tmp", "keep.txt", ".hidden.tmp", "sub/c.tmp" })
        write(path(u"t/"_s + QString::fromUtf8(name)), "x");
    QDir().mkpath(path(u"t/dir.tmp"_s));
    setSources({ path(u"t/*.tmp"_s), path(u"t/*.none"_s) });

    EXPECT_FALSE(actions.DeleteOrCreateFiles(Job(job), FileActions::Delete, false));
    EXPECT_EQ(recorder.messages,
        QStringList({ line(path(u"t/*.tmp"_s), " deleted!"),
            line(path(u"t/*.none"_s), " deletion failed!") }));
    EXPECT_EQ(QDir(path(u"t"_s))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        QStringList({ u".hidden.tmp"_s, u"dir.tmp"_s, u"keep.txt"_s, u"sub"_s }));
    EXPECT_TRUE(QFileInfo::exists(path(u"t/sub/c.tmp"_s)));
}

// Create truncates full.txt to empty, fails when the parent folder is missing, and neither expands
// "*.txt" nor creates a file with that literal name. The last source fails, so the result is
// false.
TEST_F(FileActionTest, CreateMakesEmptyFilesAndTruncatesExistingOnes)
{
    write(path(u"full.txt"_s), "contents");
    setSources(
        { path(u"new.txt"_s), path(u"full.txt"_s), path(u"no/such/dir.txt"_s), path(u"*.txt"_s) });

    EXPECT_FALSE(actions.DeleteOrCreateFiles(Job(job), FileActions::Create, true));
    EXPECT_EQ(recorder.messages,
        QStringList({ line(path(u"new.txt"_s), " created!"), line(path(u"full.txt"_s), " created!"),
            line(path(u"no/such/dir.txt"_s), " creation failed!"),
            line(path(u"*.txt"_s), " creation failed!") }));
    EXPECT_EQ(read(path(u"new.txt"_s)), "");
    EXPECT_EQ(read(path(u"full.txt"_s)), "");
    EXPECT_FALSE(QFileInfo::exists(path(u"*.txt"_s)));
}

// A target ending in '/' is a folder, so the source's file name is appended: data/A.TXT goes to
// backup/A.TXT. The host's message handler records whether the target already existed when the "s:
// … t: …" message was shown.
TEST_F(FileActionTest, CopyToAFolderAppendsTheFileNameAndShowsTheMessageFirst)
{
    write(path(u"data/A.TXT"_s), "alpha");
    QDir().mkpath(path(u"backup"_s));
    setSources({ path(u"data/A.TXT"_s) });
    store.writeString(job, u"sSysTargetFileName"_s, path(u"backup/"_s));
    bool targetAtMessage = true;
    host.onMessage
        = [&](const QString &) { targetAtMessage = QFileInfo::exists(path(u"backup/A.TXT"_s)); };

    EXPECT_TRUE(actions.perform(Job(job), FileActions::Copy, true));
    EXPECT_EQ(host.messages,
        QStringList(u"s: "_s + path(u"data/A.TXT"_s) + u" t: "_s + path(u"backup/A.TXT"_s)));
    EXPECT_FALSE(targetAtMessage);
    EXPECT_EQ(read(path(u"backup/A.TXT"_s)), "alpha");
    EXPECT_EQ(read(path(u"data/A.TXT"_s)), "alpha");
    EXPECT_EQ(recorder.messages, QStringList(line(path(u"data/A.TXT"_s), " copied!")));
}

// Each match of "*.txt" is copied in turn onto the same one-file target, so one.txt ends up
// holding the last copy, "b". c.log is not matched, and there is one host message per copied file.
TEST_F(FileActionTest, WildcardCopyHandlesEachMatchAndOneFileTargetKeepsTheLast)
{
    write(path(u"in/a.txt"_s), "a");
    write(path(u"in/b.txt"_s), "b");
    write(path(u"in/c.log"_s), "c");
    setSources({ path(u"in/*.txt"_s) });

    EXPECT_TRUE(actions.CopyOrRenameFiles(Job(job), path(u"one.txt"_s), FileActions::Copy));
    EXPECT_EQ(host.messages.size(), 2);
    EXPECT_EQ(recorder.messages,
        QStringList(
            { line(path(u"in/a.txt"_s), " copied!"), line(path(u"in/b.txt"_s), " copied!") }));
    EXPECT_EQ(read(path(u"one.txt"_s)), "b");
}

// One row of the stop table. In lines, "<job>" and "<a>" are placeholders that the test replaces
// with the job name and the full path of "a".
struct StopCase
{
    const char *name;
    int jobType;
    QStringList sources; // relative to the tree; "a" and "b" exist
    QString target; // relative; empty for none
    QStringList lines; // with <job>
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.name;
}

class CopyRenameStopTest : public FileActionTest, public ::testing::WithParamInterface<StopCase>
{
};

// The fixture makes "a", "b" and the folder "out". Each case stops at its first bad source or
// missing target and returns false, so "b" must still be in place and must not have reached out/b.
TEST_P(CopyRenameStopTest, AMissingSourceOrTargetEndsTheJob)
{
    const StopCase &c = GetParam();
    write(path(u"a"_s), "a");
    write(path(u"b"_s), "b");
    QDir().mkpath(path(u"out"_s));
    QStringList sources;
    for (const QString &s : c.sources)
        sources.append(path(s));
    setSources(sources);
    const QString target = c.target.isEmpty() ? QString() : path(c.target);

    EXPECT_FALSE(actions.CopyOrRenameFiles(Job(job), target, c.jobType));
    QStringList expected;
    for (QString l : c.lines)
        expected.append(l.replace(u"<a>"_s, path(u"a"_s)).replace(u"<job>"_s, job));
    EXPECT_EQ(recorder.messages, expected);
    // Nothing after the stop is handled.
    EXPECT_TRUE(QFileInfo::exists(path(u"b"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"out/b"_s)));
}

// SourceCheckedBeforeTarget has neither a matching source nor a target and still reports the
// source, so the source is checked first. DirectoryIsNoSource shows that a folder named as a
// source counts as not found. StopAfterAGoodCopy copies "a", then stops at "gone" before "b".
INSTANTIATE_TEST_SUITE_P(Cases, CopyRenameStopTest,
    ::testing::Values(
        StopCase { "CopySourceMissing", FileActions::Copy, { u"gone"_s, u"b"_s }, u"out/"_s,
            { u"Job: <job>. copy\\rename failure, source file not found"_s } },
        StopCase { "RenameSourceMissing", FileActions::Rename, { u"gone"_s, u"b"_s }, u"out/b"_s,
            { u"Job: <job>. copy\\rename failure, source file not found"_s } },
        StopCase { "SourceCheckedBeforeTarget", FileActions::Copy, { u"*.none"_s }, QString(),
            { u"Job: <job>. copy\\rename failure, source file not found"_s } },
        StopCase { "CopyNoTarget", FileActions::Copy, { u"a"_s, u"b"_s }, QString(),
            { u"Job: <job>. copy\\rename failure, no target found..."_s } },
        StopCase { "RenameNoTarget", FileActions::Rename, { u"b"_s }, QString(),
            { u"Job: <job>. copy\\rename failure, no target found..."_s } },
        StopCase { "DirectoryIsNoSource", FileActions::Copy, { u"out"_s, u"b"_s }, u"out/"_s,
            { u"Job: <job>. copy\\rename failure, source file not found"_s } },
        StopCase { "StopAfterAGoodCopy", FileActions::Copy, { u"a"_s, u"gone"_s, u"b"_s },
            u"out/"_s,
            { u"Job: <job>. File: <a> copied!"_s,
                u"Job: <job>. copy\\rename failure, source file not found"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

class CopySizeTest : public FileActionTest, public ::testing::WithParamInterface<int>
{
};

// The pattern i*7 + i/251 shifts by one every 251 bytes, so the data does not repeat with a
// 256-byte period. For i=251, 1757+1=1758 wraps to 222. The 40000-byte target is longer than the
// largest source (3*8192+5=24581), so any tail that was not truncated would show up.
TEST_P(CopySizeTest, EveryByteArrives)
{
    QByteArray bytes(GetParam(), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    write(path(u"src.bin"_s), bytes);
    write(path(u"dst.bin"_s), QByteArray(40000, 'o')); // longer than any source: truncated

    ASSERT_TRUE(FileActions::CopyFileContents(path(u"src.bin"_s), path(u"dst.bin"_s)));
    EXPECT_EQ(read(path(u"dst.bin"_s)), bytes);
}

// Sizes run empty, one byte, one below 8192, exactly 8192, one above, and three blocks of 8192
// plus 5.
INSTANTIATE_TEST_SUITE_P(
    AroundTheBuffer, CopySizeTest, ::testing::Values(0, 1, 8191, 8192, 8193, 3 * 8192 + 5));

// A pipe put under the source's name between a look at it and its opening: the copy must
// neither wait for a writer nor copy the pipe. The name is swapped without pause, and any
// copy left waiting in open() is let go, so a fault shows as a copy of the pipe's nothing.
TEST_F(FileActionTest, ACopyNeverOpensAPipeSwappedInUnderTheSource)
{
    const QString source = path(u"source"_s);
    const QString spare = path(u"spare"_s);
    const QString target = path(u"target"_s);
    write(source, "data");
    ASSERT_EQ(::mkfifo(QFile::encodeName(spare).constData(), 0600), 0);
    const QByteArray sourceName = QFile::encodeName(source);
    const QByteArray spareName = QFile::encodeName(spare);

    std::atomic<bool> done = false;
    int copied = 0;
    int pipesCopied = 0;
    // The copier reads back each successful copy. A copy that opened the pipe reads nothing,
    // because the main thread's open and close of the pipe ends it at once, so its result differs
    // from "data".
    std::thread copier([&] {
        // On a loaded machine the swapper can win many times in a row: go on until some
        // copies of the real file have been made, within a bound.
        for (int n = 0; n < 2000 || (copied < 5 && n < 100000); ++n) {
            // A refused copy is not counted; only copies that claim success are checked.
            if (!FileActions::CopyFileContents(source, target))
                continue;
            ++copied;
            if (read(target) != "data")
                ++pipesCopied;
        }
        done = true;
    });
    while (!done) {
        // RENAME_EXCHANGE swaps the two names atomically, so "source" is at every moment either
        // the regular file or the pipe.
        if (::renameat2(AT_FDCWD, sourceName.constData(), AT_FDCWD, spareName.constData(),
                RENAME_EXCHANGE)
            != 0) {
            ADD_FAILURE() << "cannot swap names: " << std::strerror(errno);
            break;
        }
        for (const QByteArray &name : { sourceName, spareName }) {
            // Opening a FIFO write-only with O_NONBLOCK succeeds only if a reader has it open, and
            // it completes that reader's blocked open. Closing it at once gives the reader end of
            // file. On the regular file this open and close changes nothing.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        std::this_thread::yield();
    }
    copier.join();
    EXPECT_EQ(pipesCopied, 0);
    EXPECT_GT(copied, 0);
}

// A missing source and a target in a missing folder both fail. dst.txt keeps "kept" both when it
// is the target of a failed copy and when it is the source of one.
TEST_F(FileActionTest, CopyFromASourceThatCannotBeOpenedKeepsTheTarget)
{
    write(path(u"dst.txt"_s), "kept");
    EXPECT_FALSE(FileActions::CopyFileContents(path(u"missing.txt"_s), path(u"dst.txt"_s)));
    EXPECT_FALSE(FileActions::CopyFileContents(path(u"dst.txt"_s), path(u"no/dir/x.txt"_s)));
    EXPECT_EQ(read(path(u"dst.txt"_s)), "kept");
}

struct SameFileCase
{
    const char *name;
    // Returns another name for file inside dir, or an empty string if the link cannot be made.
    std::function<QString(const QString &dir, const QString &file)> alias;
};

void PrintTo(const SameFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class SameFileCopyTest : public FileActionTest, public ::testing::WithParamInterface<SameFileCase>
{
};

// For a folder alias the file name is appended before the read, matching how a folder target is
// resolved.
TEST_P(SameFileCopyTest, FailsAndKeepsTheContents)
{
    write(path(u"self.txt"_s), "precious");
    const QString target = GetParam().alias(treePath, path(u"self.txt"_s));
    setSources({ path(u"self.txt"_s) });

    EXPECT_FALSE(actions.CopyOrRenameFiles(Job(job), target, FileActions::Copy));
    EXPECT_EQ(recorder.messages, QStringList(line(path(u"self.txt"_s), " copy failed!")));
    EXPECT_EQ(read(path(u"self.txt"_s)), "precious");
    EXPECT_EQ(read(target.endsWith(u'/') ? target + u"self.txt"_s : target), "precious");
}

// Each alias names the same file differently: the same path, the folder with a trailing '/', a
// path through "/./", a hard link and a symbolic link.
INSTANTIATE_TEST_SUITE_P(Aliases, SameFileCopyTest,
    ::testing::Values(
        SameFileCase { "SamePath", [](const QString &, const QString &f) { return f; } },
        SameFileCase {
            "FolderTarget", [](const QString &d, const QString &) -> QString { return d + u'/'; } },
        SameFileCase { "DotPath",
            [](const QString &d, const QString &) -> QString { return d + u"/./self.txt"_s; } },
        SameFileCase { "HardLink",
            [](const QString &d, const QString &f) -> QString {
                const QString l = d + u"/hard.txt"_s;
                return ::link(QFile::encodeName(f).constData(), QFile::encodeName(l).constData())
                        == 0
                    ? l
                    : QString();
            } },
        SameFileCase { "SymbolicLink",
            [](const QString &d, const QString &f) -> QString {
                const QString l = d + u"/soft.txt"_s;
                return QFile::link(f, l) ? l : QString();
            } }),
    [](const auto &info) { return std::string(info.param.name); });

// A 64 KiB tmpfs holds the target, and the 256 KiB source cannot fit.
TEST_F(FileActionTest, ACopyThatRunsOutOfSpaceFailsAndLeavesTheOldTarget)
{
    TmpfsMount small("size=64k");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << small.problem()
                     << "); run as root to test a full disk";
    write(small.path(u"target.bin"_s), "old contents");
    write(path(u"big.bin"_s), QByteArray(256 * 1024, 'b'));
    write(path(u"small.bin"_s), QByteArray(1024, 's'));
    // What fits is copied: the failure below is the full disk's.
    ASSERT_TRUE(FileActions::CopyFileContents(path(u"small.bin"_s), small.path(u"probe.bin"_s)));
    ASSERT_TRUE(QFile::remove(small.path(u"probe.bin"_s)));
    setSources({ path(u"big.bin"_s) });

    EXPECT_FALSE(actions.CopyOrRenameFiles(Job(job), small.path(u"target.bin"_s), FileActions::Copy));
    EXPECT_EQ(recorder.messages, QStringList(line(path(u"big.bin"_s), " copy failed!")));
    EXPECT_EQ(read(small.path(u"target.bin"_s)), "old contents");
    // After the failed copy, only the old target remains, with its old contents.
    EXPECT_EQ(small.entries(), QStringList(u"target.bin"_s)); // no partial file left behind
}

// The first rename makes to.txt, so the second source finds the target taken and fails, leaving
// other.txt untouched. Unlike copy, rename shows no host message. moveFile on its own also refuses
// an existing target.
TEST_F(FileActionTest, RenameMovesTheFileAndNeverReplacesATarget)
{
    write(path(u"from.txt"_s), "moving");
    write(path(u"other.txt"_s), "other");
    write(path(u"taken.txt"_s), "taken");
    setSources({ path(u"from.txt"_s), path(u"other.txt"_s) });
    store.writeString(job, u"sSysTargetFileName"_s, path(u"to.txt"_s));

    // The second source finds the target the first one made.
    EXPECT_FALSE(actions.perform(Job(job), FileActions::Rename, true));
    EXPECT_EQ(recorder.messages,
        QStringList({ line(path(u"from.txt"_s), " renamed!"),
            line(path(u"other.txt"_s), " rename failed!") }));
    EXPECT_FALSE(QFileInfo::exists(path(u"from.txt"_s)));
    EXPECT_EQ(read(path(u"to.txt"_s)), "moving");
    EXPECT_EQ(read(path(u"other.txt"_s)), "other");
    EXPECT_TRUE(host.messages.isEmpty());

    EXPECT_FALSE(FileActions::moveFile(path(u"other.txt"_s), path(u"taken.txt"_s)));
    EXPECT_EQ(read(path(u"taken.txt"_s)), "taken");
    EXPECT_EQ(read(path(u"other.txt"_s)), "other");
}

// The target is on another file system, so the move cannot be a plain rename.
TEST_F(FileActionTest, RenameToAnotherFileSystemKeepsContentsModeAndTime)
{
    TmpfsMount other("size=1m");
    if (!other.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << other.problem()
                     << "); run as root to test a move across file systems";
    const QByteArray bytes(20000, 'm');
    write(path(u"move.bin"_s), bytes);
    const QDateTime modified(QDate(2020, 1, 2), QTime(3, 4, 5));
    {
        QFile f(path(u"move.bin"_s));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path(u"move.bin"_s), mode));
    // Makes "link" a symbolic link to move.bin, to be moved across file systems after the file
    // itself.
    ASSERT_TRUE(QFile::link(path(u"move.bin"_s), path(u"link"_s)));
    setSources({ path(u"move.bin"_s) });

    EXPECT_TRUE(actions.CopyOrRenameFiles(Job(job), other.path(u"moved.bin"_s), FileActions::Rename));
    EXPECT_EQ(recorder.messages, QStringList(line(path(u"move.bin"_s), " renamed!")));
    EXPECT_FALSE(QFileInfo::exists(path(u"move.bin"_s)));
    const QFileInfo moved(other.path(u"moved.bin"_s));
    EXPECT_EQ(read(moved.filePath()), bytes);
    // 0x7077 keeps Qt's owner, group and other permission bits and drops the 0x0700 "user" bits,
    // which depend on the user running the test.
    EXPECT_EQ(moved.permissions() & 0x7077, mode & 0x7077);
    EXPECT_EQ(moved.lastModified(), modified);
    // Only moved.bin is on the other file system, with no temporary file left beside it.
    EXPECT_EQ(other.entries(), QStringList(u"moved.bin"_s));

    // A link is moved as a link.
    EXPECT_TRUE(FileActions::moveFile(path(u"link"_s), other.path(u"link"_s)));
    EXPECT_EQ(QFileInfo(other.path(u"link"_s)).symLinkTarget(), path(u"move.bin"_s));
    EXPECT_FALSE(QFileInfo(path(u"link"_s)).isSymLink());
}

} // namespace
