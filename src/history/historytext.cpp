// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "history/historytext.h"

using namespace Qt::StringLiterals;

namespace HistoryText {

namespace {

// Pairs a cause with the word stored for it; parseCause matches stored text against these words,
// so changing a word leaves rows already written with the old word unparsed.
struct CauseName
{
    RunCause value;
    QStringView text;
};
// wordOf and valueOf scan this table in order and stop at the first match; a cause left out of it
// has an empty word and cannot be parsed back.
constexpr CauseName causeNames[] = {
    {RunCause::Schedule, u"schedule"},
    {RunCause::RunNow, u"run now"},
    {RunCause::FollowUp, u"follow-up"},
    {RunCause::AfterStartUp, u"after start-up"},
    {RunCause::CatchUp, u"catch-up"},
    {RunCause::Missed, u"missed"},
};

struct ResultName
{
    RunResult value;
    QStringView text;
};
// Kept apart from causeNames, so "missed" here and "missed" there parse to a result and a cause
// without clashing.
constexpr ResultName resultNames[] = {
    {RunResult::Running, u"running"},
    {RunResult::Succeeded, u"succeeded"},
    {RunResult::Failed, u"failed"},
    {RunResult::Terminated, u"terminated"},
    {RunResult::CouldNotStart, u"could not start"},
    {RunResult::PrestartRefused, u"prestart refused"},
    {RunResult::Interrupted, u"interrupted"},
    {RunResult::Missed, u"missed"},
};

// The word of `value` in `table`; empty for none.
template<typename Table, typename Value>
QString wordOf(const Table &table, Value value)
{
    for (const auto &n : table)
        if (n.value == value)
            return n.text.toString();
    // A value missing from the table gives an empty QString rather than a failure, so a caller
    // cannot tell it from a stored empty word.
    return {};
}

// The value whose word is `text`.
template<typename Table>
auto valueOf(const Table &table, const QString &text) -> std::optional<decltype(table[0].value)>
{
    // The comparison is exact and case-sensitive: "Failed" or "failed " yields nullopt.
    for (const auto &n : table)
        if (n.text == text)
            return n.value;
    return std::nullopt;
}

} // namespace

const QString schedulerEnded = u"the scheduler ended"_s;

QString mailOutcome(bool sent) { return sent ? u"sent"_s : u"not sent"_s; }

QString terminatedAfter(int minutes)
{
    // Singular only for exactly 1: 1 gives "after 1 minute", 5 gives "after 5 minutes" and 0 gives
    // "after 0 minutes".
    return u"after "_s + QString::number(minutes) + (minutes == 1 ? u" minute"_s : u" minutes"_s);
}

QString terminatedAt(int hour, int minute, int second)
{
    // Each field is padded to two digits with '0': (9, 5, 0) gives "at 09:05:00"; a value above 99
    // is written in full, not cut.
    return u"at %1:%2:%3"_s.arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'))
        .arg(second, 2, 10, QChar(u'0'));
}
// Ends in a newline so that anything appended after it starts on a line of its own.
const QByteArray diskFullLine = "[… output cut short: the disk is full …]\n"_ba;

const QString collectorMissing = u"voltrane-collect cannot be found"_s;

QString outputHandedOver(int pipes, const QString &collector)
{
    return u"Output of %1 running program(s) goes on being kept by %2"_s.arg(pipes).arg(collector);
}

QString outputNotHandedOver(int pipes, const QString &why)
{
    return u"Output of %1 running program(s) cannot be kept after the scheduler's end (%2): "
           "they end at their next write"_s.arg(pipes).arg(why);
}

QString cause(RunCause cause) { return wordOf(causeNames, cause); }
std::optional<RunCause> parseCause(const QString &text) { return valueOf(causeNames, text); }
QString result(RunResult result) { return wordOf(resultNames, result); }
std::optional<RunResult> parseResult(const QString &text) { return valueOf(resultNames, text); }

QString resultLine(RunResult r, const QString &detail)
{
    // An empty detail gives the bare word, without the colon.
    return detail.isEmpty() ? result(r) : result(r) + u": "_s + detail;
}

QString causeLine(RunCause c, const QString &causeJob)
{
    // A follow-up with no job named falls back to the bare word, like every other cause.
    if (c == RunCause::FollowUp && !causeJob.isEmpty())
        return cause(c) + u" of "_s + causeJob;
    return cause(c);
}

QString problemLine(const QString &path, const QString &why)
{
    return u"The run history "_s + path + u" cannot be used ("_s + why
        + u"); runs are recorded again once it can be."_s;
}

QString resumedLine(const QString &path)
{
    return u"The run history "_s + path + u" can be used again; runs are recorded."_s;
}

QString droppedLine(const QString &path, qint64 count)
{
    // Singular only for a count of exactly 1: 3 gives "could not keep 3 changes".
    return u"The run history "_s + path + u" could not keep "_s + QString::number(count)
        + (count == 1 ? u" change"_s : u" changes"_s)
        + u" made while it could not be used: the runs concerned are missing from it or incomplete."_s;
}

QString refusedLine(const QString &path, const QString &why)
{
    return u"The run history "_s + path + u" refused a change ("_s + why + u"); it is left out."_s;
}

QString replacedLine(const QString &path)
{
    return u"The run history "_s + path
        + u" was removed or replaced while in use; a new one is made and runs are recorded there."_s;
}

QString unavailable(const QString &why)
{
    return u"The run history cannot be used ("_s + why
        + u"): the last runs shown are the ones kept with the jobs."_s;
}

QByteArray omittedLine(qint64 bytes)
{
    // A byte array, not a QString, since it goes between raw output bytes: 2048 gives "[… 2048
    // bytes left out …]\n".
    return "[… " + QByteArray::number(bytes) + " bytes left out …]\n";
}

} // namespace HistoryText
