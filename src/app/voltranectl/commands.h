// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#pragma once

#include "busclient.h"

#include <QJsonObject>
#include <span>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class FileScheduler;
class SchedulerView;

// Exit status of every command.
enum Status { Done = 0, Failed = 1, Usage = 2, NoScheduler = 3 };

// What a command works with: the options, the scheduler on the bus, the files, and the
// two ways of answering (human text or one JSON document).
class Context
{
public:
    Context(const QString &registryPath, bool json);
    ~Context();

    QString registryPath() const { return m_registryPath; }
    bool json() const { return m_json; }

    // The registry's scheduler on the session bus; connected on first use.
    BusClient &bus();
    // The jobs from the files, as the scheduler would see them; null when there is no
    // registry file (an empty list, not a failure). Nothing, with the failure said and
    // `*status` set, when the file exists but cannot be read: an empty list would pass
    // for a registry without jobs.
    std::optional<SchedulerView *> files(int *status);
    // The run history the registry's settings name; empty without a registry file.
    QString historyPath();

    void print(const QString &text);
    void printJson(const QJsonObject &document);
    // The message on standard error; in JSON mode also {"error": code, "message": text}.
    int fail(int status, const QString &code, const QString &text);
    // A wrong command line: the message and a hint, status 2.
    int usage(const QString &text);
    // No scheduler runs for the registry: status 3.
    int noScheduler();

private:
    FileScheduler &fileScheduler();

    QString m_registryPath;
    bool m_json;
    std::unique_ptr<BusClient> m_bus;
    std::unique_ptr<FileScheduler> m_files;
};

// One command: its word, its arguments as --help shows them, one line about it, and its
// work. Adding a command is one file that defines its function and one row of the table.
struct Command
{
    const char *name;
    const char *arguments;
    const char *summary;
    int (*run)(Context &context, const QStringList &arguments);
};

namespace Commands {

std::span<const Command> table();
const Command *find(const QString &name);

int status(Context &context, const QStringList &arguments);
int list(Context &context, const QStringList &arguments);
int next(Context &context, const QStringList &arguments);
int run(Context &context, const QStringList &arguments);
int hold(Context &context, const QStringList &arguments);
int release(Context &context, const QStringList &arguments);
int reload(Context &context, const QStringList &arguments);
int history(Context &context, const QStringList &arguments);
int output(Context &context, const QStringList &arguments);
int check(Context &context, const QStringList &arguments);
int importCrontab(Context &context, const QStringList &arguments);

} // namespace Commands
