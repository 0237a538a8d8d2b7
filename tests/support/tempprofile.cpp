// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "support/tempprofile.h"

#include <QDir>

namespace {
// Each of these is saved before being overwritten and is restored on destruction. TMPDIR is never
// set here, but it is still restored, so a test that changes it gets it back.
const char *const variables[] = {"HALVORN_REGISTRY", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
    "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "DBUS_SESSION_BUS_ADDRESS"};
}

// An empty folder selects the system's temporary path.
TempProfile::TempProfile() : TempProfile(QString()) {}

// QTemporaryDir fills in the XXXXXX to make the name unique.
TempProfile::TempProfile(const QString &folder)
    : m_dir(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/halvorn-XXXXXX")
                             : folder + QStringLiteral("/halvorn-XXXXXX"))
{
    // Saved before any qputenv, so the originals are the values kept. An unset variable reads as a
    // null array, which the destructor turns back into an unset variable.
    for (const char *name : variables)
        m_saved.append({name, qgetenv(name)});
    const QString base = m_dir.path();
    QDir().mkpath(base + QStringLiteral("/config"));
    QDir().mkpath(base + QStringLiteral("/state"));
    QDir().mkpath(base + QStringLiteral("/data"));
    QDir().mkpath(base + QStringLiteral("/runtime"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(base + QStringLiteral("/state")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + QStringLiteral("/runtime")));
    // Points into the config folder; the halvorn subfolder under it is not created here.
    qputenv("HALVORN_REGISTRY", QFile::encodeName(registryPath()));
    // No session bus unless a test starts its own (PrivateBus): the programs never reach
    // the developer's bus, and libdbus never launches one of its own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + base + QStringLiteral("/runtime/no-bus")));
}

// A null saved value unsets the variable; a set but empty one is set back to empty.
TempProfile::~TempProfile()
{
    for (const auto &[name, value] : std::as_const(m_saved)) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}
