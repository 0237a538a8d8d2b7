// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "control/jobfilecheck.h"

#include "engine/localtimeline.h"
#include "engine/nextstart.h"
#include "engine/schedule.h"
#include "interchange/joblistformat.h"
#include "platform/registryexport.h"
#include "store/jobstore.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// What each job value may hold. Lists are stems followed by an index.
struct Rule
{
    // The value name, or the stem of a list, matched without regard to case. Its first letter (i,
    // b or s) decides how checkJob tests the data.
    const char16_t *name;
    // When true, the name is this stem followed by a decimal index, for instance sFreq3 or
    // sCustomTime0.
    bool list = false;
    // Inclusive bounds, used only for i values. The defaults are the int extremes, yet checkJob
    // compares 64-bit numbers, so 5000000000 is still reported as out of range.
    int min = std::numeric_limits<int>::min();
    int max = std::numeric_limits<int>::max();
};

// Spelled-out int extremes for entries whose bounds reach the limits of int, such as iNotifyType
// on both sides.
constexpr int anyInt = std::numeric_limits<int>::min();
constexpr int anyMax = std::numeric_limits<int>::max();

// Searched front to back by ruleOf. Plain names must match whole, so "sFrequency Data" can never
// fall under the sFreq stem: its suffix is not a number.
const Rule rules[] = {
    {u"sJobName"}, {u"iJobType", false, 0, 6}, {u"bHold"}, {u"bSecureJob"}, {u"bDeleteJob"},
    {u"iHour", false, 0, 23}, {u"iMin", false, 0, 59}, {u"iSec", false, 0, 59},
    {u"iFrequency", false, 0, 6}, {u"sFrequency Data"}, {u"sFreq", true},
    {u"iCustomTimeType", false, -1, 4}, {u"iCustomTimeHourMin", false, 0, 59}, {u"sCustomTime", true},
    {u"sProgram"}, {u"sCommand Line"}, {u"iWinAppearance", false, 0, 3}, {u"iWinPriority", false, 0, 3},
    {u"iTerminationType", false, 0, 2}, {u"iTerminationDur", false, 0, 1000},
    {u"iTerminationHour", false, 0, 24}, {u"iTerminationMin", false, 0, 59},
    {u"iTerminationSec", false, 0, 59}, {u"iTerminationLevel", false, 0, 65535},
    {u"bCheckPreStart"}, {u"bCheckStartDir"}, {u"sStartDir"}, {u"bCheckDiskFree"},
    {u"sDiskFreeDrive"}, {u"iDiskFreeMb", false, 0, anyMax},
    {u"bNotifyCode"}, {u"iNotifyType", false, anyInt, anyMax}, {u"iNotifyStart", false, -1, 1},
    {u"iNotifyEnd", false, -1, 1}, {u"sNotifyRecip", true},
    {u"bUseErrLevel"}, {u"iErrLevEqual", false, 0, 5}, {u"iErrLevValue", false, 0, 65536},
    {u"bErrLevSuccess"}, {u"bUseFileExist"}, {u"sFileExFileName"}, {u"bFileExExist"},
    {u"bFileExSuccess"}, {u"bUseIniKey"}, {u"sIniFileName"}, {u"sSectionName"}, {u"sKeyName"},
    {u"sKeyValue"}, {u"bIniFileEqual"}, {u"bSuccessAnd1"}, {u"bSuccessAnd2"},
    {u"iPostSuccessCode", false, 0, 2}, {u"iPostFailCode", false, 0, 2}, {u"sPostSuccessFile"},
    {u"sPostFailFile"}, {u"iShutdownType", false, 0, 6}, {u"bForceClose"}, {u"sProcessName"},
    {u"sProcessKillType"}, {u"bSysDeleteFile"}, {u"bSysCreateFile"}, {u"bSysCopyFile"},
    {u"bSysRenameFile"}, {u"sSysSourceFileName", true}, {u"sSysTargetFileName"},
    {u"bEmailSMTP"}, {u"sEmailSubject"}, {u"sEmailText"}, {u"sEmailRecip", true},
    {u"sEmailFile", true}, {u"sLastStartDate"}, {u"sLastStartTime"}, {u"sLastEndDate"},
    {u"sLastEndTime"}, {u"bLastStartStatus"},
};

// The rule of a value name (without regard to case), and the list index of a list entry.
const Rule *ruleOf(const QString &name, int *index)
{
    *index = -1;
    // A linear scan. Each non-list rule is tried for an exact match, and each list rule as a stem
    // with an index after it.
    for (const Rule &rule : rules) {
        const QString ruleName = QString::fromUtf16(rule.name);
        if (!rule.list) {
            if (name.compare(ruleName, Qt::CaseInsensitive) == 0)
                return &rule;
            continue;
        }
        // The name must be longer than the stem, so at least one index character remains; plain
        // "sFreq" is not an entry.
        if (name.size() <= ruleName.size() || !name.startsWith(ruleName, Qt::CaseInsensitive))
            continue;
        const QString digits = name.mid(ruleName.size());
        bool ok = false;
        // Besides leading zeros, the round trip through QString::number also rejects "sFreq+3",
        // which toInt reads as 3, and the n >= 0 test rejects "sFreq-1".
        const int n = digits.toInt(&ok);
        // Indexes are written without leading zeros; "sFreq01" is no entry of the list.
        if (ok && n >= 0 && QString::number(n) == digits) {
            *index = n;
            return &rule;
        }
    }
    // Unknown names leave *index at -1.
    return nullptr;
}

std::optional<qint64> integerOf(const QString &text)
{
    bool ok = false;
    qint64 value = 0;
    // Hex is taken only after "0x" or "0X" with at least one character after it. "0x" alone falls
    // to the decimal parse and fails, and "-0x10" is not read as hex.
    if (text.size() > 2 && (text.startsWith(u"0x"_s) || text.startsWith(u"0X"_s)))
        value = text.mid(2).toLongLong(&ok, 16);
    else
        value = text.toLongLong(&ok, 10);
    // Text that is not a number and numbers beyond qint64 both leave ok false, so checkJob reports
    // them as not a number.
    if (!ok)
        return std::nullopt;
    return value;
}

QString quoted(const QString &text) { return u"\""_s + text + u"\""_s; }

// The INI rules of the job list file: blanks dropped, then one pair of quotes.
QString iniValue(const QString &raw)
{
    // Surrounding blanks go first, then exactly one pair of enclosing quotes: `  "a b"  ` becomes
    // `a b`, `""x""` becomes `"x"`, and a lone `"` stays as it is.
    QString value = raw.trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

void JobFileCheck::add(int line, const QString &job, const QString &value, const QString &message)
{
    // Problems are appended in the order they are found; check sorts them by line at the end.
    m_problems.append({line, job, value, message});
}

void JobFileCheck::check(const QByteArray &data)
{
    // Every result is reset here, so one JobFileCheck can check several files in turn.
    m_problems.clear();
    m_jobs = 0;
    m_format = Format::Unknown;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    // Any byte sequence that is not valid UTF-8 stops the check with one problem for the whole
    // file, and the format stays Unknown.
    if (decoder.hasError()) {
        add(0, QString(), QString(), u"the file is not UTF-8 text"_s);
        return;
    }
    // Splitting on \n and chopping a trailing \r gives CRLF and LF files the same line numbers.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.first() == QStringView(RegistryExport::header)) {
        m_format = Format::RegistryExport;
        readExport(lines);
    } else {
        readJobList(lines);
    }
    // In the file's order, as one goes through them in an editor; a job's own problems
    // keep the order they were found in.
    std::stable_sort(m_problems.begin(), m_problems.end(),
        [](const Problem &a, const Problem &b) { return a.line < b.line; });
}

// `escaped` comes from the header's escapes key and holds for every value line read after it, so
// values that appear above the header are never unescaped.
void JobFileCheck::readJobList(const QStringList &lines)
{
    QList<Job> jobs;
    QString section;
    bool inHeader = false;
    bool sawHeader = false;
    bool escaped = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines are trimmed, so indented sections and keys are accepted; `number` is the 1-based
        // line used in problems.
        const QString line = lines[i].trimmed();
        const int number = int(i) + 1;
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            // Text after the first "]" is ignored: "[Backup] x" names the section Backup.
            const qsizetype close = line.indexOf(u']');
            if (close < 0) {
                add(number, QString(), QString(), u"a section line without \"]\""_s);
                continue;
            }
            section = line.mid(1, close - 1).trimmed();
            inHeader = section.compare(JobListFormat::headerSection, Qt::CaseInsensitive) == 0;
            if (inHeader) {
                sawHeader = true;
            } else if (std::any_of(jobs.cbegin(), jobs.cend(), [&section](const Job &job) {
                           return job.name.compare(section, Qt::CaseInsensitive) == 0;
                       })) {
                add(number, section, QString(),
                    u"a second section of this job: only the first is read"_s);
                section.clear();
            } else {
                // The section's own line is kept so problems about the job as a whole point at its
                // header.
                jobs.append({section, number, {}});
            }
            continue;
        }
        // This test comes before the header test, so a line without "=" is reported in the header
        // too, and also before any section, with an empty job name.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            add(number, section, QString(), u"a line without \"=\" is ignored"_s);
            continue;
        }
        const QString name = line.left(equals).trimmed();
        QString value = iniValue(line.mid(equals + 1));
        // Header lines never become job values. Only the file type and escapes keys are looked at;
        // other header keys pass without a word.
        if (inHeader) {
            if (name.compare(JobListFormat::fileTypeKey, Qt::CaseInsensitive) == 0 && value != JobListFormat::signature)
                add(number, QString(), name, u"the file type must be "_s + quoted(JobListFormat::signature));
            if (name.compare(JobListFormat::escapesKey, Qt::CaseInsensitive) == 0)
                escaped = integerOf(value).value_or(0) != 0;
            continue;
        }
        // Values before any job section, or below a repeated one, are dropped without a problem.
        if (section.isEmpty() || jobs.isEmpty())
            continue;
        if (escaped)
            value = JobListFormat::unescape(value);
        Job &job = jobs.last();
        // The first of a name wins.
        if (std::none_of(job.values.cbegin(), job.values.cend(),
                [&name](const Value &v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; }))
            job.values.append({name, value, number});
        else
            add(number, job.name, name, u"a second value of this name is ignored"_s);
    }
    if (!sawHeader) {
        m_problems.clear();
        add(1, QString(), QString(),
            u"neither a job list file (no [SaveFileInfo] section) nor a registry export"_s);
        return;
    }
    m_format = Format::JobList;
    if (jobs.isEmpty())
        add(0, QString(), QString(), u"the file holds no job"_s);
    for (const Job &job : std::as_const(jobs))
        checkJob(job);
}

void JobFileCheck::readExport(const QStringList &lines)
{
    // Only keys under the job store's key count as jobs; the backslash keeps a sibling key that
    // merely starts with the same letters out.
    const QString jobsKey = JobStore::storeKey + u'\\';
    QList<Job> jobs;
    QHash<QString, qsizetype> byName;
    qsizetype current = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const int number = int(i) + 1;
        // Unlike the job list, lines are not trimmed here, so a key line with leading blanks is
        // not taken as a key.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            // `current` is reset first, so values below a bad, foreign or nested key are dropped
            // by the test further down.
            current = -1;
            if (!line.endsWith(u']')) {
                add(number, QString(), QString(), u"a key line must end with \"]\""_s);
                continue;
            }
            QString path;
            if (!RegistryExport::unescape(line.mid(1, line.size() - 2), &path)) {
                add(number, QString(), QString(), u"a key path with a bad escape"_s);
                continue;
            }
            if (!path.startsWith(jobsKey, Qt::CaseInsensitive))
                continue; // the settings and other keys are not jobs
            const QString name = path.mid(jobsKey.size());
            // A nested key is reported under the job name taken from the first part of its path.
            if (name.contains(u'\\')) {
                add(number, name.section(u'\\', 0, 0), QString(),
                    u"a key beneath a job is not part of any job"_s);
                continue;
            }
            // Jobs are merged by upper-cased name, so "...\Backup" and "...\BACKUP" become one job
            // that keeps the first spelling and line.
            const QString upper = name.toUpper();
            if (!byName.contains(upper)) {
                byName.insert(upper, jobs.size());
                jobs.append({name, number, {}});
            }
            current = byName.value(upper);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A line that starts with "=" has an empty name and is rejected like a line without "=".
        if (equals <= 0) {
            add(number, QString(), QString(), u"a line that is neither a key nor name=data"_s);
            continue;
        }
        QString name;
        QString data;
        // Both halves are unescaped before `current` is tested, so a bad escape is reported even
        // outside any job key.
        if (!RegistryExport::unescape(line.left(equals), &name) || !RegistryExport::unescape(line.mid(equals + 1), &data)) {
            add(number, QString(), QString(), u"a value with a bad escape"_s);
            continue;
        }
        if (current < 0)
            continue;
        // A later value of the same name replaces the earlier one on import.
        QList<Value> &values = jobs[current].values;
        // Unlike the job list's first-wins rule, the later value replaces the earlier one and
        // moves to the end with the later line number.
        values.removeIf([&name](const Value &v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
        values.append({name, data, number});
    }
    // Jobs are checked in the order their keys first appear.
    for (const Job &job : std::as_const(jobs))
        checkJob(job);
}

void JobFileCheck::checkJob(const Job &job)
{
    // Every job counts, even one rejected for having no sJobName.
    ++m_jobs;
    // Remembered so that later steps can tell whether this job added any problem.
    const qsizetype problemsBefore = m_problems.size();
    // The values are also copied in Registry form because Schedule::fromValues reads that form.
    // Unknown names are passed along too.
    QList<Registry::Value> values;
    const Value *jobName = nullptr;
    const Value *frequency = nullptr;
    const Value *customKind = nullptr;
    int customCount = 0;
    QHash<QString, const Value *> byName;
    for (const Value &v : job.values) {
        values.append({v.name, v.data});
        // Keys are lower-cased so find matches without regard to case.
        byName.insert(v.name.toLower(), &v);
    }
    const auto find = [&byName](const QString &name) { return byName.value(name.toLower(), nullptr); };
    jobName = find(u"sJobName"_s);
    frequency = find(u"iFrequency"_s);
    customKind = find(u"iCustomTimeType"_s);
    // A missing or non-numeric iFrequency or iCustomTimeType counts as 0.
    const int frequencyValue = frequency ? int(integerOf(frequency->data).value_or(0)) : 0;
    const int kind = customKind ? int(integerOf(customKind->data).value_or(0)) : 0;

    // Without a name the job gets this one problem and no further checks.
    if (!jobName || jobName->data.isEmpty()) {
        add(job.line, job.name, u"sJobName"_s, u"no sJobName: the scheduler does not see this job"_s);
        return;
    }
    // A name that differs from its section is reported, but checking goes on.
    if (jobName->data.compare(job.name, Qt::CaseInsensitive) != 0)
        add(jobName->line, job.name, jobName->name, u"the job name differs from its section or key: "_s + quoted(jobName->data));

    for (const Value &v : job.values) {
        int index = -1;
        const Rule *rule = ruleOf(v.name, &index);
        if (!rule) {
            add(v.line, job.name, v.name, u"unknown value name: no part of the scheduler reads it"_s);
            continue;
        }
        // For example iHour is checked as a number in range, bHold as 0 or 1, and names starting
        // with s only by the stem tests below.
        const QChar kindLetter = QChar(rule->name[0]);
        if (kindLetter == u'i' || kindLetter == u'b') {
            const auto number = integerOf(v.data);
            if (!number) {
                // A value that is not a number skips the 0-or-1 and range tests, so it gets only
                // one problem.
                add(v.line, job.name, v.name, quoted(v.data) + u" is not a number (it reads as the default)"_s);
                continue;
            }
            if (kindLetter == u'b' && *number != 0 && *number != 1)
                add(v.line, job.name, v.name, quoted(v.data) + u" is not 0 or 1 (it reads as true)"_s);
            // The bounds are inclusive: iHour=24 gives "24" is out of range (0 to 23).
            if (kindLetter == u'i' && (*number < rule->min || *number > rule->max))
                add(v.line, job.name, v.name, quoted(v.data) + u" is out of range ("_s
                    + QString::number(rule->min) + u" to "_s + QString::number(rule->max) + u')');
            continue;
        }
        const QString stem = QString::fromUtf16(rule->name);
        if (stem == u"sFrequency Data"_s) {
            // One character per day, Sunday first, so "0111110" means Monday to Friday.
            const bool days = v.data.size() == 7
                && std::all_of(v.data.cbegin(), v.data.cend(), [](QChar c) { return c == u'0' || c == u'1'; });
            if (!days)
                add(v.line, job.name, v.name, quoted(v.data) + u" must be seven characters 0 or 1, Sunday first"_s);
        } else if (stem == u"sFreq"_s && frequencyValue == 5) {
            // The shape is tested first, so "2025/2/3" is reported as not a date, while a 30th of
            // February in the right shape is reported as a date that does not exist.
            const QDate date = QDate::fromString(v.data, u"yyyy/MM/dd"_s);
            static const QRegularExpression shape(u"^\\d{4}/\\d{2}/\\d{2}$"_s);
            if (!shape.match(v.data).hasMatch())
                add(v.line, job.name, v.name, quoted(v.data) + u" is not a date yyyy/mm/dd"_s);
            else if (!date.isValid())
                add(v.line, job.name, v.name, quoted(v.data) + u" is a date that does not exist"_s);
        } else if (stem == u"sFreq"_s && frequencyValue == 6) {
            // Only 1 to 31 is tested; a 31 is not weighed against the lengths of the months.
            bool ok = false;
            const int day = v.data.toInt(&ok);
            if (!ok || day < 1 || day > 31)
                add(v.line, job.name, v.name, quoted(v.data) + u" is not a day of the month (1 to 31)"_s);
        } else if (stem == u"sCustomTime"_s) {
            // Every sCustomTime entry counts, whatever its index; only indexes 0 to 24 are within
            // the 25 the scheduler reads.
            ++customCount;
            if (index >= 25)
                add(v.line, job.name, v.name, u"beyond the 25 custom times the scheduler reads"_s);
            // Kind 1 lists minutes and kind 2 lists times of day; the entries of other kinds are
            // not tested.
            if (kind == 1) {
                bool ok = false;
                const int minute = v.data.toInt(&ok);
                if (!ok || minute < 0 || minute > 59)
                    add(v.line, job.name, v.name, quoted(v.data) + u" is not a minute (0 to 59)"_s);
            } else if (kind == 2 && !QTime::fromString(v.data, u"HH:mm:ss"_s).isValid()) {
                add(v.line, job.name, v.name, quoted(v.data) + u" is not a time of day hh:mm:ss"_s);
            }
        }
    }
    // The kind is nonzero only when iCustomTimeType exists, so customKind is non-null here and
    // below. The upper limit of 59 is already enforced by the value's range.
    if (kind == 3 || kind == 4) {
        const Value *n = find(u"iCustomTimeHourMin"_s);
        const qint64 minutes = n ? integerOf(n->data).value_or(0) : 0;
        if (minutes < 1)
            add(n ? n->line : customKind->line, job.name, u"iCustomTimeHourMin"_s,
                u"every N minutes needs N from 1 to 59"_s);
    }
    if ((kind == 1 || kind == 2) && customCount == 0)
        add(customKind->line, job.name, customKind->name, u"custom times are chosen but none is listed"_s);

    // On demand is a choice; any other schedule should start the job some day. A held job
    // is judged as if released. A value already at fault says why it would not.
    if (kind == -1 || m_problems.size() > problemsBefore)
        return;
    // A date beyond the year looked at is a start all the same.
    if (frequencyValue == 5) {
        // With frequency 5, any listed date more than 365 days after m_now counts as a start, so
        // nextStart is not asked about it.
        const QDate yearAhead = m_now.date().addDays(365);
        for (const Value &v : job.values) {
            int index = -1;
            const Rule *rule = ruleOf(v.name, &index);
            if (rule && QStringView(rule->name) == u"sFreq" && QDate::fromString(v.data, u"yyyy/MM/dd"_s) > yearAhead)
                return;
        }
    }
    // The schedule is built from the same values the scheduler would read, so the verdict follows
    // the scheduler's own computation.
    const Schedule schedule = Schedule::fromValues(values);
    NextStartState state;
    // A missing or non-numeric iJobType counts as 0.
    state.jobType = int(integerOf(find(u"iJobType"_s) ? find(u"iJobType"_s)->data : QString()).value_or(0));
    const LocalTimeline timeline(m_now);
    if (!nextStart(schedule, state, timeline)) {
        // The problem points at iFrequency if it exists, else at iCustomTimeType, else at the
        // job's section line.
        const Value *at = frequency ? frequency : customKind;
        add(at ? at->line : job.line, job.name, at ? at->name : QString(),
            u"the job would never start: its schedule names no day and time within a year"_s);
    }
}
