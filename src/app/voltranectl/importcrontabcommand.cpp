// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "commands.h"

#include "interchange/crontabimport.h"
#include "platform/registry.h"
#include "store/jobstore.h"
#include "store/settings.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

// Writes the registry directly: a running scheduler sees the new jobs as it sees any other
// program's write.
int Commands::importCrontab(Context &context, const QStringList &arguments)
{
    Registry registry(Registry::Role::ShortLived, context.registryPath());
    JobStore store(registry);
    Settings settings(registry);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const CrontabImport::Io io{out, err, [](QString *why) -> std::optional<QString> {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            *why = in.errorString();
            return std::nullopt;
        }
        return QString::fromUtf8(in.readAll());
    }};
    return CrontabImport::run(arguments, store, settings, io);
}
