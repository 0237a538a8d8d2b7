// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/registry.h"

#include "platform/paths.h"
#include "platform/privatefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Each connection waits this long on another connection's lock before a step reports busy.
// setBusyTimeout changes it later.
constexpr int busyTimeoutMs = 10000;

// Keys form a tree through parent ids. `path` holds the whole folded path from the root and is
// unique, so one lookup finds any key. Values are unique per key and folded name, which lets
// writeValue upsert. Only ensureSchema runs this, inside its write transaction.
const char *const schemaSql =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, path TEXT NOT NULL UNIQUE);"
    "CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent, fold);"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, data TEXT NOT NULL, UNIQUE(key, fold));";

// Case-insensitive identity of a name. Upper case, as the Windows registry compares and
// orders, so that "a_b" lists after "ab".
QString fold(QStringView name)
{
    // A single code unit at or above 0x80 sends the whole name through Unicode upper-casing.
    for (QChar c : name)
        if (c.unicode() >= 0x80)
            return name.toString().toUpper();
    // Plain ASCII, the usual case, without the full Unicode machinery.
    QString folded(name.size(), Qt::Uninitialized);
    // The buffer is written without being cleared; every slot is filled below, because the output
    // has the input's length.
    QChar *out = folded.data();
    for (QChar c : name) {
        // Only a to z move down by 32. So "a_b" folds to "A_B" and sorts after "AB", because '_'
        // (0x5F) is above 'B' (0x42).
        const char16_t u = c.unicode();
        *out++ = QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u);
    }
    return folded;
}

// A key path without the "\" at its ends; nullopt for a path with an empty name inside.
std::optional<QStringView> trimmedPath(const QString &key)
{
    // The result is a view into `key`, so the caller's string must outlive it.
    QStringView view(key);
    // Any number of backslashes is stripped at each end, so "\Jobs\" and "Jobs" name the same key.
    while (view.startsWith(u'\\'))
        view = view.mid(1);
    while (view.endsWith(u'\\'))
        view.chop(1);
    // After trimming, a doubled backslash can only mean an empty name inside, as in "A\\B". The
    // root alone (empty, or only backslashes) trims to an empty view and is accepted.
    if (view.contains(u"\\\\"))
        return std::nullopt;
    return view;
}

// The names of a key path, from the root; empty for the root itself.
std::optional<QStringList> splitPath(const QString &key)
{
    const auto path = trimmedPath(key);
    if (!path)
        return std::nullopt;
    // The root gives an empty list, not one empty name.
    return path->isEmpty() ? QStringList() : path->toString().split(u'\\');
}

// The parts are joined with a backslash and folded whole, which matches the keys.path column and
// equals what foldedKeyPath makes from the unsplit path.
QString foldedPath(const QStringList &parts) { return fold(parts.join(u'\\')); }

// The folded form of a whole key path, without splitting it: the hot path of every read.
std::optional<QString> foldedKeyPath(const QString &key)
{
    const auto path = trimmedPath(key);
    // Folding the trimmed view directly gives the same string as splitting, joining and folding.
    return path ? std::optional<QString>(fold(*path)) : std::nullopt;
}

void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` is destroyed
    // when this function returns.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    // The length comes from the byte count, not a terminator, so the text is read exactly as
    // stored.
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt, column));
}

// Each slot indexes m_statements, which caches one prepared statement per fixed query; SlotCount
// sizes the vector.
enum Slot {
    FindKey,
    InsertKey,
    ReadValue,
    WriteValue,
    DeleteValue,
    ListValues,
    ListSubKeys,
    ListSubKeysWithValue,
    DataVersion,
    ReadFourValues,
    SlotCount
};

} // namespace

// Resets a cached statement when it goes out of scope, so it never holds a read lock.
class Registry::Statement
{
public:
    // The statement is borrowed from the cache and never finalized here.
    Statement(quint64 *failures, sqlite3_stmt *stmt) : m_failures(failures), m_stmt(stmt) {}
    ~Statement()
    {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            // Clearing bindings makes any parameter left unbound on the next use NULL. readValues
            // relies on this for its padding in a short last batch.
            sqlite3_clear_bindings(m_stmt);
        }
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }
    int step()
    {
        const int rc = sqlite3_step(m_stmt);
        // Any result other than a row or done counts as a failure here, even where the caller only
        // compares with SQLITE_ROW.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            ++*m_failures;
        return rc;
    }

private:
    quint64 *m_failures;
    sqlite3_stmt *m_stmt;
};

// An empty path falls back to defaultPath. If opening fails in any other way than busy, or is busy
// for a role other than the scheduler, m_problem is set, the failure is reported once and m_db
// stays null, so later calls refuse or return nothing.
Registry::Registry(Role role, const QString &path)
    : m_path(path.isEmpty() ? defaultPath() : path), m_busyTimeout(busyTimeoutMs), m_role(role)
{
    // The slots start null so that prepare compiles each query only on its first use.
    m_statements.resize(SlotCount, nullptr);
    bool toldWaiting = false;
    for (;;) {
        if (open(role))
            return;
        // Busy is read before closing, because the error code lives on the connection.
        const bool busy = m_db && isBusyError();
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        // Another program's write lock passes; the scheduler waits for it rather than run
        // a day without its jobs. Each try has waited the busy time-out already.
        if (!busy || role != Role::Scheduler) {
            if (busy)
                m_problem = u"it is busy: another program holds its write lock"_s;
            reportOnce();
            return;
        }
        // The wait is announced only on the first busy try; later tries repeat silently.
        if (!toldWaiting) {
            toldWaiting = true;
            std::fprintf(stderr, "%s\n", (u"halvorn: the registry file "_s + m_path
                + u" is busy (another program holds its write lock); waiting for it."_s)
                .toLocal8Bit().constData());
        }
    }
}

Registry::~Registry()
{
    // Statements are finalized before the connection closes; slots never prepared are null, which
    // sqlite3_finalize accepts.
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool Registry::isTooDeep(const QString &key)
{
    // A malformed path counts as not too deep. "A\B\C" has three parts, so it is too deep only
    // when maxDepth is below 3.
    const auto parts = splitPath(key);
    return parts && parts->size() > maxDepth;
}

void Registry::setBusyTimeout(int ms)
{
    // The value is kept so a connection opened later by open gets the same time-out.
    m_busyTimeout = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

bool Registry::isBusyError() const
{
    // open turns extended codes on, so the low byte is masked to get the primary code; for
    // example, SQLITE_BUSY_SNAPSHOT reduces to SQLITE_BUSY.
    const int code = sqlite3_extended_errcode(m_db) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

QString Registry::defaultPath()
{
    const QString fromEnv = qEnvironmentVariable("HALVORN_REGISTRY");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return Paths::configHome() + u"/halvorn/registry.db"_s;
}

bool Registry::open(Role role)
{
    // On failure, m_problem holds the reason and m_db may still be open; the constructor closes
    // it.
    const QFileInfo info(m_path);
    const bool existed = info.exists();
    // SQLite takes a file of no bytes for a new database; the user hears that once.
    if (existed && info.isFile() && info.size() == 0) {
        // This flag is static, so the message is told once per process, across every Registry and
        // every retry.
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr, "%s\n", (u"halvorn: the registry file "_s + m_path
                + u" was empty; a new registry was started in its place."_s)
                .toLocal8Bit().constData());
        }
    }
    // The folder and file are made only when the path did not exist.
    if (!existed && !PrivateFiles::makeFolder(info.absolutePath())) {
        m_problem = u"its folder cannot be created"_s;
        return false;
    }
    // Made here, so that it (and SQLite's -wal and -shm, which take its mode) is private.
    if (!existed && !PrivateFiles::makeFile(m_path)) {
        m_problem = u"it cannot be created"_s;
        return false;
    }
    // Existing files are opened read-write without create, so nothing is made where a
    // file vanished under us; the checks below run before anything is written. A file we
    // may not write is still read: its jobs run, and nothing is recorded.
    m_readOnly = existed && ::access(QFile::encodeName(m_path).constData(), W_OK) != 0;
    const int flags = (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
        | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI | (existed ? 0 : SQLITE_OPEN_CREATE);
    // A file: URI, as SQLITE_OPEN_URI expects, is what allows the query parameter added below. The
    // absolute path keeps it independent of the current directory.
    QByteArray name = QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()).toEncoded();
    // Reading a WAL file needs its -shm made or written, which a read-only mount forbids;
    // with no journal to apply, the file alone is the whole registry.
    if (m_readOnly && QFileInfo(m_path + u"-wal"_s).size() == 0)
        name += "?immutable=1";
    if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr)
        != SQLITE_OK) {
        // SQLite returns no handle when it cannot allocate one; otherwise the handle carries the
        // message.
        m_problem = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"out of memory"_s;
        return false;
    }
    // With extended codes on, isBusyError masks them back to primary codes.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, m_busyTimeout);
    // The device and inode are kept for isAtItsPath; if stat fails they stay as they were.
    if (struct stat opened{}; ::stat(QFile::encodeName(m_path).constData(), &opened) == 0) {
        m_device = quint64(opened.st_dev);
        m_inode = quint64(opened.st_ino);
    }
    if (role == Role::ShortLived) {
        // A connection that closes last would otherwise checkpoint on close.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }

    // Only a file that already existed is checked. quick_check gives the single row "ok" when
    // sound; otherwise its first finding becomes m_problem.
    if (existed) {
        sqlite3_stmt *check = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
            m_problem = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        int rc = sqlite3_step(check);
        QString verdict = rc == SQLITE_ROW ? columnText(check, 0) : QString();
        if (rc != SQLITE_ROW)
            m_problem = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(check);
        if (rc != SQLITE_ROW)
            return false;
        if (verdict != u"ok") {
            m_problem = verdict;
            return false;
        }
    }
    // SQLite opens a file it may not write read-only without saying so.
    if (sqlite3_db_readonly(m_db, "main") == 1)
        m_readOnly = true;
    // A read-only registry stops here, with no journal mode change and no schema, since both would
    // write.
    if (m_readOnly) {
        reportReadOnlyOnce();
        return true;
    }
    // WAL lets readers go on while another connection writes, and FULL syncs at every commit. A
    // short-lived connection also turns off automatic checkpoints, as NO_CKPT_ON_CLOSE above does
    // for closing.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL")
        || (role == Role::ShortLived && !exec("PRAGMA wal_autocheckpoint=0"))) {
        m_problem = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return ensureSchema();
}

bool Registry::ensureSchema()
{
    // A registry that has its tables needs no write to open: another program's write lock
    // then keeps no reader (nor the scheduler) out.
    sqlite3_stmt *stmt = nullptr;
    // The count stays 0 when the query fails, which falls through to creating the schema.
    int tables = 0;
    if (sqlite3_prepare_v2(m_db,
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')",
            -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        tables = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (tables == 2)
        return true;
    // The schema is created under a write lock so that two first starts do not race.
    if (!exec("BEGIN IMMEDIATE")) {
        m_problem = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    // Because every statement says IF NOT EXISTS, the script is harmless when another start
    // created the tables between the count and this lock.
    if (!exec(schemaSql) || !exec("COMMIT")) {
        m_problem = QString::fromUtf8(sqlite3_errmsg(m_db));
        exec("ROLLBACK");
        return false;
    }
    return true;
}

void Registry::reportOnce()
{
    // This flag is static, so only the first failing Registry in the process reports; later ones
    // stay silent, whatever their path.
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    // Only the scheduler goes on without it; a tool just fails.
    const QString text = u"halvorn: the registry file "_s + m_path
        + u" cannot be used ("_s + m_problem + u"). It is left as it is"_s
        + (m_role == Role::Scheduler
                ? u"; the program runs on default settings and does not store changes."_s
                : u"."_s);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void Registry::reportReadOnlyOnce()
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    const QString text = u"halvorn: the registry file "_s + m_path
        + u" cannot be written. The stored jobs run, but nothing is recorded: no changes, "
          "no run times, no settings."_s;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool Registry::exec(const char *sql)
{
    // The result is false with no connection. sqlite3_exec runs every statement of a
    // multi-statement string such as schemaSql.
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3_stmt *Registry::prepare(int slot, const char *sql)
{
    if (!m_db)
        return nullptr;
    // Taken by reference, so the compiled statement is stored in the cache slot.
    sqlite3_stmt *&stmt = m_statements[slot];
    // A failed compile counts a failure and leaves the slot null, so the next call tries again.
    if (!stmt && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK) {
        stmt = nullptr;
        ++m_failures;
    }
    return stmt;
}

std::optional<qint64> Registry::findKey(const QString &key)
{
    const auto path = foldedKeyPath(key);
    if (!path || !m_db)
        return std::nullopt;
    // The root trims to empty and is id 0, which no row has; top-level keys get parent 0 from
    // ensureKey.
    if (path->isEmpty())
        return 0;
    Statement stmt(&m_failures, prepare(FindKey, "SELECT id FROM keys WHERE path = ?1"));
    if (!stmt)
        return std::nullopt;
    bindText(stmt.get(), 1, *path);
    if (stmt.step() != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(stmt.get(), 0);
}

// The path is walked from the root, finding or inserting each level, and the last id is returned.
// For "A\B" with only A present, it finds A, then inserts B with A's id as parent. The shown
// callers hold beginWrite; the root returns 0.
std::optional<qint64> Registry::ensureKey(const QString &key)
{
    const auto parts = splitPath(key);
    if (!parts || !m_db || parts->size() > maxDepth)
        return std::nullopt;
    qint64 parent = 0;
    for (qsizetype i = 0; i < parts->size(); ++i) {
        const QStringList upTo = parts->mid(0, i + 1);
        const QString path = foldedPath(upTo);
        {
            Statement find(&m_failures, prepare(FindKey, "SELECT id FROM keys WHERE path = ?1"));
            if (!find)
                return std::nullopt;
            bindText(find.get(), 1, path);
            const int rc = find.step();
            if (rc == SQLITE_ROW) {
                parent = sqlite3_column_int64(find.get(), 0);
                continue;
            }
            if (rc != SQLITE_DONE)
                return std::nullopt;
        }
        Statement insert(&m_failures, prepare(InsertKey,
            "INSERT INTO keys(parent, name, fold, path) VALUES(?1, ?2, ?3, ?4)"));
        if (!insert)
            return std::nullopt;
        sqlite3_bind_int64(insert.get(), 1, parent);
        // `name` keeps the case as given for display; `fold` orders siblings.
        bindText(insert.get(), 2, parts->at(i));
        bindText(insert.get(), 3, fold(parts->at(i)));
        bindText(insert.get(), 4, path);
        if (insert.step() != SQLITE_DONE)
            return std::nullopt;
        // The new row's id becomes the parent of the next level.
        parent = sqlite3_last_insert_rowid(m_db);
    }
    return parent;
}

bool Registry::refuse()
{
    // Inside a transaction, a refused step fails the whole.
    if (m_depth > 0)
        m_outerFailed = true;
    return false;
}

// Writes nest. Only the outermost call opens a transaction; inner calls count depth. BEGIN
// IMMEDIATE takes the write lock at once, waiting up to the busy time-out.
bool Registry::beginWrite()
{
    if (!m_db || m_readOnly)
        return false;
    if (m_depth++ > 0)
        return true;
    // These are reset for each outermost transaction, so an earlier failure never spills into this
    // one.
    m_outerFailed = false;
    m_busy = false;
    if (!exec("BEGIN IMMEDIATE")) {
        m_busy = isBusyError();
        // Depth returns to 0, so a failed begin leaves no level to end; callers return false
        // without endWrite.
        m_depth = 0;
        return false;
    }
    return true;
}

// Each call pairs with one successful beginWrite. A failed level marks the whole; the outermost
// then commits only when no level failed. For example, a writeValue failing inside replaceKey
// turns the final commit into a rollback.
bool Registry::endWrite(bool ok)
{
    if (!ok)
        m_outerFailed = true;
    if (--m_depth > 0)
        return ok;
    // A failed COMMIT rolls back too, so no transaction stays open.
    if (!m_outerFailed && exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

// The root always exists as id 0; a malformed path never does.
bool Registry::keyExists(const QString &key) { return findKey(key).has_value(); }

bool Registry::createKey(const QString &key)
{
    if (!beginWrite())
        return false;
    return endWrite(ensureKey(key).has_value());
}

bool Registry::deleteKey(const QString &key)
{
    const auto folded = foldedKeyPath(key);
    if (!folded || !m_db)
        return refuse();
    // The root holds every job and setting: an empty name, as an unset shell variable
    // gives, must never wipe them.
    if (folded->isEmpty())
        return refuse();
    if (!beginWrite())
        return false;
    bool ok = true;
    {
        const QString &path = *folded;
        sqlite3_stmt *stmt = nullptr;
        // Values go first, found through keys still present; then the keys go. `path = ?1` picks
        // the key itself, and the prefix test with a trailing backslash picks its descendants, so
        // deleting "A" leaves "AB" alone. These statements are prepared per call, not cached.
        const char *sql =
            "WITH doomed(id) AS (SELECT id FROM keys WHERE path = ?1"
            " OR substr(path, 1, length(?1) + 1) = ?1 || '\\')"
            " DELETE FROM vals WHERE key IN doomed;";
        const char *sql2 =
            "DELETE FROM keys WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '\\'";
        for (const char *text : {sql, sql2}) {
            if (!ok)
                break;
            ok = sqlite3_prepare_v2(m_db, text, -1, &stmt, nullptr) == SQLITE_OK;
            if (ok) {
                bindText(stmt, 1, path);
                ok = sqlite3_step(stmt) == SQLITE_DONE;
            }
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
    }
    return endWrite(ok);
}

// A key and everything below it move by rewriting stored paths. Ids stay the same, so values
// follow untouched. A destination differing only in case is allowed and just renames the displayed
// name.
bool Registry::renameKey(const QString &from, const QString &to)
{
    const auto src = splitPath(from);
    const auto dst = splitPath(to);
    if (!src || !dst || src->isEmpty() || dst->isEmpty() || !m_db)
        return refuse();
    const QString srcPath = foldedPath(*src);
    const QString dstPath = foldedPath(*dst);
    // A key cannot move beneath itself.
    if (dstPath.startsWith(srcPath + u'\\'))
        return refuse();
    if (!beginWrite())
        return false;
    const auto srcId = findKey(from);
    if (!srcId || *srcId == 0)
        return endWrite(false);
    // The target must not exist, unless it is the source itself spelled in another case.
    if (srcPath != dstPath && findKey(to))
        return endWrite(false);
    if (dst->size() > src->size()) {
        // The deepest key beneath must stay within the limit at its new place.
        sqlite3_stmt *depth = nullptr;
        // `below` is the most backslashes in any descendant path, which is its part count minus
        // one. With no descendants it is the key's own count. If the query fails it stays -1,
        // which refuses the move.
        qint64 below = -1;
        if (sqlite3_prepare_v2(m_db,
                "SELECT max(length(path) - length(replace(path, '\\', ''))) FROM keys"
                " WHERE substr(path, 1, length(?1) + 1) = ?1 || '\\'",
                -1, &depth, nullptr) == SQLITE_OK) {
            bindText(depth, 1, srcPath);
            if (sqlite3_step(depth) == SQLITE_ROW)
                below = sqlite3_column_type(depth, 0) == SQLITE_NULL
                    ? src->size() - 1 : sqlite3_column_int64(depth, 0);
        }
        sqlite3_finalize(depth);
        // The new depth of the deepest key is computed here. Moving "A" with descendant "A\B\C"
        // (below 2) to "X\Y" gives 2 + 1 - 1 + 2 = 4 parts.
        if (below < 0 || below + 1 - src->size() + dst->size() > maxDepth)
            return endWrite(false);
    }
    // Missing parents of the destination are created. For a top-level destination the join is
    // empty and ensureKey returns 0, the root.
    const QStringList parentParts = dst->mid(0, dst->size() - 1);
    const auto parentId = ensureKey(parentParts.join(u'\\'));
    if (!parentId)
        return endWrite(false);

    bool ok = true;
    sqlite3_stmt *stmt = nullptr;
    // Descendants move first by swapping their prefix. From "A" to "X\Y", "A\B" becomes "X\Y\B",
    // and their parent ids still point to the right rows.
    const char *moveChildren =
        "UPDATE keys SET path = ?2 || substr(path, length(?1) + 1)"
        " WHERE substr(path, 1, length(?1) + 1) = ?1 || '\\'";
    if (sqlite3_prepare_v2(m_db, moveChildren, -1, &stmt, nullptr) == SQLITE_OK) {
        bindText(stmt, 1, srcPath);
        bindText(stmt, 2, dstPath);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    } else {
        ok = false;
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    // Then the key row itself gets its new parent, name, fold and full path.
    if (ok && sqlite3_prepare_v2(m_db,
                  "UPDATE keys SET parent = ?2, name = ?3, fold = ?4, path = ?5 WHERE id = ?1",
                  -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, *srcId);
        sqlite3_bind_int64(stmt, 2, *parentId);
        bindText(stmt, 3, dst->last());
        bindText(stmt, 4, fold(dst->last()));
        bindText(stmt, 5, dstPath);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    } else {
        ok = false;
    }
    sqlite3_finalize(stmt);
    return endWrite(ok);
}

// Names are returned as stored, in folded order. The list is empty for an unknown key and also
// when listing fails.
QStringList Registry::subKeys(const QString &key)
{
    QStringList names;
    const auto id = findKey(key);
    if (!id)
        return names;
    Statement stmt(&m_failures, prepare(ListSubKeys, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold"));
    if (!stmt)
        return names;
    sqlite3_bind_int64(stmt.get(), 1, *id);
    while (stmt.step() == SQLITE_ROW)
        names.append(columnText(stmt.get(), 0));
    return names;
}

QStringList Registry::subKeysWithValue(const QString &key, const QString &valueName)
{
    QStringList names;
    const auto id = findKey(key);
    if (!id)
        return names;
    Statement stmt(&m_failures, prepare(ListSubKeysWithValue,
        "SELECT k.name FROM keys k JOIN vals v ON v.key = k.id AND v.fold = ?2"
        " WHERE k.parent = ?1 AND v.data <> '' ORDER BY k.fold"));
    if (!stmt)
        return names;
    sqlite3_bind_int64(stmt.get(), 1, *id);
    bindText(stmt.get(), 2, fold(valueName));
    while (stmt.step() == SQLITE_ROW)
        names.append(columnText(stmt.get(), 0));
    return names;
}

std::optional<QString> Registry::readValue(const QString &key, const QString &name)
{
    const auto path = foldedKeyPath(key);
    if (!path || path->isEmpty() || name.isEmpty() || !m_db)
        return std::nullopt; // the root holds no values
    // The key is found by its folded path in the same statement, without a separate findKey.
    Statement stmt(&m_failures, prepare(ReadValue,
        "SELECT v.data FROM vals v JOIN keys k ON k.id = v.key"
        " WHERE k.path = ?1 AND v.fold = ?2"));
    if (!stmt)
        return std::nullopt;
    bindText(stmt.get(), 1, *path);
    bindText(stmt.get(), 2, fold(name));
    if (stmt.step() != SQLITE_ROW)
        return std::nullopt;
    return columnText(stmt.get(), 0);
}

QList<std::optional<QString>> Registry::readValues(const QString &key, const QStringList &names)
{
    // There is one slot per requested name, left empty when the value is missing, the name is
    // empty or reading fails.
    QList<std::optional<QString>> result(names.size());
    const auto path = foldedKeyPath(key);
    if (!path || path->isEmpty() || !m_db)
        return result;
    // Up to four values in one statement, so in one read transaction of the shared file.
    for (qsizetype first = 0; first < names.size(); first += 4) {
        Statement stmt(&m_failures, prepare(ReadFourValues,
            "SELECT v.fold, v.data FROM vals v JOIN keys k ON k.id = v.key"
            " WHERE k.path = ?1 AND v.fold IN (?2, ?3, ?4, ?5)"));
        if (!stmt)
            return result;
        bindText(stmt.get(), 1, *path);
        QStringList wanted;
        // `wanted` holds this batch's folded names by position; an empty name stays unbound, so
        // its parameter is NULL.
        for (qsizetype i = first; i < first + 4 && i < names.size(); ++i) {
            wanted.append(fold(names[i]));
            // The padding stays NULL, which IN never matches.
            if (!names[i].isEmpty())
                bindText(stmt.get(), int(2 + i - first), wanted.last());
        }
        while (stmt.step() == SQLITE_ROW) {
            const QString folded = columnText(stmt.get(), 0);
            // A row is placed by folded name at its batch position. A name repeated within a batch
            // fills only its first position.
            const qsizetype at = folded.isEmpty() ? -1 : wanted.indexOf(folded);
            if (at >= 0)
                result[first + at] = columnText(stmt.get(), 1);
        }
    }
    return result;
}

bool Registry::writeValue(const QString &key, const QString &name, const QString &data)
{
    const auto path = foldedKeyPath(key);
    if (!path || path->isEmpty() || name.isEmpty())
        return refuse();
    if (!beginWrite())
        return false;
    const auto id = ensureKey(key);
    if (!id)
        return endWrite(false);
    // The value is inserted, or its data replaced for the same key and folded name; the stored
    // name keeps the case of its first write.
    Statement stmt(&m_failures, prepare(WriteValue,
        "INSERT INTO vals(key, name, fold, data) VALUES(?1, ?2, ?3, ?4)"
        " ON CONFLICT(key, fold) DO UPDATE SET data = excluded.data"));
    if (!stmt)
        return endWrite(false);
    sqlite3_bind_int64(stmt.get(), 1, *id);
    bindText(stmt.get(), 2, name);
    bindText(stmt.get(), 3, fold(name));
    bindText(stmt.get(), 4, data);
    const bool ok = stmt.step() == SQLITE_DONE;
    return endWrite(ok);
}

bool Registry::deleteValue(const QString &key, const QString &name)
{
    if (name.isEmpty())
        return refuse();
    if (!beginWrite())
        return false;
    const auto id = findKey(key);
    // An unknown key counts as success, since there is nothing to delete.
    if (!id)
        return endWrite(true);
    Statement stmt(&m_failures, prepare(DeleteValue, "DELETE FROM vals WHERE key = ?1 AND fold = ?2"));
    if (!stmt)
        return endWrite(false);
    sqlite3_bind_int64(stmt.get(), 1, *id);
    bindText(stmt.get(), 2, fold(name));
    const bool ok = stmt.step() == SQLITE_DONE;
    return endWrite(ok);
}

Registry::SubKeyValues Registry::subKeyValues(const QString &key, const QStringList &names,
    const QStringList &stems)
{
    SubKeyValues result;
    const auto id = findKey(key);
    if (!id)
        return result;
    // One pass over the sub-keys in list order (the parent's index gives it, so nothing is
    // sorted in SQL); each key's wanted values come from its own index, by name or by the
    // range of a stem. ?1 the parent, then one parameter per name, then for each stem its
    // first and last possible name and its pattern.
    QStringList wanted;
    // Parameters are numbered in order. Names ["A", "B"] and one stem take ?2 and ?3, then ?4, ?5
    // and ?6 for the stem.
    int parameter = 2;
    if (!names.isEmpty()) {
        QString in;
        for (qsizetype i = 0; i < names.size(); ++i)
            in += (i ? u", ?"_s : u"?"_s) + QString::number(parameter++);
        wanted.append(u"v.fold IN ("_s + in + u')');
    }
    for (qsizetype i = 0; i < stems.size(); ++i) {
        const QString low = QString::number(parameter++);
        const QString high = QString::number(parameter++);
        const QString pattern = QString::number(parameter++);
        wanted.append(u"(v.fold >= ?"_s + low + u" AND v.fold < ?"_s + high
            + u" AND v.fold GLOB ?"_s + pattern + u')');
    }
    if (wanted.isEmpty())
        return result;
    const QString sql = u"SELECT k.id, k.name, v.id, v.name, v.data FROM keys k"
                        " JOIN vals v ON v.key = k.id WHERE k.parent = ?1 AND ("_s
        + wanted.join(u" OR "_s) + u") ORDER BY k.fold"_s;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (!m_db)
        return result;
    // This query is not cached, because its text depends on how many names and stems there are.
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        ++m_failures;
        return result;
    }
    sqlite3_bind_int64(stmt, 1, *id);
    parameter = 2;
    for (const QString &name : names)
        bindText(stmt, parameter++, fold(name));
    for (const QString &stem : stems) {
        const QString folded = fold(stem);
        // GLOB is case-sensitive and the folded names are upper case; escape its specials.
        QString pattern;
        for (QChar c : folded)
            pattern += (c == u'*' || c == u'?' || c == u'[') ? u'[' + QString(c) + u']' : QString(c);
        // The range runs from stem+"0" up to stem+":" (':' follows '9'), and the pattern then
        // requires the stem and a digit first. A stem "JOB" matches "JOB1" and "JOB12X" but not
        // "JOBS".
        bindText(stmt, parameter++, folded + u'0');
        bindText(stmt, parameter++, folded + u':');
        bindText(stmt, parameter++, pattern + u"[0-9]*"_s);
    }
    // Values in first-written order: sorted by id within each key, a few at a time.
    QList<std::pair<qint64, Value>> keyValues;
    // Rows of one key arrive adjacent, because siblings never share a fold: their folded paths
    // would collide on the unique path column.
    const auto closeKey = [&] {
        std::sort(keyValues.begin(), keyValues.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<Value> &values = result.last().second;
        values.reserve(keyValues.size());
        for (auto &entry : keyValues)
            values.append(std::move(entry.second));
        keyValues.clear();
    };
    // -1 marks that no key has started yet.
    qint64 currentKey = -1;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 keyId = sqlite3_column_int64(stmt, 0);
        if (keyId != currentKey) {
            if (currentKey >= 0)
                closeKey();
            result.append({columnText(stmt, 1), {}});
            currentKey = keyId;
        }
        keyValues.append({sqlite3_column_int64(stmt, 2), {columnText(stmt, 3), columnText(stmt, 4)}});
    }
    if (currentKey >= 0)
        closeKey();
    if (rc != SQLITE_DONE)
        ++m_failures;
    sqlite3_finalize(stmt);
    return result;
}

QList<Registry::Value> Registry::values(const QString &key)
{
    QList<Value> result;
    const auto id = findKey(key);
    if (!id)
        return result;
    // Values come in the order first written, by row id.
    Statement stmt(&m_failures, prepare(ListValues, "SELECT name, data FROM vals WHERE key = ?1 ORDER BY id"));
    if (!stmt)
        return result;
    sqlite3_bind_int64(stmt.get(), 1, *id);
    while (stmt.step() == SQLITE_ROW)
        result.append({columnText(stmt.get(), 0), columnText(stmt.get(), 1)});
    return result;
}

// The key and its whole subtree are deleted, then the values written, all in one outer
// transaction, so a failure leaves the old key intact. With no values the key is not recreated.
bool Registry::replaceKey(const QString &key, const QList<Value> &values)
{
    Transaction transaction(*this);
    if (!transaction.isActive())
        return false;
    bool ok = deleteKey(key);
    for (qsizetype i = 0; ok && i < values.size(); ++i)
        ok = writeValue(key, values[i].first, values[i].second);
    if (!ok) {
        transaction.fail();
        return false;
    }
    return transaction.commit();
}

qint64 Registry::dataVersion()
{
    // data_version changes when another connection commits. -1 means it could not be read.
    Statement stmt(&m_failures, prepare(DataVersion, "PRAGMA data_version"));
    if (!stmt || stmt.step() != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(stmt.get(), 0);
}

qint64 Registry::ownChanges() const
{
    // This counts rows changed by this connection since it opened.
    return m_db ? sqlite3_total_changes64(m_db) : 0;
}

bool Registry::isAtItsPath() const
{
    // The result is true with no connection. Otherwise it is false when the path no longer stats
    // or names a different file than the one opened, compared by device and inode.
    if (!m_db)
        return true;
    struct stat now{};
    if (::stat(QFile::encodeName(m_path).constData(), &now) != 0)
        return false;
    return quint64(now.st_dev) == m_device && quint64(now.st_ino) == m_inode;
}

Registry::Transaction::Transaction(Registry &registry) : m_registry(registry)
{
    // The transaction is active only when beginWrite succeeded.
    m_active = m_registry.beginWrite();
}

Registry::Transaction::~Transaction()
{
    // Ending as failed when not committed rolls back the outermost transaction.
    if (m_active && !m_done)
        m_registry.endWrite(false);
}

bool Registry::Transaction::commit()
{
    // A commit succeeds only once; when m_failed is set, it ends the transaction as failed and
    // rolls back.
    if (!m_active || m_done)
        return false;
    m_done = true;
    return m_registry.endWrite(!m_failed);
}
