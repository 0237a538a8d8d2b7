// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include <QString>
#include <QStringList>

// The uninstall script the setup wizard leaves behind, one per user: a POSIX shell script
// that removes, each by its exact name, the per-user entries the wizard made, the program's
// own files when this user installed them, then itself. It never touches the user's
// registry file or log, and never uses a wildcard. When a package manager owns the program,
// it says how to remove the package; a program someone else installed stays.
class UninstallScript
{
public:
    // `program`: the program's full path. Its siblings voltraned and voltrane-reg go too
    // when they are there.
    UninstallScript(QString program, QStringList userFiles);

    // $XDG_DATA_HOME/halvorn: a program folder may be shared by several users.
    QString path() const;
    bool packageManaged() const { return m_packageManaged; }
    // Whether the script removes the program's files: this user owns them and may write
    // to their folder, and no package does.
    bool removesProgram() const { return m_removesProgram; }
    QString text() const;
    // Replaces any earlier script; executable by its owner only.
    bool write() const;

    static const QString fileName;
    static const QString packageHint;
    static const QString keptHint;

private:
    QString m_program;
    QString m_folder;
    QStringList m_userFiles;
    bool m_packageManaged;
    bool m_removesProgram;
};
