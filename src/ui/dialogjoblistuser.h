// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "interchange/joblistuser.h"

class PasswordGuard;
class QWidget;

// The job list file's questions and file dialogs, through the dialog seam.
class DialogJobListUser : public JobListUser
{
public:
    // Without a guard secure jobs change like any other.
    explicit DialogJobListUser(QWidget *parent, PasswordGuard *guard = nullptr)
        : m_parent(parent), m_guard(guard)
    {
    }

    static QString saveTitle();
    static QString openTitle();
    static QString filter();

    std::optional<QString> chooseSaveFile(const QString &preset) override;
    std::optional<QString> chooseOpenFile(const QString &preset) override;
    bool askYesNo(Question question, const QString &text) override;
    void showMessage(const QString &text) override;
    bool allowSecureChange(const QString &job) override;

private:
    QWidget *m_parent;
    PasswordGuard *m_guard;
};
