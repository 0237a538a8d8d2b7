// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/uninstallscript.h"

#include "platform/desktopentry.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Joined to the per-user data folder in path(); the script's own rm line deletes the file of this
// name.
const QString UninstallScript::fileName = u"uninstall.sh"_s;
const QString UninstallScript::packageHint =
    u"Halvorn 95/NT was installed as a package: remove it with  sudo apt-get remove halvorn"_s;
const QString UninstallScript::keptHint =
    u"The program files were installed by another user and stay where they are."_s;

namespace {

// Wraps the text in single quotes for sh, ending and reopening the quote around each quote inside:
// it's becomes 'it'\''s'. Inside single quotes the shell expands nothing, so blanks, $ and * in a
// path stay literal.
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(u'\'', u"'\\''"_s);
    return u'\'' + out + u'\'';
}

// Programs under /usr belong to the package manager; a folder elsewhere that the user
// cannot write to belongs to whoever installed it there, not to a package.
bool isPackageManaged(const QString &folder)
{
    // Compared as text on the absolute path: /usr and /usr/bin match, /usrlocal does not.
    return folder == u"/usr"_s || folder.startsWith(u"/usr/"_s);
}

} // namespace

UninstallScript::UninstallScript(QString program, QStringList userFiles)
    : m_program(std::move(program)), m_userFiles(std::move(userFiles))
{
    const QFileInfo info(m_program);
    m_folder = info.absolutePath();
    m_packageManaged = isPackageManaged(m_folder);
    // Only the program's owner, by real user id, with write access to its folder (which deleting a
    // file there needs) gets it removed; a folder under /usr is left to the package manager even
    // when writable.
    m_removesProgram = !m_packageManaged && info.exists() && info.ownerId() == ::getuid()
        && QFileInfo(m_folder).isWritable();
}

QString UninstallScript::path() const
{
    return Paths::dataHome() + u"/halvorn/"_s + fileName;
}

QString UninstallScript::text() const
{
    QString s = u"#!/bin/sh\n"
                u"# Written by the Halvorn 95/NT setup wizard: removes what it installed.\n"
                u"echo \"Halvorn 95/NT Uninstalled.. \"\n"
                u"echo \"All that remains is to remove the Uninstall routines...\"\n"
                u"printf '%s' 'Press Enter to continue . . . '\n"
                u"read -r answer || true\n"_s;
    QStringList files;
    if (m_removesProgram) {
        files.append(m_program);
        for (const QString &sibling : {u"voltraned"_s, u"voltrane-reg"_s}) {
            const QString p = m_folder + u'/' + sibling;
            const QFileInfo info(p);
            // The siblings go only with the program, each when present and owned by this user; p
            // != m_program keeps a program itself named like a sibling from being listed twice.
            if (p != m_program && info.exists() && info.ownerId() == ::getuid())
                files.append(p);
        }
    }
    files.append(m_userFiles);
    // Listed last, so the script deletes itself after everything else.
    files.append(path());
    for (const QString &file : std::as_const(files))
        s += u"rm -f -- "_s + quoted(file) + u'\n';
    // rmdir only takes an empty folder and its error is discarded, so a folder still holding other
    // files quietly stays.
    s += u"rmdir -- "_s + quoted(QFileInfo(path()).absolutePath()) + u" 2>/dev/null\n"_s;
    if (m_packageManaged) {
        s += u"echo "_s + quoted(packageHint) + u'\n';
    } else if (!m_removesProgram) {
        s += u"echo "_s + quoted(keptHint) + u'\n';
    } else if (QFileInfo(m_folder).fileName() != u"bin"_s) {
        // Only an empty folder goes, and never a shared one such as ~/.local/bin.
        s += u"rmdir -- "_s + quoted(m_folder) + u" 2>/dev/null\n"_s;
    }
    s += u"exit 0\n"_s;
    return s;
}

bool UninstallScript::write() const
{
    if (!DesktopEntry::writeFile(path(), text()))
        return false;
    // setPermissions sets the whole mode, so group and others lose any access the file had.
    return QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
