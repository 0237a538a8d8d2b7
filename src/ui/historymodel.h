// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "history/runrecord.h"

#include <QAbstractTableModel>
#include <QList>

// The runs of the History window, newest first: start, duration, cause, result and exit
// code, with a Job column first when the runs are every job's. Texts are made only for
// the rows shown.
class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Column { Job, Start, Duration, Cause, Result, ExitCode };

    explicit HistoryModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // Reads the runs of `jobKey` (empty: every job's) of `registry` (its canonical path;
    // empty: every registry's) from the history file. False when the file cannot be read;
    // the model is then empty.
    bool load(const QString &historyPath, const QString &jobKey, const QString &registry = QString());
    void setRuns(QList<RunRecord> runs, bool withJob);

    bool showsJob() const { return m_withJob; }
    const RunRecord *runAt(int row) const;
    int rowOf(qint64 id) const;
    bool hasRunning() const;
    Column columnAt(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
        int role = Qt::DisplayRole) const override;

    // "1:02:03"; empty without an end.
    static QString durationText(const RunRecord &run);
    // "1", "signal 9", or empty.
    static QString exitText(const RunRecord &run);

private:
    QList<RunRecord> m_runs;
    bool m_withJob = true;
};
