// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/joblistmodel.h"

#include "engine/enginetext.h"
#include "platform/datetimetext.h"
#include "ui/mainformtext.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <numeric>

using namespace Qt::StringLiterals;

// The model starts with every optional column shown; setColumns may change that later.
JobListModel::JobListModel(QObject *parent) : QAbstractTableModel(parent)
{
    const bool all[OptionalCount] = {true, true, true, true, true, true, true};
    setColumns(all);
}

// Builds the headers and the cell map together: the caption header first, then one header per
// shown column, while m_cellIndex records where each shown column sits within a row's cells. With
// Schedule hidden, Status maps to 0, Schedule to -1 and Program to 1. captions.at(c + 1) skips the
// caption's own header. Next Run also gets an index, but its text lives in the row's nextRun.
void JobListModel::setColumns(const bool shown[OptionalCount])
{
    beginResetModel();
    const QStringList captions = MainFormText::columnCaptions();
    m_headers = {captions.first()};
    int k = 0;
    for (int c = 0; c < OptionalCount; ++c) {
        if (shown[c]) {
            m_headers.append(captions.at(c + 1));
            m_cellIndex[c] = k++;
        } else {
            m_cellIndex[c] = -1;
        }
    }
    endResetModel();
}

void JobListModel::setRows(QList<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    reindex();
    endResetModel();
}

// Keys are stored upper-cased so that lookups ignore case. If two keys differ only in case, the
// later row's number is kept.
void JobListModel::reindex()
{
    m_byKey.clear();
    m_byKey.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_byKey.insert(m_rows.at(i).key.toUpper(), i);
}

int JobListModel::rowOfKey(const QString &key) const { return m_byKey.value(key.toUpper(), -1); }

QString JobListModel::keyAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : QString();
}

QString JobListModel::captionAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).row.caption : QString();
}

// Only the fields the update carries are written, and a key that is not in the list changes
// nothing.
void JobListModel::update(const QString &key, const RowUpdate &update)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return;
    QStringList &cells = m_rows[row].row.cells;
    // put skips absent values and any index outside the row's cells, so a hidden column (-1) or a
    // short row writes nothing.
    auto put = [&cells](int index, const std::optional<QString> &text) {
        if (text && index >= 0 && index < cells.size())
            cells[index] = *text;
    };
    put(m_cellIndex[Status], update.status);
    // A job without a Program cell has its later cells one place to the left.
    const qsizetype cellColumns = m_headers.size() - 1 - (m_cellIndex[NextRun] >= 0 ? 1 : 0);
    // For example, with all seven optional columns shown there are 8 headers and 6 cell columns. A
    // row with only 5 cells has no Program cell, so Last Started's index 3 becomes 2, and the
    // other later columns shift the same way.
    const int shift = m_cellIndex[Program] >= 0 && cells.size() < cellColumns ? 1 : 0;
    auto later = [this, shift](Optional c) { return m_cellIndex[c] < 0 ? -1 : m_cellIndex[c] - shift; };
    put(later(LastStarted), update.lastStarted);
    put(later(LastEnded), update.lastEnded);
    put(later(LastStatus), update.lastStatus);
    // Next Run is stored in the row's nextRun rather than in its cells, and it is updated only
    // while that column is shown.
    if (update.nextRun && m_cellIndex[NextRun] >= 0)
        m_rows[row].row.nextRun = *update.nextRun;
    // The caption in column 0 never changes here, so the change covers columns 1 to the last.
    emit dataChanged(index(row, 1), index(row, columnCount() - 1));
}

void JobListModel::setStatus(const QString &key, const QString &status)
{
    RowUpdate u;
    u.status = status;
    update(key, u);
}

// A cell that is zero or not an integer fails the numeric test. For example, "10" and "9" compare
// as numbers, so 9 comes first, but "0" against "5", or "7" against "n/a", compare as locale-aware
// text.
int JobListModel::compareCells(const QString &a, const QString &b)
{
    bool okA = false;
    bool okB = false;
    const qlonglong x = a.toLongLong(&okA);
    const qlonglong y = b.toLongLong(&okB);
    if (okA && okB && x != 0 && y != 0)
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::localeAwareCompare(a, b);
}

int JobListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int JobListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

// Column 0 is the caption and the Next Run column reads nextRun; any other column n reads cell n -
// 1. A row shorter than the headers shows empty text.
QString JobListModel::cell(int row, int column) const
{
    const JobRow &r = m_rows.at(row).row;
    if (column == 0)
        return r.caption;
    if (column == nextRunColumn())
        return r.nextRun;
    return column - 1 < r.cells.size() ? r.cells.at(column - 1) : QString();
}

QVariant JobListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(index.row(), index.column());
    // The tooltip is asked of the callback on each hover, and only over the shown Last Status
    // column (its cell index + 1 for the caption). An empty answer gives no tooltip.
    if (role == Qt::ToolTipRole && m_lastStatusTip && m_cellIndex[LastStatus] >= 0
        && index.column() == m_cellIndex[LastStatus] + 1) {
        const QString tip = m_lastStatusTip(m_rows.at(index.row()).key);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    return {};
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

// Only the caption column is editable; that is what lets the view open a rename editor on it.
Qt::ItemFlags JobListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// Always returns false, so the view keeps the old caption. A changed text only goes out through
// renameRequested, and an unchanged one does nothing.
bool JobListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0)
        return false;
    const Row &r = m_rows.at(index.row());
    const QString text = value.toString();
    if (text != r.row.caption)
        emit renameRequested(r.key, r.row.caption, text);
    return false;
}

// Sorts through a permutation of row numbers and then moves the rows. Persistent indexes, such as
// the selection and the current item, are recorded by key beforehand and pointed at their key's
// new row afterwards, so they stay with their jobs.
void JobListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<QString> keys;
    for (const QModelIndex &i : before)
        keys.append(keyAt(i.row()));
    QList<int> order_(m_rows.size());
    std::iota(order_.begin(), order_.end(), 0);
    if (column == nextRunColumn()) {
        sortByNextRun(order_, order);
    } else {
        // stable_sort keeps rows with equal cells in their previous order, so ties keep the order
        // of an earlier sort.
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            const int c = compareCells(cell(a, column), cell(b, column));
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    }
    QList<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int i : order_)
        sorted.append(std::move(m_rows[i]));
    m_rows = std::move(sorted);
    reindex();
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i)
        after.append(index(rowOfKey(keys.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void JobListModel::sortByNextRun(QList<int> &order, Qt::SortOrder sortOrder) const
{
    // By time, read back once per row from the list's formats; a job without a next start
    // comes last either way.
    const QLocale locale = QLocale::system();
    // The date part is fixed as yyyy-MM-dd and the time part is the locale's long time format.
    // Text that does not parse with it, such as an empty cell, counts as no next start.
    const QString format = u"yyyy-MM-dd "_s + DateTimeText::longTimeFormat(locale);
    QList<qint64> at(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        QString text = m_rows.at(i).row.nextRun;
        // A catch-up's mark follows its date and time.
        if (text.endsWith(EngineText::nextRunCatchUpMark()))
            text.chop(EngineText::nextRunCatchUpMark().size() + 1);
        // The mark has been cut together with the one character before it, so only the date and
        // time are parsed.
        const QDateTime t = locale.toDateTime(text, format);
        // The largest qint64 marks "no next start"; the comparator below tests for it.
        at[i] = t.isValid() ? t.toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool noneA = at[a] == std::numeric_limits<qint64>::max();
        const bool noneB = at[b] == std::numeric_limits<qint64>::max();
        // If either row has no time, the one with a time comes first, and two rows without a time
        // compare equal. Rows without a time therefore end up last in both orders, keeping their
        // previous order.
        if (noneA || noneB)
            return !noneA && noneB;
        return sortOrder == Qt::AscendingOrder ? at[a] < at[b] : at[a] > at[b];
    });
}
