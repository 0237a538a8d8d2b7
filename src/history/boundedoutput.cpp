// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/boundedoutput.h"

#include "history/historytext.h"
#include "platform/privatefiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The limit is raised to smallestLimit first, and the head takes at most half of it, so the ring
// always has room. For example, a limit of 6000 gives a 3000-byte head and a 3000-byte ring, while
// 1 MiB gives a 65536-byte head.
BoundedOutput::BoundedOutput(int fileFd, qint64 limit)
    : m_fd(fileFd), m_limit(std::max(limit, smallestLimit)),
      m_headCapacity(std::min(headLimit, m_limit / 2))
{
}

BoundedOutput::~BoundedOutput()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int BoundedOutput::createFile(const QString &path)
{
    if (!PrivateFiles::makeFolder(QFileInfo(path).absolutePath()))
        return -1;
    return ::open(QFile::encodeName(path).constData(),
        O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

std::unique_ptr<BoundedOutput> BoundedOutput::resume(int fileFd, qint64 limit, qint64 received)
{
    // Made without a file, so the appends below that rebuild the head and ring write nothing; the
    // descriptor is put in place only at the end.
    auto output = std::make_unique<BoundedOutput>(-1, limit);
    QByteArray file;
    struct stat info;
    // The whole file is read from offset 0 with pread, retrying on EINTR; an error or an early end
    // stops the loop, and the buffer is cut to what arrived.
    if (::fstat(fileFd, &info) == 0 && info.st_size > 0) {
        file.resize(qsizetype(info.st_size));
        qint64 got = 0;
        while (got < file.size()) {
            const ssize_t n = ::pread(fileFd, file.data() + got, size_t(file.size() - got), got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        file.truncate(got);
    }
    BoundedOutput &o = *output;
    if (file.endsWith(HistoryText::diskFullLine)) {
        // Cut short stays cut short: the rest is taken in for the count only.
        o.append(file.constData(), file.size());
        o.m_received = std::max(received, o.m_received);
        o.m_cutShort = true;
    } else if (received <= o.m_limit || file.size() < o.m_headCapacity) {
        o.append(file.constData(), file.size());
        o.m_received = std::max(received, o.m_received);
    } else {
        // Head, the marker line (after a line break when the head ends mid-line), tail.
        o.m_head = file.left(o.m_headCapacity);
        qsizetype at = o.m_headCapacity;
        if (!o.m_head.endsWith('\n') && at < file.size() && file.at(at) == '\n')
            ++at;
        // The marker's fixed start is the text of omittedLine(0) before its digit, so it matches
        // whatever count the marker holds; when found, the tail begins after the marker's line
        // end.
        const QByteArray zero = HistoryText::omittedLine(0);
        const QByteArray markerStart = zero.left(zero.indexOf('0'));
        const qsizetype end = QByteArrayView(file).sliced(at).startsWith(markerStart)
            ? file.indexOf('\n', at) : -1;
        const QByteArray tail = file.mid(end < 0 ? at : end + 1).right(o.tailCapacity());
        o.m_ring.resize(o.tailCapacity());
        std::memcpy(o.m_ring.data(), tail.constData(), size_t(tail.size()));
        // The ring is filled from its start, so the write position is the fill modulo the
        // capacity, and a full ring wraps to 0.
        o.m_ringWrite = tail.size() % o.tailCapacity();
        o.m_ringFill = tail.size();
        o.m_received = received;
    }
    o.m_fileLength = file.size();
    o.m_dirty = false;
    o.m_fd = fileFd;
    return output;
}

void BoundedOutput::append(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    const qint64 before = m_received;
    const char *const original = data;
    const qint64 originalSize = size;
    m_received += size;
    const qint64 toHead = std::min(size, m_headCapacity - qint64(m_head.size()));
    if (toHead > 0) {
        m_head.append(data, toHead);
        data += toHead;
        size -= toHead;
    }
    if (size > 0) {
        const qint64 capacity = tailCapacity();
        if (m_ring.size() < capacity)
            m_ring.resize(capacity);
        // Only the newest `capacity` bytes of a large chunk can survive.
        if (size > capacity) {
            data += size - capacity;
            size = capacity;
        }
        // A chunk that runs past the ring's end is split. With capacity 8, write position 6 and 5
        // bytes, 2 bytes go to positions 6 and 7, 3 go to positions 0 to 2, and the write position
        // becomes 3.
        const qint64 first = std::min(size, capacity - m_ringWrite);
        std::memcpy(m_ring.data() + m_ringWrite, data, first);
        std::memcpy(m_ring.data(), data + first, size - first);
        m_ringWrite = (m_ringWrite + size) % capacity;
        m_ringFill = std::min(capacity, m_ringFill + size);
    }
    // While all of it fits, the file grows by the same bytes as they come.
    if (m_received <= m_limit && !m_dirty && m_fileLength == before) {
        if (m_fd >= 0 && !m_cutShort && writeAt(m_fileLength, original, originalSize))
            m_fileLength = m_received;
        return;
    }
    // The chunk is written at once only when the file holds exactly what came before it; in any
    // other case the file waits for flush().
    m_dirty = true;
}

qint64 BoundedOutput::readFrom(int fd, char *scratch, qint64 scratchSize, qint64 &asked)
{
    const qint64 capacity = tailCapacity();
    // Past the limit the file is rewritten from memory, so new bytes need only the ring.
    if (m_received <= m_limit || m_ring.size() != capacity) {
        asked = scratchSize;
        const ssize_t got = ::read(fd, scratch, size_t(scratchSize));
        if (got > 0)
            append(scratch, got);
        return got;
    }
    // The first part runs from the write position to the ring's end and the second from the ring's
    // start up to the write position, so one readv() lays the bytes in order over the oldest ones;
    // at write position 0 the first part is the whole ring.
    iovec parts[2] = {{m_ring.data() + m_ringWrite, size_t(capacity - m_ringWrite)},
        {m_ring.data(), size_t(m_ringWrite)}};
    asked = capacity;
    const ssize_t got = ::readv(fd, parts, m_ringWrite > 0 ? 2 : 1);
    if (got > 0) {
        m_received += got;
        m_ringWrite = (m_ringWrite + got) % capacity;
        m_ringFill = std::min(capacity, m_ringFill + got);
        m_dirty = true;
    }
    return got;
}

void BoundedOutput::flush()
{
    if (!m_dirty)
        return;
    // Cleared before writing, so a failed write is not tried again at each flush(); a cut-short
    // file keeps its disk-full line.
    m_dirty = false;
    if (m_fd < 0 || m_cutShort)
        return;
    // The head is in the file already; marker and tail follow it.
    const QByteArray all = contents();
    const qint64 from = std::min<qint64>(m_head.size(), m_fileLength);
    if (!writeAt(from, all.constData() + from, all.size() - from))
        return;
    // Truncation drops what an earlier, longer rewrite left past the new end; if it fails, the
    // file is cut short.
    if (::ftruncate(m_fd, all.size()) != 0) {
        cutFile();
        return;
    }
    m_fileLength = all.size();
}

QByteArray BoundedOutput::contents() const
{
    if (m_received <= m_limit)
        return m_head + tail(m_ringFill);
    QByteArray marker;
    // The marker's length depends on the number it holds, which depends on its length.
    qint64 kept = 0;
    // Three rounds let the count settle: each round sizes the tail from the previous marker's
    // length and makes the marker again, so a count whose digits change the marker's length is
    // corrected in the next round.
    for (int round = 0; round < 3; ++round) {
        const bool needsBreak = !m_head.isEmpty() && !m_head.endsWith('\n');
        kept = m_limit - m_head.size() - marker.size();
        marker = (needsBreak ? "\n"_ba : QByteArray())
            + HistoryText::omittedLine(m_received - m_head.size() - kept);
    }
    kept = std::min(m_ringFill, m_limit - m_head.size() - marker.size());
    return m_head + marker + tail(kept);
}

QByteArray BoundedOutput::tail(qint64 bytes) const
{
    bytes = std::min(bytes, m_ringFill);
    QByteArray out;
    if (bytes <= 0)
        return out;
    const qint64 capacity = m_ring.size();
    // The newest bytes end at the write position, so reading starts `bytes` before it and wraps.
    // With capacity 8, write position 3 and 5 bytes, begin is 6, giving positions 6 and 7 and then
    // 0 to 2.
    const qint64 begin = (m_ringWrite - bytes + capacity) % capacity;
    const qint64 first = std::min(bytes, capacity - begin);
    out.reserve(bytes);
    out.append(m_ring.constData() + begin, first);
    out.append(m_ring.constData(), bytes - first);
    return out;
}

QByteArray BoundedOutput::lastLines(int count) const
{
    if (count <= 0)
        return {};
    // Past the limit only the ring is used, so neither the marker line nor the head appears among
    // the last lines.
    QByteArray text = m_received <= m_limit ? contents() : tail(m_ringFill);
    if (text.endsWith('\n'))
        text.chop(1);
    qsizetype from = text.size();
    int found = 0;
    // Walks back one line break at a time. For "a\nb\nc\n" with count 2, the final break is
    // chopped, breaks are found at 3 and then 1, and "b\nc" is returned; fewer lines than count
    // give the whole text.
    while (from > 0) {
        const qsizetype newline = text.lastIndexOf('\n', from - 1);
        if (newline < 0) {
            from = 0;
            break;
        }
        if (++found == count) {
            from = newline + 1;
            break;
        }
        from = newline;
    }
    return text.mid(from);
}

bool BoundedOutput::writeAt(qint64 offset, const char *data, qint64 size)
{
    // pwrite may write less than asked, so the loop goes on from where it stopped; EINTR is
    // retried, while an error or a zero-byte write cuts the file short.
    while (size > 0) {
        const ssize_t written = ::pwrite(m_fd, data, size, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            cutFile();
            return false;
        }
        data += written;
        size -= written;
        offset += written;
        m_fileLength = std::max(m_fileLength, offset);
    }
    return true;
}

void BoundedOutput::cutFile()
{
    // Room for the marker is made by giving up the last few bytes written.
    m_cutShort = true;
    const QByteArray &line = HistoryText::diskFullLine;
    // Up to 4096 bytes before the end are given up, or all of a shorter file; if the truncation
    // fails, the length stays as it was.
    qint64 at = std::max<qint64>(0, m_fileLength - 4096);
    if (::ftruncate(m_fd, at) != 0)
        return;
    if (::pwrite(m_fd, line.constData(), line.size(), at) == line.size())
        at += line.size();
    m_fileLength = at;
}
