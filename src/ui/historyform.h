// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

class HistoryModel;
class QPlainTextEdit;
class QTreeView;
struct RunRecord;

namespace Ui {
class HistoryForm;
}

// The History window: a job's runs (or every job's), newest first, and the selected run's
// output below, read-only and in a fixed-width font. While a run goes on, the list and the
// output follow it. Reads the history file only; the scheduler writes it.
class HistoryForm : public QDialog
{
    Q_OBJECT
public:
    // `jobKey` empty: every job's runs, with a Job column.
    HistoryForm(const QString &historyPath, QWidget *parent = nullptr);
    ~HistoryForm() override;

    void showJob(const QString &jobKey, const QString &jobName);
    // The job's runs with the run `id` selected (the newest when it is not there).
    void showRun(const QString &jobKey, const QString &jobName, qint64 id);
    // Reads the runs again, keeping the selected one.
    void reload();
    // Whose runs are shown (the registry's canonical path), and why the scheduler's
    // history cannot be used now (empty while it can): then it is said instead of runs
    // that may be stale.
    void setSource(const QString &registry, std::function<QString()> problem);

    HistoryModel *model() const { return m_model; }
    QTreeView *runList() const;
    QPlainTextEdit *outputView() const;
    // The selected run's output as kept, bytes as the program wrote them.
    QByteArray outputBytes() const;

    // The Last Status tooltip: the job's last run's result, its duration and its output's
    // last line; empty without a recorded run.
    // While the history cannot be used (`problem`), says so: the cell shows the job's
    // stored run status then.
    static QString lastRunTip(const QString &historyPath, const QString &jobKey,
        const QString &registry = QString(), const QString &problem = QString());

    // Shown text of output bytes: invalid UTF-8 and control characters as U+FFFD.
    static QString displayText(const QByteArray &bytes);

public slots:
    void copyOutput();
    void saveOutputAs();

private:
    void selectionChanged();
    void refresh();
    QString outputPath() const;
    void showOutput(bool force);

    std::unique_ptr<Ui::HistoryForm> m_ui;
    HistoryModel *m_model;
    QString m_historyPath;
    QString m_registry;
    std::function<QString()> m_problem;
    QString m_jobKey;
    qint64 m_shownRun = 0;
    qint64 m_shownSize = -1;
    QTimer m_follow;
};
