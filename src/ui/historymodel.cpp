// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/historymodel.h"

#include "history/historyfile.h"
#include "history/historytext.h"
#include "ui/historyformtext.h"

#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

// The file is opened only when it exists. Runs are taken from it whether or not isUsable() is
// true, and the return value reports only that flag. A missing file leaves `read` false and the
// model empty.
bool HistoryModel::load(const QString &historyPath, const QString &jobKey, const QString &registry)
{
    QList<RunRecord> runs;
    bool read = false;
    if (QFileInfo::exists(historyPath)) {
        HistoryFile file(historyPath, HistoryFile::Access::Read, registry);
        read = file.isUsable();
        runs = file.runs(jobKey);
    }
    // An empty job key asks for every job's runs, and that is also what turns the Job column on.
    setRuns(std::move(runs), jobKey.isEmpty());
    return read;
}

void HistoryModel::setRuns(QList<RunRecord> runs, bool withJob)
{
    // A full reset is used because the rows and the column count may both change at once.
    beginResetModel();
    m_runs = std::move(runs);
    m_withJob = withJob;
    endResetModel();
}

const RunRecord *HistoryModel::runAt(int row) const
{
    // Rows out of range, including the -1 of an invalid index, give null, so callers test the
    // pointer and not the row.
    return row >= 0 && row < m_runs.size() ? &m_runs[row] : nullptr;
}

// A linear scan over the loaded runs; it returns -1 when no loaded run has this id.
int HistoryModel::rowOf(qint64 id) const
{
    for (int row = 0; row < m_runs.size(); ++row)
        if (m_runs[row].id == id)
            return row;
    return -1;
}

// True while any loaded run is still recorded as Running; runs loaded before a refresh keep the
// state they had when read.
bool HistoryModel::hasRunning() const
{
    return std::any_of(m_runs.begin(), m_runs.end(),
        [](const RunRecord &r) { return r.result == RunResult::Running; });
}

// View columns map onto Column by skipping Job when it is hidden. With the Job column off, view
// column 0 becomes Column::Start (1) and view column 4 becomes Column::ExitCode (5).
HistoryModel::Column HistoryModel::columnAt(int column) const
{
    return Column(m_withJob ? column : column + 1);
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_runs.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    // Six columns with Job, five without, which matches the six members of Column that columnAt
    // maps onto.
    return parent.isValid() ? 0 : (m_withJob ? 6 : 5);
}

// The duration is rounded to the nearest second before it is split. For example, 3,723,499 ms
// gives (3,723,499 + 500) / 1000 = 3723 s, shown as 1:02:03, and 499 ms shows as 0:00:00. Hours
// are not wrapped at 24.
QString HistoryModel::durationText(const RunRecord &run)
{
    const auto ms = run.duration();
    if (!ms)
        return {};
    const qint64 s = (*ms + 500) / 1000;
    return QString::asprintf("%lld:%02lld:%02lld", qlonglong(s / 3600), qlonglong(s / 60 % 60),
        qlonglong(s % 60));
}

QString HistoryModel::exitText(const RunRecord &run)
{
    // A recorded signal takes precedence over an exit code; a run with neither shows an empty
    // cell.
    if (run.signal)
        return HistoryFormText::signalText(*run.signal);
    return run.exitCode ? QString::number(*run.exitCode) : QString();
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    const RunRecord *run = runAt(index.row());
    if (!run || !index.isValid())
        return {};
    const Column column = columnAt(index.column());
    if (role == Qt::DisplayRole) {
        switch (column) {
        case Column::Job:
            return run->jobName;
        case Column::Start:
            // Start is turned into local time first, then formatted in the user's locale, short
            // format.
            return QLocale().toString(run->start.toLocalTime(), QLocale::ShortFormat);
        case Column::Duration:
            return durationText(*run);
        case Column::Cause:
            return HistoryText::causeLine(run->cause, run->causeJob);
        case Column::Result:
            return HistoryText::resultLine(run->result, run->detail);
        case Column::ExitCode:
            return exitText(*run);
        }
    }
    // The Result cell gets a tooltip only when the run recorded mail text; the tooltip repeats the
    // result line with the mail below it.
    if (role == Qt::ToolTipRole && column == Column::Result && !run->mail.isEmpty())
        return QString(HistoryText::resultLine(run->result, run->detail) + u'\n' + run->mail);
    // Duration and Exit code are right-aligned so that their digits line up; every other cell
    // keeps the view's default alignment.
    if (role == Qt::TextAlignmentRole && (column == Column::Duration || column == Column::ExitCode))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The captions are indexed by Column, so when Job is hidden its caption at 0 is skipped. A
    // section past the captions gives no header.
    const QStringList captions = HistoryFormText::columnCaptions();
    const int column = int(columnAt(section));
    return column < captions.size() ? captions[column] : QVariant();
}
