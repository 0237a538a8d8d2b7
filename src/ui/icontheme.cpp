// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/icontheme.h"

#include <QIcon>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

void IconTheme::useFallback()
{
    // Some platform plugins (offscreen, minimal) search no theme folder at all.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = data + u"/icons"_s;
        if (!paths.contains(icons))
            paths.append(icons);
    }
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);

    const QString theme = QString::fromLatin1(fallbackTheme);
    // Without a theme of the desktop's own (a bare window manager, no platform theme) the
    // lookup would end in hicolor, which holds no action icons.
    const QString current = QIcon::themeName();
    if (current.isEmpty() || current == u"hicolor")
        QIcon::setThemeName(theme);
    else if (QIcon::fallbackThemeName() != theme)
        QIcon::setFallbackThemeName(theme);
}
