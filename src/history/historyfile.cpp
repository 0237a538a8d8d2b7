// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/historyfile.h"

#include "history/historytext.h"
#include "platform/paths.h"
#include "platform/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Times are milliseconds since the epoch (UTC), so rows sort and compare as numbers and
// read back the same in any time zone.
const char *const schemaSql = R"sql(
CREATE TABLE IF NOT EXISTS runs(
  id INTEGER PRIMARY KEY,
  registry TEXT NOT NULL,
  job_key TEXT NOT NULL COLLATE NOCASE,
  job_name TEXT NOT NULL,
  job_type INTEGER NOT NULL,
  cause TEXT NOT NULL,
  cause_job TEXT,
  due INTEGER,
  start INTEGER NOT NULL,
  "end" INTEGER,
  duration INTEGER,
  result TEXT NOT NULL,
  detail TEXT,
  exit_code INTEGER,
  signal INTEGER,
  mail TEXT,
  output_bytes INTEGER NOT NULL DEFAULT -1);
CREATE INDEX IF NOT EXISTS runs_by_job ON runs(job_key, start);
CREATE INDEX IF NOT EXISTS runs_by_start ON runs(start);
CREATE INDEX IF NOT EXISTS runs_open ON runs(registry) WHERE result = 'running';
CREATE INDEX IF NOT EXISTS runs_of_registry ON runs(registry, job_key, start);
CREATE INDEX IF NOT EXISTS runs_with_output ON runs(registry, start) WHERE output_bytes > 0;
CREATE INDEX IF NOT EXISTS runs_scheduled ON runs(registry, job_key, due)
  WHERE due IS NOT NULL AND cause IN ('schedule', 'catch-up', 'missed');
CREATE TABLE IF NOT EXISTS run_ids(next INTEGER NOT NULL);
)sql";

// How long a connection waits for a lock held by another connection before giving up; Reserve
// opens with no wait at all.
constexpr int busyTimeoutMs = 2000;

// The column order is the one readRow() reads by index, from 0 for id to 14 for output_bytes.
const char *const selectColumns = "SELECT id, job_key, job_name, job_type, cause, cause_job, "
                                  "due, start, \"end\", result, detail, exit_code, signal, "
                                  "mail, output_bytes FROM runs ";

// registryAnd() writes the registry as ?99, so it never takes the number of a query's own ?1 or
// ?2.
constexpr int registryParameter = 99;

// Owns one prepared statement.
class Statement
{
public:
    // With a null handle or SQL that fails to prepare, the statement stays null and tests false;
    // callers check it before use.
    Statement(sqlite3 *db, const char *sql)
    {
        if (db)
            sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }

    // A null string binds SQL NULL and an empty one binds ''. SQLITE_TRANSIENT makes SQLite copy
    // the bytes, since utf8 is gone when bind() returns.
    void bind(int index, const QString &text)
    {
        if (text.isNull()) {
            sqlite3_bind_null(m_statement, index);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    void bind(int index, std::optional<qint64> value)
    {
        if (value)
            sqlite3_bind_int64(m_statement, index, *value);
        else
            sqlite3_bind_null(m_statement, index);
    }
    // An invalid time is stored as NULL, a valid one as milliseconds since the epoch.
    void bind(int index, const QDateTime &when)
    {
        bind(index, when.isValid() ? std::optional<qint64>(when.toMSecsSinceEpoch()) : std::nullopt);
    }
    // The registry whose rows are read, where the statement names one.
    void bindRegistry(const QString &registry)
    {
        // A number of its own: named and numbered parameters share one count.
        if (sqlite3_bind_parameter_count(m_statement) >= registryParameter)
            bind(registryParameter, registry);
    }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// NULL reads back as a null QString, so it stays distinct from ''; the byte count keeps text with
// embedded zero bytes whole.
QString columnText(sqlite3_stmt *s, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(s, column)) : QString();
}

std::optional<qint64> columnInteger(sqlite3_stmt *s, int column)
{
    if (sqlite3_column_type(s, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(s, column);
}

QDateTime columnTime(sqlite3_stmt *s, int column)
{
    // In UTC: a conversion to local time for each of many rows read would cost more than
    // the read; windows convert what they show.
    const auto ms = columnInteger(s, column);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC) : QDateTime();
}

// Text that does not parse falls back to a Schedule cause and a Failed result; exit code and
// signal stay unset where the column is NULL.
RunRecord readRow(sqlite3_stmt *s)
{
    RunRecord r;
    r.id = sqlite3_column_int64(s, 0);
    r.jobKey = columnText(s, 1);
    r.jobName = columnText(s, 2);
    r.jobType = sqlite3_column_int(s, 3);
    r.cause = HistoryText::parseCause(columnText(s, 4)).value_or(RunCause::Schedule);
    r.causeJob = columnText(s, 5);
    r.due = columnTime(s, 6);
    r.start = columnTime(s, 7);
    r.end = columnTime(s, 8);
    r.result = HistoryText::parseResult(columnText(s, 9)).value_or(RunResult::Failed);
    r.detail = columnText(s, 10);
    if (const auto code = columnInteger(s, 11))
        r.exitCode = int(*code);
    if (const auto signal = columnInteger(s, 12))
        r.signal = int(*signal);
    r.mail = columnText(s, 13);
    r.outputBytes = sqlite3_column_int64(s, 14);
    return r;
}

std::optional<qint64> optionalInt(std::optional<int> value)
{
    return value ? std::optional<qint64>(*value) : std::nullopt;
}

// Failures that come from the change asked for, not from the file.
bool refusesTheChange(int code)
{
    // Extended result codes are on (see open()), and their low byte is the primary code, so
    // SQLITE_CONSTRAINT_UNIQUE, for one, counts as SQLITE_CONSTRAINT.
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

// The highest run whose output file is in `folder`: a history made anew beside the files
// of an earlier one must not give their numbers again.
qint64 highestOutputFile(const QString &folder)
{
    // Names such as "123.txt" count; names whose part before ".txt" is not a number are passed
    // over, and a missing folder gives 0.
    qint64 highest = 0;
    for (const QString &name : QDir(folder).entryList({u"*.txt"_s}, QDir::Files)) {
        bool ok = false;
        const qint64 id = QStringView(name).chopped(4).toLongLong(&ok);
        if (ok)
            highest = std::max(highest, id);
    }
    return highest;
}

} // namespace

// On failure the handle is closed and nulled, and a reason is always left in m_problem; the file
// identity is taken only once the open worked.
HistoryFile::HistoryFile(const QString &path, Access access, const QString &registry)
    : m_path(path), m_registry(registry)
{
    if (!open(access)) {
        if (m_problem.isEmpty())
            m_problem = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"it cannot be opened"_s;
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    m_fileId = idOf(path);
}

// The device and inode numbers of the file at path, or none when the path is empty or stat()
// fails.
std::optional<HistoryFile::FileId> HistoryFile::idOf(const QString &path)
{
    struct stat info{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileId{quint64(info.st_dev), quint64(info.st_ino)};
}

// An empty registry reads every registry's rows. Otherwise the clause names ?99, which
// bindRegistry() fills, and ends in AND so the caller's condition follows.
QByteArray HistoryFile::registryAnd() const
{
    return m_registry.isEmpty() ? QByteArray() : QByteArray("registry = ?99 AND ");
}

// Clears the refusal so the next transaction is not rolled back for it; the message is returned
// once.
QString HistoryFile::takeRefusal()
{
    m_changeRefused = false;
    return std::exchange(m_refusal, QString());
}

HistoryFile::~HistoryFile() { sqlite3_close(m_db); }

QString HistoryFile::defaultPath() { return Paths::defaultHistoryFile(); }

QString HistoryFile::outputFolder(const QString &historyPath)
{
    return QFileInfo(historyPath).absolutePath() + u"/output"_s;
}

QString HistoryFile::outputFile(const QString &historyPath, qint64 run)
{
    return outputFolder(historyPath) + u'/' + QString::number(run) + u".txt"_s;
}

// A negative byte count means no file is kept for the run, except while the run is running and its
// file may still be written; a file that cannot be opened also gives none.
std::optional<QByteArray> HistoryFile::readOutput(const QString &historyPath, const RunRecord &run)
{
    if (run.outputBytes < 0 && run.result != RunResult::Running)
        return std::nullopt;
    QFile file(outputFile(historyPath, run.id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool HistoryFile::open(Access access)
{
    const QFileInfo info(m_path);
    const bool existed = info.exists();
    // Read and Reserve never create a file; only Write makes the folder and the file.
    if (!existed) {
        if (access != Access::Write) {
            m_problem = u"it does not exist"_s;
            return false;
        }
        // Made here so that it, and SQLite's -wal and -shm which take its mode, are private.
        if (!PrivateFiles::makeFolder(info.absolutePath()) || !PrivateFiles::makeFile(m_path)) {
            m_problem = u"it cannot be created"_s;
            return false;
        }
    }
    // SQLITE_OPEN_URI is needed for the file: URL built below, whose percent-encoding keeps
    // characters in the path from being read as URI syntax. NOMUTEX means the connection must not
    // be used from two threads at once.
    const int flags = (access == Access::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
        | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    const QByteArray name = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded();
    if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK)
        return false;
    sqlite3_extended_result_codes(m_db, 1);
    // With Reserve, a lock held elsewhere fails at once instead of waiting.
    sqlite3_busy_timeout(m_db, access == Access::Reserve ? 0 : busyTimeoutMs);
    // The query reads no rows but fails when the file is not a database or has no runs table.
    if (access == Access::Read)
        return exec("SELECT count(*) FROM runs WHERE 0");
    if (access == Access::Reserve)
        return exec("PRAGMA synchronous=NORMAL") && exec("SELECT count(*) FROM runs WHERE 0");
    // A read-write open can still come out read-only, for instance when the file's permissions
    // refuse writing.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        m_problem = u"it cannot be written"_s;
        return false;
    }
    // Only a file that was already there is checked; quick_check's first row is "ok" or the first
    // problem found, which becomes the reason.
    if (existed) {
        Statement check(m_db, "PRAGMA quick_check");
        if (!check || sqlite3_step(check.get()) != SQLITE_ROW)
            return false;
        const QString verdict = columnText(check.get(), 0);
        if (verdict != u"ok") {
            m_problem = verdict;
            return false;
        }
    }
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL"))
        return false;
    // BEGIN IMMEDIATE takes the write lock first, so two processes making the schema at once take
    // turns; the message is read before ROLLBACK can replace it.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    if (!exec(schemaSql) || !exec("COMMIT")) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
        exec("ROLLBACK");
        m_problem = why;
        return false;
    }
    return true;
}

bool HistoryFile::exec(const char *sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A refusal of the change itself (a constraint, a wrong type, a value too big, a bad parameter
// number) is kept apart in m_refusal and leaves m_problem empty. Any other failure sets m_problem
// if nothing has yet, so the first reason is kept. The result is always false.
bool HistoryFile::fail()
{
    if (m_db && m_problem.isEmpty() && refusesTheChange(sqlite3_extended_errcode(m_db))) {
        m_changeRefused = true;
        m_refusal = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    if (m_db && m_problem.isEmpty())
        m_problem = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (m_problem.isEmpty())
        m_problem = u"it cannot be used"_s;
    return false;
}

// Only SQLITE_DONE counts as success, so a statement that yields a row fails here.
bool HistoryFile::run(sqlite3_stmt *statement)
{
    return statement && sqlite3_step(statement) == SQLITE_DONE ? true : fail();
}

// max(id) of an empty table is NULL, which reads as 0; 0 also stands for any failure.
qint64 HistoryFile::lastRunId()
{
    Statement s(m_db, "SELECT max(id) FROM runs");
    if (!isUsable() || !s || sqlite3_step(s.get()) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(s.get(), 0);
}

bool HistoryFile::insert(const RunRecord &r, const QString &registry)
{
    if (!isUsable())
        return false;
    Statement s(m_db,
        "INSERT INTO runs(id, registry, job_key, job_name, job_type, cause, cause_job, due, "
        "start, \"end\", duration, result, detail, exit_code, signal, mail, output_bytes) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
    if (!s)
        return fail();
    s.bind(1, r.id);
    // NOT NULL text columns get '' for a null string, while the optional text columns below store
    // NULL when empty.
    s.bind(2, registry.isNull() ? u""_s : registry);
    s.bind(3, r.jobKey.isNull() ? u""_s : r.jobKey);
    s.bind(4, r.jobName.isNull() ? u""_s : r.jobName);
    s.bind(5, qint64(r.jobType));
    s.bind(6, HistoryText::cause(r.cause));
    s.bind(7, r.causeJob.isEmpty() ? QString() : r.causeJob);
    s.bind(8, r.due);
    s.bind(9, r.start);
    s.bind(10, r.end);
    s.bind(11, r.duration());
    s.bind(12, HistoryText::result(r.result));
    s.bind(13, r.detail.isEmpty() ? QString() : r.detail);
    s.bind(14, optionalInt(r.exitCode));
    s.bind(15, optionalInt(r.signal));
    s.bind(16, r.mail.isEmpty() ? QString() : r.mail);
    s.bind(17, r.outputBytes);
    return run(s.get());
}

bool HistoryFile::complete(qint64 id, const RunEnd &e)
{
    if (!isUsable())
        return false;
    // The duration is worked out from the stored start, and coalesce keeps any mail outcome
    // already written when none is given; an id with no row changes nothing and still succeeds.
    Statement s(m_db,
        "UPDATE runs SET \"end\" = ?2, duration = ?2 - start, result = ?3, detail = ?4, "
        "exit_code = ?5, signal = ?6, mail = coalesce(?7, mail) WHERE id = ?1");
    if (!s)
        return fail();
    s.bind(1, id);
    s.bind(2, e.end);
    s.bind(3, HistoryText::result(e.result));
    s.bind(4, e.detail.isEmpty() ? QString() : e.detail);
    s.bind(5, optionalInt(e.exitCode));
    s.bind(6, optionalInt(e.signal));
    s.bind(7, e.mail.isEmpty() ? QString() : e.mail);
    return run(s.get());
}

bool HistoryFile::setMail(qint64 id, const QString &outcome)
{
    Statement s(m_db, "UPDATE runs SET mail = ?2 WHERE id = ?1");
    if (!isUsable() || !s)
        return fail();
    s.bind(1, id);
    s.bind(2, outcome);
    return run(s.get());
}

// Returns the earlier byte count, or -1 when no row has the id; with 300 stored and 500 given, 300
// comes back and 500 is stored.
std::optional<qint64> HistoryFile::setOutputBytes(qint64 id, qint64 bytes)
{
    if (!isUsable())
        return std::nullopt;
    Statement before(m_db, "SELECT output_bytes FROM runs WHERE id = ?1");
    Statement s(m_db, "UPDATE runs SET output_bytes = ?2 WHERE id = ?1");
    if (!before || !s) {
        fail();
        return std::nullopt;
    }
    before.bind(1, id);
    const int rc = sqlite3_step(before.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        fail();
        return std::nullopt;
    }
    const qint64 old = rc == SQLITE_ROW ? sqlite3_column_int64(before.get(), 0) : -1;
    s.bind(1, id);
    s.bind(2, bytes);
    if (!run(s.get()))
        return std::nullopt;
    return old;
}

std::optional<qint64> HistoryFile::outputBytes()
{
    if (!isUsable())
        return std::nullopt;
    const QByteArray sql = "SELECT total(output_bytes) FROM runs WHERE " + registryAnd() + "output_bytes > 0";
    Statement s(m_db, sql.constData());
    if (!s) {
        fail();
        return std::nullopt;
    }
    s.bindRegistry(m_registry);
    if (sqlite3_step(s.get()) != SQLITE_ROW) {
        fail();
        return std::nullopt;
    }
    // total() gives 0.0 rather than NULL when no row has output, and it gives a float, which is
    // turned back into a whole number.
    return qint64(sqlite3_column_double(s.get(), 0));
}

// Walks the registry's rows with output from the oldest, taking each finished one until the total
// is within the limit. With total 1000, limit 600, and rows of 300, 200 (still running) and 250,
// the first and third are taken (1000 to 700 to 450). The taken rows get output_bytes -1 in the
// same transaction, and their ids and sizes are returned.
std::optional<QList<QPair<qint64, qint64>>> HistoryFile::trimOutput(qint64 total, qint64 limit)
{
    if (!isUsable() || !exec("BEGIN IMMEDIATE")) {
        fail();
        return std::nullopt;
    }
    QList<QPair<qint64, qint64>> trimmed;
    {
        // Along the index of rows with output: the cost grows with the files removed.
        const QByteArray sql = "SELECT id, output_bytes FROM runs WHERE " + registryAnd()
            + "output_bytes > 0 ORDER BY start, id";
        Statement s(m_db, sql.constData());
        if (!s) {
            fail();
            exec("ROLLBACK");
            return std::nullopt;
        }
        s.bindRegistry(m_registry);
        Statement running(m_db, "SELECT result = 'running' FROM runs WHERE id = ?1");
        // Starts as DONE, so a loop that stops because the total fell within the limit is not
        // taken for an error.
        int rc = SQLITE_DONE;
        while (total > limit && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(s.get(), 0);
            const qint64 bytes = sqlite3_column_int64(s.get(), 1);
            // Reset before rebinding, since the statement was stepped for the previous row; a row
            // whose state cannot be read is passed over like a running one.
            sqlite3_reset(running.get());
            running.bind(1, id);
            // A running program's file is still written.
            if (!running || sqlite3_step(running.get()) != SQLITE_ROW || sqlite3_column_int(running.get(), 0))
                continue;
            trimmed.append({id, bytes});
            total -= bytes;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            fail();
            exec("ROLLBACK");
            return std::nullopt;
        }
    }
    Statement forget(m_db, "UPDATE runs SET output_bytes = -1 WHERE id = ?1");
    // The first failing update stops the loop and leaves m_problem or m_changeRefused set, so the
    // check below rolls every change back and nothing is half trimmed.
    for (const auto &[id, bytes] : std::as_const(trimmed)) {
        sqlite3_reset(forget.get());
        forget.bind(1, id);
        if (!run(forget.get()))
            break;
    }
    if (!m_problem.isEmpty() || m_changeRefused || !exec("COMMIT")) {
        fail();
        exec("ROLLBACK");
        return std::nullopt;
    }
    return trimmed;
}

// Moves rows stored under another spelling of this registry's name to its own spelling. With no
// registry, or the same spelling, there is nothing to do, and the result is just whether the file
// is usable.
bool HistoryFile::adoptRows(const QString &spelling)
{
    if (!isUsable() || m_registry.isEmpty() || spelling == m_registry)
        return isUsable();
    Statement s(m_db, "UPDATE runs SET registry = ?1 WHERE registry = ?2");
    if (!s)
        return fail();
    s.bind(1, m_registry);
    s.bind(2, spelling);
    return run(s.get());
}

// Hands out count consecutive ids and returns the first. The first is the largest of floor, the
// highest row id plus one, and the stored counter; the counter is then set past the block. With
// floor 1, highest id 41, counter 50 and count 5, ids 50 to 54 go out and the counter becomes 55.
std::optional<qint64> HistoryFile::reserveIds(qint64 count, qint64 floor)
{
    if (!isUsable() || !exec("BEGIN IMMEDIATE")) {
        fail();
        return std::nullopt;
    }
    const auto rollback = [this]() -> std::optional<qint64> {
        fail();
        exec("ROLLBACK");
        return std::nullopt;
    };
    // The table is made here too because Read and Reserve opens do not run the schema.
    if (!exec("CREATE TABLE IF NOT EXISTS run_ids(next INTEGER NOT NULL)"))
        return rollback();
    Statement counter(m_db, "SELECT next FROM run_ids");
    Statement highest(m_db, "SELECT coalesce(max(id), 0) FROM runs");
    if (!counter || !highest || sqlite3_step(highest.get()) != SQLITE_ROW)
        return rollback();
    // Rows written without the counter (by an older version) are never numbered again.
    qint64 first = std::max(floor, sqlite3_column_int64(highest.get(), 0) + 1);
    const int rc = sqlite3_step(counter.get());
    if (rc == SQLITE_ROW) {
        first = std::max(first, sqlite3_column_int64(counter.get(), 0));
    } else if (rc == SQLITE_DONE) {
        first = std::max(first, highestOutputFile(outputFolder(m_path)) + 1);
        if (!exec("INSERT INTO run_ids(next) VALUES(0)"))
            return rollback();
    } else {
        return rollback();
    }
    Statement bump(m_db, "UPDATE run_ids SET next = ?1");
    if (!bump)
        return rollback();
    bump.bind(1, first + count);
    if (!run(bump.get()) || !exec("COMMIT"))
        return rollback();
    return first;
}

std::optional<QList<qint64>> HistoryFile::completeInterrupted(const QString &registry)
{
    if (!isUsable())
        return std::nullopt;
    // The end is not known: the row keeps none, and says why.
    Statement s(m_db, "UPDATE runs SET result = 'interrupted', detail = ?2 "
                      "WHERE registry = ?1 AND result = 'running' RETURNING id");
    if (!s) {
        fail();
        return std::nullopt;
    }
    s.bind(1, registry);
    s.bind(2, HistoryText::schedulerEnded);
    QList<qint64> ids;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(s.get(), 0));
    if (rc != SQLITE_DONE) {
        fail();
        return std::nullopt;
    }
    // A program that outlived its scheduler kept writing into its file (through the
    // collector), which cannot write the row: the file tells what was kept.
    Statement kept(m_db, "UPDATE runs SET output_bytes = ?2 WHERE id = ?1 AND output_bytes < ?2");
    if (!kept) {
        fail();
        return std::nullopt;
    }
    for (const qint64 id : std::as_const(ids)) {
        // A run without an output file keeps its row as it is.
        const QFileInfo file(outputFile(m_path, id));
        if (!file.isFile())
            continue;
        sqlite3_reset(kept.get());
        kept.bind(1, id);
        kept.bind(2, qint64(file.size()));
        if (!run(kept.get()))
            return std::nullopt;
    }
    return ids;
}

QList<RunRecord> HistoryFile::runs(const QString &jobKey, int limit)
{
    QList<RunRecord> rows;
    if (!isUsable())
        return rows;
    // Newest first; a limit of 0 or less returns every row, and an empty key returns every job.
    // job_key compares without ASCII case, as declared in the schema.
    const QByteArray sql = QByteArray(selectColumns) + "WHERE " + registryAnd()
        + (jobKey.isEmpty() ? "1 " : "job_key = ?1 ") + "ORDER BY start DESC, id DESC"
        + (limit > 0 ? " LIMIT " + QByteArray::number(limit) : QByteArray());
    Statement s(m_db, sql.constData());
    if (!s)
        return rows;
    if (!jobKey.isEmpty())
        s.bind(1, jobKey);
    s.bindRegistry(m_registry);
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        rows.append(readRow(s.get()));
    return rows;
}

QHash<QString, QDateTime> HistoryFile::lastScheduledStarts()
{
    QHash<QString, QDateTime> starts;
    if (!isUsable())
        return starts;
    const QByteArray sql = "SELECT job_key, max(due) FROM runs WHERE " + registryAnd()
        + "due IS NOT NULL AND cause IN ('schedule', 'catch-up', 'missed') GROUP BY job_key";
    Statement s(m_db, sql.constData());
    if (!s)
        return starts;
    s.bindRegistry(m_registry);
    // SQLite folds ASCII letters only; the store's keys fold every letter.
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        // Keys are made upper case, so SQLite groups that differ only in the case of non-ASCII
        // letters merge, keeping the latest due time.
        QDateTime &latest = starts[columnText(s.get(), 0).toUpper()];
        const QDateTime due = columnTime(s.get(), 1);
        if (!latest.isValid() || due > latest)
            latest = due;
    }
    return starts;
}

// Only a row of this registry is found, when one is set.
std::optional<RunRecord> HistoryFile::run(qint64 id)
{
    if (!isUsable())
        return std::nullopt;
    const QByteArray sql = QByteArray(selectColumns) + "WHERE " + registryAnd() + "id = ?1";
    Statement s(m_db, sql.constData());
    if (!s)
        return std::nullopt;
    s.bind(1, id);
    s.bindRegistry(m_registry);
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        return std::nullopt;
    return readRow(s.get());
}

qint64 HistoryFile::dataVersion()
{
    Statement s(m_db, "PRAGMA data_version");
    if (!isUsable() || !s || sqlite3_step(s.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(s.get(), 0);
}

QList<RunRecord> HistoryFile::lastRuns()
{
    QList<RunRecord> rows;
    if (!isUsable())
        return rows;
    // The index by job and start gives each job's newest row without a sort of the table.
    // The keys are found by hopping along that index from one key to the next, so the cost
    // grows with the jobs, not with their runs.
    const QByteArray in = registryAnd();
    // jobs starts at the smallest key, and each step takes the next larger one, ending when min()
    // gives NULL. Keys use the column's NOCASE collation, so keys differing only in ASCII case are
    // one job. The registry test in the inner query is qualified with the alias newest.
    const QByteArray sql = "WITH RECURSIVE jobs(job_key) AS (SELECT min(job_key) FROM runs WHERE " + in
        + "1 UNION ALL SELECT (SELECT min(job_key) FROM runs WHERE " + in + "job_key > jobs.job_key) "
          "FROM jobs WHERE jobs.job_key IS NOT NULL) "
        + QByteArray(selectColumns)
        + "WHERE id IN (SELECT (SELECT id FROM runs AS newest WHERE " + (in.isEmpty() ? "" : "newest.")
        + in + "newest.job_key = jobs.job_key "
          "ORDER BY start DESC, id DESC LIMIT 1) FROM jobs WHERE jobs.job_key IS NOT NULL)";
    Statement s(m_db, sql.constData());
    if (!s)
        return rows;
    s.bindRegistry(m_registry);
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        rows.append(readRow(s.get()));
    return rows;
}

// Runs a statement with bound as ?1 and with the registry, gathering its first column. A failure
// is reported through fail(), and the ids gathered so far are still returned.
QList<qint64> HistoryFile::ids(const char *sql, qint64 bound)
{
    QList<qint64> found;
    Statement s(m_db, sql);
    if (!s) {
        fail();
        return found;
    }
    s.bind(1, bound);
    s.bindRegistry(m_registry);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        found.append(sqlite3_column_int64(s.get(), 0));
    if (rc != SQLITE_DONE)
        fail();
    return found;
}

// Up to three steps run in one transaction, each skipped when its setting is unset: rows started
// before olderThan, rows beyond the newest runsPerJob of each job, then files beyond an output
// budget. A running row is neither deleted nor loses its file.
std::optional<HistoryFile::Purged> HistoryFile::purge(const Retention &retention)
{
    if (!isUsable() || !exec("BEGIN IMMEDIATE")) {
        fail();
        return std::nullopt;
    }
    Purged purged;
    const QByteArray in = registryAnd();
    if (retention.olderThan.isValid())
        purged.rows += ids(QByteArray("DELETE FROM runs WHERE " + in
                               + "start < ?1 AND result <> 'running' RETURNING id").constData(),
            retention.olderThan.toMSecsSinceEpoch());
    if (retention.runsPerJob > 0)
        purged.rows += ids(QByteArray("DELETE FROM runs WHERE id IN (SELECT id FROM (SELECT id, result, "
                            "row_number() OVER (PARTITION BY job_key ORDER BY start DESC, id DESC) "
                            "AS n FROM runs WHERE " + in + "1) WHERE n > ?1 AND result <> 'running') "
                            "RETURNING id").constData(),
            retention.runsPerJob);
    // A running sum over the rows with output, newest first, marks each row whose sum passes the
    // budget. With 1000 bytes and sizes 400, 500 and 300, the sums are 400, 900 and 1200, so only
    // the oldest loses its file. Rows deleted above are no longer counted here.
    if (retention.outputBytes > 0)
        purged.files = ids(QByteArray("UPDATE runs SET output_bytes = -1 WHERE id IN (SELECT id FROM "
                            "(SELECT id, sum(output_bytes) OVER (ORDER BY start DESC, id DESC) AS "
                            "total, result FROM runs WHERE " + in + "output_bytes > 0) WHERE total > ?1 "
                            "AND result <> 'running') RETURNING id").constData(),
            retention.outputBytes);
    // ids() leaves its failures in m_problem or m_changeRefused, so one failed step rolls back all
    // three.
    if (!m_problem.isEmpty() || m_changeRefused || !exec("COMMIT")) {
        fail();
        exec("ROLLBACK");
        return std::nullopt;
    }
    return purged;
}
