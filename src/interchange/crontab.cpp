// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "interchange/crontab.h"

#include "interchange/crontabtext.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <set>

using namespace Qt::StringLiterals;

namespace Crontab {

namespace {

// What cron itself gives a command when the crontab does not say otherwise.
const QString defaultShell = u"/bin/sh"_s;
// PATH for the command when the crontab sets none above its line; SHELL falls back to defaultShell
// the same way.
const QString defaultPath = u"/usr/bin:/bin"_s;
// Every mapped job runs this program, which puts SHELL, PATH and the crontab's other variables
// into the environment before starting the shell.
const QString envProgram = u"/usr/bin/env"_s;
// The editors keep at most this many listed minutes or times.
constexpr int maxListed = 25;

// Lowercase, because number() lowers the text before looking it up; index 0 is month 1 through
// monthSpec's nameBase.
const QStringList monthNames{u"jan"_s, u"feb"_s, u"mar"_s, u"apr"_s, u"may"_s, u"jun"_s,
    u"jul"_s, u"aug"_s, u"sep"_s, u"oct"_s, u"nov"_s, u"dec"_s};
// Index 0 is Sunday, so with nameBase 0 each name gives cron's weekday number.
const QStringList dayNames{u"sun"_s, u"mon"_s, u"tue"_s, u"wed"_s, u"thu"_s, u"fri"_s, u"sat"_s};

// One parsed time field: the matching values expanded into a sorted set without duplicates.
struct Field
{
    // Every value lies within the field's min and max, which lets isFull compare counts alone.
    std::set<int> values;
    bool star = false; // written starting with "*": cron's rule for the two day fields
};

// Limits and naming rules for one of the five time fields, as built in schedule().
struct FieldSpec
{
    int min;
    int max;
    const QStringList *names; // the first name stands for `nameBase`
    int nameBase;
    int divides; // a step must divide this; 0: any step
    const QString *whole; // what the step must divide, for the reason
};

// Reads one bound: decimal text must lie in min..max, and a number out of range gives nullopt
// without trying names; other text is looked up lowercased, so "Mon" in the weekday field gives 1.
std::optional<int> number(const QString &text, const FieldSpec &spec)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        return n >= spec.min && n <= spec.max ? std::optional(n) : std::nullopt;
    if (spec.names) {
        const qsizetype i = spec.names->indexOf(text.toLower());
        if (i >= 0)
            return int(i) + spec.nameBase;
    }
    return std::nullopt;
}

// Parses one time field; nullopt with `why` set when it is not valid or not mappable.
std::optional<Field> parseField(const QString &text, const QString &fieldName,
    const FieldSpec &spec, QString *why)
{
    Field field;
    field.star = text.startsWith(u'*');
    // Each comma item is expanded on its own and merged, so "1,1-3" gives {1, 2, 3}.
    for (const QString &item : text.split(u',')) {
        const QStringList parts = item.split(u'/');
        // More than one "/", or an empty start such as "/5" or the empty item of ",,", is refused.
        if (parts.size() > 2 || parts[0].isEmpty()) {
            *why = CrontabText::badField(fieldName, text);
            return std::nullopt;
        }
        int step = 1;
        if (parts.size() == 2) {
            bool ok = false;
            step = parts[1].toInt(&ok);
            if (!ok || step < 1) {
                *why = CrontabText::badField(fieldName, text);
                return std::nullopt;
            }
            // Checked for every step, ranges included: "10-20/7" in the minute field is refused
            // because 60 % 7 is 1. With divides 0 (day of month, month, weekday) any step passes.
            if (spec.divides && spec.divides % step != 0) {
                *why = CrontabText::stepNotDividing(step, *spec.whole);
                return std::nullopt;
            }
        }
        int from = spec.min;
        int to = spec.max;
        if (parts[0] != u"*"_s) {
            const QStringList bounds = parts[0].split(u'-');
            // A second "-" leaves first empty, so "1-2-3" is refused; a single bound serves as
            // both first and last.
            const auto first = bounds.size() <= 2 ? number(bounds[0], spec) : std::nullopt;
            const auto last = bounds.size() == 2 ? number(bounds[1], spec) : first;
            if (!first || !last || *first > *last) {
                *why = CrontabText::badField(fieldName, text);
                return std::nullopt;
            }
            from = *first;
            // "5/15" runs from 5 to the end, as "5-59/15".
            to = bounds.size() == 1 && parts.size() == 2 ? spec.max : *last;
        }
        // Steps count from the start of the range: "10-30/10" gives 10, 20 and 30.
        for (int v = from; v <= to; v += step)
            field.values.insert(v);
    }
    return field;
}

// A count equal to the range's size means every value of the range is present, since no value lies
// outside it.
bool isFull(const Field &field, int min, int max)
{
    return int(field.values.size()) == max - min + 1;
}

// Quotes a word for the shell: text of plain characters passes unchanged, anything else goes in
// single quotes with each "'" written as '\'', so it's becomes 'it'\''s'.
QString quoted(const QString &word)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_@%+=:,./-]+$"_s);
    if (plain.match(word).hasMatch())
        return word;
    QString q = word;
    q.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + q + u'\'';
}

// Zero-padded to two digits: 9 gives "09".
QString two(int n) { return QString::number(n).rightJustified(2, u'0'); }

Registry::Value value(const QString &name, const QString &data) { return {name, data}; }
// The int overload stores the number as decimal text, as every registry value here is a name and
// text pair.
Registry::Value value(const QString &name, int data) { return {name, QString::number(data)}; }

// The schedule values of five time fields, or the reason they do not map.
std::optional<QList<Registry::Value>> schedule(const QStringList &fields, QString *why)
{
    static const QString hourWhole = u"60"_s; // minutes of an hour
    static const QString dayWhole = u"24"_s; // hours of a day
    const FieldSpec minuteSpec{0, 59, nullptr, 0, 60, &hourWhole};
    const FieldSpec hourSpec{0, 23, nullptr, 0, 24, &dayWhole};
    const FieldSpec domSpec{1, 31, nullptr, 0, 0, nullptr};
    const FieldSpec monthSpec{1, 12, &monthNames, 1, 0, nullptr};
    const FieldSpec dowSpec{0, 7, &dayNames, 0, 0, nullptr};
    // The fields are parsed in order and parsing stops at the first failure, so `why` holds the
    // reason for the first bad field.
    const auto minutes = parseField(fields[0], u"minute"_s, minuteSpec, why);
    const auto hours = minutes ? parseField(fields[1], u"hour"_s, hourSpec, why) : std::nullopt;
    const auto dom = hours ? parseField(fields[2], u"day of month"_s, domSpec, why) : std::nullopt;
    const auto month = dom ? parseField(fields[3], u"month"_s, monthSpec, why) : std::nullopt;
    auto dow = month ? parseField(fields[4], u"day of week"_s, dowSpec, why) : std::nullopt;
    if (!dow)
        return std::nullopt;
    // 7 is Sunday too.
    if (dow->values.erase(7))
        dow->values.insert(0);
    // No schedule value expresses chosen months, so the month field must cover all twelve, as "*"
    // or "1-12" does.
    if (!isFull(*month, 1, 12)) {
        *why = CrontabText::monthList();
        return std::nullopt;
    }

    QList<Registry::Value> values;
    // Cron matches a day by both fields when either is written with "*", else by either.
    const bool domFull = isFull(*dom, 1, 31);
    // Checked after 7 became 0, so both "0-6" and "1-7" count as every weekday.
    const bool dowFull = isFull(*dow, 0, 6);
    const bool both = dom->star || dow->star;
    // Day fields written as dom dow: "* *" gives every day; "1-31 1" (neither starred, day field
    // full) is every day too, as cron's either-rule then matches each day; "1,15 *" lists days of
    // month; "* 1-5" builds a weekday mask; "1,15 1" would need either of two lists and is
    // refused.
    if ((both && domFull && dowFull) || (!both && (domFull || dowFull))) {
        values << value(u"iFrequency"_s, 1);
    } else if (both && dowFull) {
        values << value(u"iFrequency"_s, 6);
        // The days go out in ascending order as sFreq0, sFreq1 and so on.
        int n = 0;
        for (int day : dom->values)
            values << value(u"sFreq"_s + QString::number(n++), day);
    } else if (both && domFull) {
        // One flag per weekday, Sunday first: "* 1-5" gives "0111110".
        QString mask(7, u'0');
        for (int day : dow->values)
            mask[day] = u'1';
        values << value(u"iFrequency"_s, 4) << value(u"sFrequency Data"_s, mask);
    } else {
        *why = CrontabText::dayAndWeekday();
        return std::nullopt;
    }

    const int minuteCount = int(minutes->values.size());
    const int hourCount = int(hours->values.size());
    // Every minute would be the every-N-minutes rule, which Start of Day begins again:
    // the first minute of each day would be lost. Listed minutes are exact.
    if (isFull(*hours, 0, 23)) {
        if (minuteCount > maxListed) {
            *why = CrontabText::tooManyMinutes(minuteCount);
            return std::nullopt;
        }
        values << value(u"iHour"_s, 0) << value(u"iMin"_s, 0) << value(u"iSec"_s, 0)
               << value(u"iCustomTimeType"_s, 1);
        int n = 0;
        for (int m : minutes->values)
            values << value(u"sCustomTime"_s + QString::number(n++), m);
    } else if (minuteCount == 1 && hourCount == 1) {
        // A single hour and minute becomes the plain time of day: "30 9" gives iHour 9 and iMin
        // 30.
        values << value(u"iHour"_s, *hours->values.begin()) << value(u"iMin"_s, *minutes->values.begin())
               << value(u"iSec"_s, 0) << value(u"iCustomTimeType"_s, 0);
    } else if (minuteCount * hourCount <= maxListed) {
        // Second 59: the listed time holds for its whole minute, as a time of day with
        // second 0 does, so a busy second 0 does not lose the start.
        values << value(u"iHour"_s, 0) << value(u"iMin"_s, 0) << value(u"iSec"_s, 0)
               << value(u"iCustomTimeType"_s, 2);
        int n = 0;
        // Hours outer, minutes inner, both ascending: "0,30 9-10" gives 09:00:59, 09:30:59,
        // 10:00:59 and 10:30:59; "0,30 9-17" makes 2 × 9 = 18 times, still within maxListed.
        for (int h : hours->values)
            for (int m : minutes->values)
                values << value(u"sCustomTime"_s + QString::number(n++), two(h) + u':' + two(m) + u":59"_s);
    } else {
        *why = CrontabText::tooManyTimes(minuteCount * hourCount);
        return std::nullopt;
    }
    return values;
}

// The time fields of an "@" shortcut; @reboot has none.
std::optional<QStringList> shortcut(const QString &word)
{
    // Matched case-insensitively; @reboot, @yearly and @annually are handled in map() instead.
    const QString w = word.toLower();
    if (w == u"@hourly"_s)
        return QStringList{u"0"_s, u"*"_s, u"*"_s, u"*"_s, u"*"_s};
    if (w == u"@daily"_s || w == u"@midnight"_s)
        return QStringList{u"0"_s, u"0"_s, u"*"_s, u"*"_s, u"*"_s};
    if (w == u"@weekly"_s)
        return QStringList{u"0"_s, u"0"_s, u"*"_s, u"*"_s, u"0"_s};
    if (w == u"@monthly"_s)
        return QStringList{u"0"_s, u"0"_s, u"1"_s, u"*"_s, u"*"_s};
    return std::nullopt;
}

// Cron's rules for a value: blanks around it dropped, then one pair of matching quotes.
QString variableValue(QString text)
{
    text = text.trimmed();
    // Only a matching pair is removed: "'a'" gives a, while "'a" stays as written.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

Command command(const QString &commandField, const QList<QPair<QString, QString>> &variables)
{
    // Before the first "%" not preceded by "\" is the command ("\%" stands for "%"); the
    // rest is its standard input, each further "%" a line break.
    QString cmd;
    std::optional<QString> input;
    bool escaped = false;
    // One pass over the field: `escaped` marks a "\" already copied into cmd, which a following
    // "%" replaces and any other character keeps.
    for (qsizetype i = 0; i < commandField.size(); ++i) {
        const QChar c = commandField[i];
        if (escaped) {
            if (c == u'%')
                cmd.chop(1);
            cmd += c;
            escaped = false;
            continue;
        }
        // The first unescaped "%" ends the command; the rest is read by the inner loop and the
        // outer loop stops. "mail a%hi%there" gives the command "mail a" and the input
        // "hi\nthere".
        if (c == u'%') {
            QString in;
            bool esc = false;
            for (qsizetype j = i + 1; j < commandField.size(); ++j) {
                QChar ch = commandField[j];
                // A "\" is held back in `esc` until the next character decides: before "%" it
                // yields a literal "%" instead of a line break, before anything else it is kept.
                if (esc) {
                    if (ch != u'%')
                        in += u'\\';
                } else if (ch == u'%') {
                    ch = u'\n';
                }
                esc = ch == u'\\';
                if (!esc)
                    in += ch;
            }
            // A "\" at the very end was still held back and is restored here.
            if (esc)
                in += u'\\';
            input = in;
            break;
        }
        escaped = c == u'\\';
        cmd += c;
    }

    QString shell = defaultShell;
    QString path = defaultPath;
    QStringList others;
    // SHELL and PATH replace the defaults and are written first; every other variable follows in
    // the order given, quoted as one NAME=value word.
    for (const auto &[name, text] : variables) {
        if (name == u"SHELL"_s)
            shell = text;
        else if (name == u"PATH"_s)
            path = text;
        else
            others << quoted(name + u'=' + text);
    }
    // Input goes through a pipe, as cron gives it; the command on lines of its own, so a
    // trailing comment cannot swallow the closing parenthesis.
    const QString script = input
        ? u"printf %s "_s + quoted(*input) + u" | (\n"_s + cmd + u"\n)"_s
        : cmd;
    // For "echo hi" with no variables the result is program /usr/bin/env with arguments
    // SHELL=/bin/sh PATH=/usr/bin:/bin /bin/sh -c 'echo hi'.
    QStringList words{quoted(u"SHELL="_s + shell), quoted(u"PATH="_s + path)};
    words << others << quoted(shell) << u"-c"_s << quoted(script);
    return {envProgram, words.join(u' ')};
}

// Reads the crontab top to bottom; a job line gets only the variables set above it, both for its
// environment and for MAILTO.
Mapping map(const QString &crontab, const Options &options)
{
    // Five time fields without blanks, then the rest of the line as the command.
    static const QRegularExpression jobLine(u"^\\s*(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(.*)$"_s);
    static const QRegularExpression shortcutLine(u"^\\s*(@\\S+)\\s*(.*)$"_s);
    // NAME=value: the name holds no "=" or blanks, and the value is everything after the first
    // "=".
    static const QRegularExpression variableLine(u"^\\s*([^=\\s]+)\\s*=(.*)$"_s);
    Mapping mapping;
    QList<QPair<QString, QString>> variables;
    // Split at "\n" only; the trailing "\r" is dropped per line below, so CRLF text reads the
    // same.
    const QStringList lines = crontab.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i];
        if (text.endsWith(u'\r'))
            text.chop(1);
        const QString trimmed = text.trimmed();
        const int lineNo = i + 1;
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        const auto refuse = [&](const QString &reason) { mapping.refused.append({lineNo, text, reason}); };

        const QChar first = trimmed.front();
        // Only a digit, "*" or "@" can start a job line; any other line must be an assignment.
        if (!first.isDigit() && first != u'*' && first != u'@') {
            const auto m = variableLine.match(text);
            if (!m.hasMatch()) {
                refuse(CrontabText::notALine());
                continue;
            }
            const QString name = m.captured(1);
            const QString data = variableValue(m.captured(2));
            // A repeated name replaces the earlier value in place, keeping its position in the
            // environment.
            auto known = std::find_if(variables.begin(), variables.end(),
                [&](const auto &v) { return v.first == name; });
            if (known != variables.end())
                known->second = data;
            else
                variables.append({name, data});
            continue;
        }

        QStringList fields;
        QString commandField;
        bool reboot = false;
        if (first == u'@') {
            // With no word after "@" the pattern fails, both captures are empty, and the line is
            // refused as an unknown shortcut.
            const auto m = shortcutLine.match(text);
            commandField = m.captured(2).trimmed();
            const QString word = m.captured(1);
            if (word.compare(u"@reboot"_s, Qt::CaseInsensitive) == 0) {
                reboot = true;
            } else if (const auto f = shortcut(word)) {
                fields = *f;
            } else if (word.compare(u"@yearly"_s, Qt::CaseInsensitive) == 0
                || word.compare(u"@annually"_s, Qt::CaseInsensitive) == 0) {
                refuse(CrontabText::yearly());
                continue;
            } else {
                refuse(CrontabText::unknownShortcut(word));
                continue;
            }
        } else {
            // A job line needs six parts; fewer, as in "* * * * *" alone, is refused as having no
            // command.
            const auto m = jobLine.match(text);
            if (!m.hasMatch()) {
                refuse(CrontabText::noCommand());
                continue;
            }
            for (int f = 1; f <= 5; ++f)
                fields << m.captured(f);
            commandField = m.captured(6).trimmed();
        }
        // A shortcut with nothing after it, such as "@daily" alone, is refused here.
        if (commandField.isEmpty()) {
            refuse(CrontabText::noCommand());
            continue;
        }

        MappedJob job;
        job.line = lineNo;
        job.text = text;
        QList<Registry::Value> times;
        if (reboot) {
            // @reboot skips schedule() and gets these fixed values, plus a note for the user.
            times << value(u"iFrequency"_s, 1) << value(u"iHour"_s, 0) << value(u"iMin"_s, 0)
                  << value(u"iSec"_s, 0) << value(u"iCustomTimeType"_s, 4)
                  << value(u"iCustomTimeHourMin"_s, 1);
            job.notes << CrontabText::rebootApproximate();
        } else {
            QString why;
            const auto s = schedule(fields, &why);
            if (!s) {
                refuse(why);
                continue;
            }
            times = *s;
        }

        const Command run = command(commandField, variables);
        // The first word ends at blanks or "%": "backup.sh%x" gives "backup.sh".
        QString firstWord = commandField.section(QRegularExpression(u"[\\s%]+"_s), 0, 0, QString::SectionSkipEmpty);
        job.name = CrontabText::jobName(lineNo, firstWord);
        // sJobName goes first because the import relies on values[0] holding the name when it
        // renames a job.
        job.values << value(u"sJobName"_s, job.name) << value(u"iJobType"_s, 0) << value(u"bHold"_s, 0);
        job.values << times;
        job.values << value(u"sProgram"_s, run.program) << value(u"sCommand Line"_s, run.arguments);

        // Only a MAILTO set above this line is found, since `variables` holds just what has been
        // read so far.
        const auto mailto = std::find_if(variables.cbegin(), variables.cend(),
            [](const auto &v) { return v.first == u"MAILTO"_s; });
        if (mailto != variables.cend() && !mailto->second.trimmed().isEmpty()) {
            if (options.smtpMail) {
                job.values << value(u"bNotifyCode"_s, 1) << value(u"iNotifyType"_s, 1)
                           << value(u"iNotifyStart"_s, -1) << value(u"iNotifyEnd"_s, 1);
                int n = 0;
                // Recipients are split at commas, trimmed and numbered from sNotifyRecip0, blanks
                // skipped: "a@x, ,b@y" gives two.
                for (const QString &r : mailto->second.split(u',', Qt::SkipEmptyParts))
                    if (!r.trimmed().isEmpty())
                        job.values << value(u"sNotifyRecip"_s + QString::number(n++), r.trimmed());
            } else {
                job.notes << CrontabText::mailNotSetUp(mailto->second);
            }
        }
        mapping.jobs.append(job);
    }
    return mapping;
}

} // namespace Crontab
