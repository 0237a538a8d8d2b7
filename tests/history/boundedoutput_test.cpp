// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/boundedoutput.h"
#include "history/historytext.h"
#include "support/files.h"
#include "support/tempprofile.h"

#include <QFileInfo>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Bytes 0..255 over and over, so any byte out of place shows.
QByteArray pattern(qint64 size, int offset = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i + offset) % 251);
    return bytes;
}

class BoundedOutputTest : public ::testing::Test
{
protected:
    TempProfile profile;
    QString file = profile.path(u"state/halvorn/output/7.txt"_s);

    // Writes `data` in pieces of `piece` bytes and returns the file after the final flush.
    QByteArray capture(const QByteArray &data, qint64 limit, qint64 piece = 4096)
    {
        QFile::remove(file); // a file is made only where none is
        BoundedOutput out(BoundedOutput::createFile(file), limit);
        for (qint64 at = 0; at < data.size(); at += piece)
            out.append(data.constData() + at, std::min<qint64>(piece, data.size() - at));
        out.flush();
        EXPECT_EQ(out.received(), data.size());
        EXPECT_EQ(readFile(file), out.contents());
        return readFile(file);
    }
};

TEST_F(BoundedOutputTest, KeepsEverythingUpToTheLimitAsWritten)
{
    const qint64 limit = 256 * 1024;
    for (const qint64 size : {qint64(0), qint64(1), qint64(100 * 1024), limit}) {
        SCOPED_TRACE(size);
        const QByteArray data = pattern(size); // every byte value but a few, NULs too
        EXPECT_EQ(capture(data, limit), data);
    }
    // The file and its folder are the user's alone.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0);
    struct stat folder;
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(BoundedOutputTest, PastTheLimitKeepsHeadMarkerAndNewestTail)
{
    const qint64 limit = 256 * 1024;
    struct Case
    {
        qint64 size;
        qint64 piece;
    };
    for (const Case c : {Case{limit + 1, 4096}, Case{3 * limit + 17, 4096}, Case{5 * limit, limit * 2},
             Case{limit * 4, 1}}) {
        SCOPED_TRACE(c.size);
        SCOPED_TRACE(c.piece);
        const QByteArray data = pattern(c.size);
        const QByteArray kept = capture(data, limit, c.piece);
        EXPECT_EQ(kept.size(), limit);
        const qint64 head = BoundedOutput::headLimit;
        EXPECT_EQ(kept.left(head), data.left(head));
        // The head ends mid-line, so the marker starts a line of its own.
        const qsizetype markerEnd = kept.indexOf('\n', head + 1) + 1;
        const QByteArray marker = kept.mid(head, markerEnd - head);
        const qint64 tail = kept.size() - markerEnd;
        EXPECT_EQ(marker, "\n" + HistoryText::omittedLine(c.size - head - tail));
        EXPECT_EQ(kept.mid(markerEnd), data.right(tail));
    }
}

// Read straight from a descriptor (into the ring once past the limit) the same bytes are kept
// as appended.
TEST_F(BoundedOutputTest, ReadingFromADescriptorKeepsWhatAppendingKeeps)
{
    const qint64 limit = 256 * 1024;
    const QString source = profile.path(u"source"_s);
    for (const qint64 size : {limit, limit + 1, 5 * limit + 333}) {
        SCOPED_TRACE(size);
        const QByteArray data = pattern(size, 7);
        const QByteArray appended = capture(data, limit);
        writeFile(source, data);
        const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        QFile::remove(file);
        BoundedOutput out(BoundedOutput::createFile(file), limit);
        QByteArray scratch(10000, Qt::Uninitialized);
        qint64 asked = 0;
        while (out.readFrom(fd, scratch.data(), scratch.size(), asked) > 0)
            EXPECT_GT(asked, 0);
        ::close(fd);
        out.flush();
        EXPECT_EQ(out.received(), size);
        EXPECT_EQ(readFile(file), appended);
    }
}

TEST_F(BoundedOutputTest, TextOutputGetsTheMarkerLineBetweenLines)
{
    QByteArray data;
    for (int i = 0; data.size() < 200 * 1024; ++i)
        data += "line " + QByteArray::number(i) + '\n';
    const QByteArray kept = capture(data, 100 * 1024, 1000);
    EXPECT_TRUE(kept.contains("\n[… "));
    EXPECT_TRUE(kept.contains(" bytes left out …]\n"));
    EXPECT_TRUE(kept.endsWith(data.right(20)));
}

TEST_F(BoundedOutputTest, LastLinesComeFromTheNewestBytes)
{
    BoundedOutput out(-1, 8 * 1024);
    EXPECT_EQ(out.lastLines(3), QByteArray());
    out.append("one\ntwo\n", 8);
    EXPECT_EQ(out.lastLines(5), "one\ntwo");
    EXPECT_EQ(out.lastLines(1), "two");
    EXPECT_EQ(out.lastLines(0), QByteArray());
    for (int i = 0; i < 2000; ++i) {
        const QByteArray line = "row " + QByteArray::number(i) + '\n';
        out.append(line.constData(), line.size());
    }
    out.append("unfinished", 10);
    EXPECT_EQ(out.lastLines(2), "row 1999\nunfinished");
}

TEST_F(BoundedOutputTest, AFullDiskCutsTheOutputShortWithAMarker)
{
    // A file size limit makes writes fail the way a full disk does.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 40 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    BoundedOutput out(BoundedOutput::createFile(file), 1024 * 1024);
    const QByteArray data = pattern(200 * 1024);
    for (qint64 at = 0; at < data.size(); at += 8192)
        out.append(data.constData() + at, 8192);
    out.flush();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(out.cutShort());
    EXPECT_EQ(out.received(), data.size()); // the run goes on
    const QByteArray kept = readFile(file);
    ASSERT_TRUE(kept.endsWith(HistoryText::diskFullLine));
    const QByteArray before = kept.chopped(HistoryText::diskFullLine.size());
    EXPECT_GT(before.size(), 0);
    EXPECT_EQ(before, data.left(before.size()));
    EXPECT_FALSE(out.lastLines(1).isEmpty());
}

// Another owner goes on from the file alone (as the collector does after the scheduler's
// end) and keeps exactly what one owner would have kept: below the limit, past it, with the
// head ending mid-line and with text lines, split anywhere.
TEST_F(BoundedOutputTest, ResumingFromTheFileKeepsWhatOneOwnerKeeps)
{
    const qint64 limit = 8 * 1024;
    QByteArray lines;
    for (int i = 0; lines.size() < 40000; ++i)
        lines += "line " + QByteArray::number(i) + "\n";
    for (const QByteArray &data : {pattern(30000), lines}) {
        for (const qint64 split : {qint64(0), qint64(100), qint64(4096), qint64(7000), limit,
                 qint64(9000), qint64(20000), data.size() - 3, data.size()}) {
            SCOPED_TRACE(split);
            const QByteArray whole = capture(data, limit, 1000);
            QFile::remove(file);
            {
                BoundedOutput first(BoundedOutput::createFile(file), limit);
                first.append(data.constData(), split);
                first.flush();
                const int fd = first.releaseFile();
                auto second = BoundedOutput::resume(fd, limit, first.received());
                EXPECT_EQ(second->contents(), first.contents());
                for (qint64 at = split; at < data.size(); at += 1000)
                    second->append(data.constData() + at, std::min<qint64>(1000, data.size() - at));
                second->flush();
                EXPECT_EQ(second->received(), data.size());
                BoundedOutput one(-1, limit);
                one.append(data.constData(), data.size());
                EXPECT_EQ(second->lastLines(2), one.lastLines(2));
            }
            EXPECT_EQ(readFile(file), whole);
        }
    }
}

// An output file is made, never taken over: one already there is left whole.
TEST_F(BoundedOutputTest, AFileAlreadyThereIsNeverCut)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    writeFile(file, "another run's output\n");
    EXPECT_EQ(BoundedOutput::createFile(file), -1);
    EXPECT_EQ(readFile(file), "another run's output\n");
}

} // namespace
