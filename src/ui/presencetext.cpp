// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/presencetext.h"

#include <QCoreApplication>

namespace PresenceText {

// Only the tip is a fixed string, the program's name, and it is not passed through translation.
QString trayTip() { return QStringLiteral("Halvorn"); }

QString nextStart(const QString &job, const QString &when)
{
    // %1 takes the job and %2 the time; the two-string arg fills both in one pass, so a % sign
    // inside the job's name is not read as a marker.
    return QCoreApplication::translate("PresenceText", "Next: %1 at %2").arg(job, when);
}

QString noNextStart() { return QCoreApplication::translate("PresenceText", "Next: none"); }
QString openItem() { return QCoreApplication::translate("Presence", "&Open"); }
QString exitItem() { return QCoreApplication::translate("Presence", "&Exit"); }

} // namespace PresenceText
