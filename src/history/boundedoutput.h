// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>

// One run's output kept within `limit` bytes, in memory and in its file: everything while
// it fits; past the limit the first bytes (up to 64 KiB), a line "[… N bytes left out …]"
// and the newest bytes. Bytes are kept as written. Until the limit is reached each append
// goes straight to the file; past it the file is rewritten from memory at each flush(), so
// a program writing gigabytes costs no more disk writes than the limit per flush.
//
// A write that fails (a full disk) cuts the file short with a line saying so; the output
// is still taken in, and kept in memory for lastLines(). Not thread-safe: one owner.
class BoundedOutput
{
public:
    static constexpr qint64 headLimit = 64 * 1024;
    // Below this the limit is raised to it: a head and a tail must fit.
    static constexpr qint64 smallestLimit = 4 * 1024;

    // `fileFd`: an open file the output owns (closed by the destructor), or -1 for memory only.
    BoundedOutput(int fileFd, qint64 limit);
    ~BoundedOutput();
    BoundedOutput(const BoundedOutput &) = delete;
    BoundedOutput &operator=(const BoundedOutput &) = delete;

    // Makes `path` with mode 0600 (its folder 0700), open for reading too (see resume());
    // -1 when it cannot be made or is there already (an existing file is never cut).
    static int createFile(const QString &path);
    // Goes on with the output another owner kept in `fileFd` (flushed) within the same
    // `limit`, after `received` bytes in all: head, the count left out and the tail are
    // taken from the file, so what follows is kept as if one owner had read it all.
    static std::unique_ptr<BoundedOutput> resume(int fileFd, qint64 limit, qint64 received);

    void append(const char *data, qint64 size);
    // One read(2) of `fd`: into `scratch` and append()ed, or, once only the newest bytes are
    // kept, straight into the ring, which spares a copy of every byte of a flood. Returns
    // what read(2) returned (errno as it left it); `asked` is how much it asked for.
    qint64 readFrom(int fd, char *scratch, qint64 scratchSize, qint64 &asked);
    // Brings the file up to what is in memory. Cheap when nothing changed.
    void flush();

    qint64 received() const { return m_received; }
    // The bytes in the file now.
    qint64 stored() const { return m_fileLength; }
    qint64 limit() const { return m_limit; }
    bool cutShort() const { return m_cutShort; }
    bool dirty() const { return m_dirty; }
    // Gives up the file, for another owner to go on with (see resume()); flush() first.
    int releaseFile() { return std::exchange(m_fd, -1); }
    // What the file holds (after flush()): head, marker and tail, or all of it.
    QByteArray contents() const;
    // The last `count` lines of the newest bytes, without a final line end.
    QByteArray lastLines(int count) const;

private:
    qint64 tailCapacity() const { return m_limit - m_headCapacity; }
    QByteArray tail(qint64 bytes) const;
    bool writeAt(qint64 offset, const char *data, qint64 size);
    void cutFile();

    int m_fd;
    qint64 m_limit;
    qint64 m_headCapacity;
    QByteArray m_head;
    // The newest bytes after the head, a ring of tailCapacity() bytes.
    QByteArray m_ring;
    qint64 m_ringWrite = 0; // where the next byte goes
    qint64 m_ringFill = 0;
    qint64 m_received = 0;
    qint64 m_fileLength = 0; // the file's bytes, all of them valid
    bool m_dirty = false;
    bool m_cutShort = false;
};
