// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// voltranectl: ask and steer the running scheduler from a shell, through the session bus;
// without one, read the files. Exit status: 0 done, 1 failed, 2 bad command line,
// 3 no scheduler runs.

#include "commands.h"

#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Each command's name and arguments are padded to 22 characters so the summaries line up. A longer
// head is not cut, so its summary starts further right.
QString helpText()
{
    QString text = u"Usage: voltranectl [--registry FILE] [--json] COMMAND [ARGUMENTS]\n"
                   "\n"
                   "Asks and steers Halvorn's running scheduler (voltrane or voltraned) through the\n"
                   "session bus. Without a running scheduler, list, next and check read the files.\n"
                   "\n"
                   "Commands:\n"_s;
    for (const Command &command : Commands::table()) {
        const QString head = QLatin1StringView(command.name) + u' ' + QLatin1StringView(command.arguments);
        text += u"  "_s + head.leftJustified(22) + QLatin1StringView(command.summary) + u'\n';
    }
    text += u"\n"
            "Options:\n"
            "  --registry FILE       the registry file; default $HALVORN_REGISTRY, else\n"
            "                        $XDG_CONFIG_HOME/halvorn/registry.db\n"
            "  --json                one JSON document on standard output (see voltranectl(1))\n"
            "  --help                show this text\n"
            "  --version             show the version\n"
            "\n"
            "Job names ignore letter case. Exit status: 0 done, 1 failed (no such job, a refused\n"
            "request, problems found), 2 wrong command line, 3 no scheduler runs.\n"_s;
    return text;
}

} // namespace

// Global options are recognised anywhere before "--", so "--json list" and "list --json" behave
// alike. Every other argument, the command name included, goes to `rest` in order. After "--"
// everything goes there, options too.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"voltranectl"_s);

    QString registry;
    bool json = false;
    QStringList rest;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (optionsEnded) {
            rest.append(arg);
        } else if (arg == u"--"_s) {
            optionsEnded = true;
        } else if (arg == u"--help"_s || arg == u"-h"_s) {
            std::fputs(helpText().toLocal8Bit().constData(), stdout);
            return Done;
        } else if (arg == u"--version"_s) {
            std::printf("voltranectl %s\n", HALVORN_VERSION);
            return Done;
        } else if (arg == u"--json"_s) {
            json = true;
        } else if (arg == u"--registry"_s) {
            if (i + 1 >= arguments.size()) {
                // No registry is known yet, so a Context with an empty path only reports the usage
                // error.
                Context context(QString(), false);
                return context.usage(u"--registry needs a file"_s);
            }
            registry = arguments[++i];
        } else if (arg.startsWith(u"--registry="_s)) {
            // 11 is the length of "--registry=". An empty value leaves `registry` empty, so the
            // default path is used. A later --registry replaces an earlier one.
            registry = arg.mid(11);
        } else {
            rest.append(arg);
        }
    }
    if (registry.isEmpty())
        registry = Registry::defaultPath();
    // A relative path is resolved against the working directory and cleaned, so every command sees
    // an absolute path. For example, "db/../r.db" run in /tmp becomes /tmp/r.db.
    registry = QDir::cleanPath(QDir::current().absoluteFilePath(registry));
    Context context(registry, json);
    if (rest.isEmpty())
        return context.usage(u"no command given"_s);
    // The first remaining argument names the command; the others are its own arguments.
    const Command *command = Commands::find(rest.first());
    if (!command)
        return context.usage(u"unknown command: "_s + rest.first());
    return command->run(context, rest.mid(1));
}
