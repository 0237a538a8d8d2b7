// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

// voltrane-reg: inspect and change the registry file from the command line.
// Exit status: 0 done, 1 the operation failed, 2 the command line is wrong.

#include "platform/registry.h"
#include "platform/registryexport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Each status is also the process exit code; main returns these values directly, matching the exit
// status in the usage text.
enum Status { Done = 0, Failed = 1, Usage = 2 };

const char usageText[] =
    "Usage: voltrane-reg [--registry FILE] COMMAND [ARGUMENTS]\n"
    "\n"
    "Inspect and change Halvorn's registry file: the jobs and settings of the scheduler.\n"
    "Keys are paths with \"\\\" between names, relative to the user's root, for example\n"
    "'Software\\Tarnwick\\Halvorn\\TimedJobs\\Backup'; names ignore letter case.\n"
    "\n"
    "Commands:\n"
    "  list KEY               print the sub-keys (ending in \"\\\") and the values\n"
    "                         (name=data, escaped as in an export file) of KEY\n"
    "  get KEY NAME           print the data of one value\n"
    "  set KEY NAME DATA      write one value, creating KEY when missing\n"
    "  delete KEY [NAME]      delete one value, or KEY with everything beneath it\n"
    "  export KEY [FILE]      write KEY's subtree to FILE (standard output: - or none)\n"
    "  import [FILE]          add the keys and values of an export file (standard input:\n"
    "                         - or none), all of it or nothing\n"
    "\n"
    "Options:\n"
    "  --registry FILE        the registry file; default $HALVORN_REGISTRY, else\n"
    "                         $XDG_CONFIG_HOME/halvorn/registry.db\n"
    "  --help                 show this text\n"
    "  --version              show the version\n"
    "\n"
    "Exit status: 0 done, 1 the operation failed (no such key or value, the file cannot\n"
    "be used, another program held the registry's write lock for 10 s), 2 the command\n"
    "line is wrong. Safe to use while the scheduler runs; reading never waits for a writer.\n";

// Writes the UTF-8 bytes to standard output as they are, with no newline added and no check of the
// write; callers end their text with '\n' themselves.
void printOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Returns its status so a caller can end with "return error(...)"; the text goes to standard error
// in the local 8-bit encoding, and only a Usage status adds the pointer to --help.
int error(const QString &text, int status = Failed)
{
    std::fprintf(stderr, "voltrane-reg: %s\n", text.toLocal8Bit().constData());
    if (status == Usage)
        std::fprintf(stderr, "Try 'voltrane-reg --help'.\n");
    return status;
}

// Sub-keys come first, each marked by a trailing backslash, then the values as name=data; the
// whole listing is built in one string and written once. A key that exists but is empty prints
// nothing and still returns Done.
int list(Registry &registry, const QString &key)
{
    if (!registry.keyExists(key))
        return error(u"no such key: "_s + key);
    QString out;
    for (const QString &child : registry.subKeys(key))
        out += RegistryExport::escape(child, false) + u"\\\n"_s;
    for (const Registry::Value &value : registry.values(key))
        out += RegistryExport::escape(value.first, true) + u'='
            + RegistryExport::escape(value.second, false) + u'\n';
    printOut(out);
    return Done;
}

// A value that exists with empty data prints an empty line and counts as Done; only a missing
// value is an error.
int get(Registry &registry, const QString &key, const QString &name)
{
    const auto value = registry.readValue(key, name);
    if (!value)
        return error(u"no such value: "_s + key + u" "_s + name);
    printOut(*value + u'\n');
    return Done;
}

// An empty key skips the existence check and goes straight to exportTree.
int exportTo(Registry &registry, const QString &key, const QString &file)
{
    if (!key.isEmpty() && !registry.keyExists(key))
        return error(u"no such key: "_s + key);
    // Written as it is read: a tree of any size needs no more memory than one key.
    if (file.isEmpty() || file == u"-") {
        // The callback returns false when fwrite takes fewer bytes than given, for example on a
        // full disk or a closed pipe.
        const bool written = RegistryExport::exportTree(registry, key, [](const QString &text) {
            const QByteArray bytes = text.toUtf8();
            return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
        });
        // The flush is checked too, because buffered bytes can fail only when they are finally
        // written.
        return written && std::fflush(stdout) == 0 ? Done : error(u"cannot write to standard output"_s);
    }
    // A crash while writing leaves the old file, never half of a new one.
    QSaveFile out(file);
    // If open fails, exportTree is never called; if either step fails, commit is skipped and
    // QSaveFile drops its temporary file.
    const bool written = out.open(QIODevice::WriteOnly)
        && RegistryExport::exportTree(registry, key, [&out](const QString &text) {
               const QByteArray bytes = text.toUtf8();
               return out.write(bytes) == bytes.size();
           });
    if (!written || !out.commit())
        return error(u"cannot write "_s + file + u": "_s + out.errorString());
    return Done;
}

// A write refused because another program held the write lock for the whole wait.
int busyOr(Registry &registry, const QString &text)
{
    // Checked only after a failed write, to tell a lock wait that ran out from other failures;
    // both end with status 1.
    if (registry.wasBusy())
        return error(u"the registry is busy: another program is changing it; nothing was changed, try again"_s);
    return error(text);
}

int importFrom(Registry &registry, const QString &file)
{
    QFile in;
    const bool fromStdin = file.isEmpty() || file == u"-";
    // The comma expression sets the file name before opening, so one QFile serves both standard
    // input and a named file.
    const bool opened = fromStdin ? in.open(stdin, QIODevice::ReadOnly)
                                  : (in.setFileName(file), in.open(QIODevice::ReadOnly));
    if (!opened)
        return error(u"cannot read "_s + (fromStdin ? u"standard input"_s : file) + u": "_s
            + in.errorString());
    QString why;
    // The whole input is read into memory before importData sees it; on failure importData
    // explains why in "why".
    if (!RegistryExport::importData(registry, in.readAll(), &why))
        return busyOr(registry, (fromStdin ? u"standard input"_s : file) + u": "_s + why);
    return Done;
}

// "", "\\" and the like: what an unset shell variable leaves of a key path.
bool isRoot(const QString &key)
{
    // The empty string returns true because the loop never runs; "\\\\" is also true, while "a" is
    // false.
    for (QChar c : key)
        if (c != u'\\')
            return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString registryPath;

    // Options are read only while the leading arguments begin with "--"; the first other argument
    // is taken as the command.
    while (!args.isEmpty() && args.first().startsWith(u"--"_s)) {
        const QString option = args.takeFirst();
        if (option == u"--help") {
            std::fputs(usageText, stdout);
            return Done;
        }
        if (option == u"--version") {
            std::printf("voltrane-reg %s\n", HALVORN_VERSION);
            return Done;
        }
        // A "--registry" with nothing after it fails this test and ends in the unknown-option
        // error.
        if (option == u"--registry" && !args.isEmpty()) {
            registryPath = args.takeFirst();
            continue;
        }
        if (option.startsWith(u"--registry="_s)) {
            // 11 is the length of "--registry="; for example "--registry=/tmp/r.db" gives
            // "/tmp/r.db".
            registryPath = option.mid(11);
            continue;
        }
        // After "--" the next argument is the command, even if it begins with "--".
        if (option == u"--")
            break;
        return error(u"unknown option: "_s + option, Usage);
    }
    if (args.isEmpty())
        return error(u"no command given"_s, Usage);

    const QString command = args.takeFirst();
    // min and max bound the number of arguments after the command; delete, for example, takes KEY
    // or KEY NAME.
    struct Shape { const char16_t *name; qsizetype min; qsizetype max; };
    static const Shape shapes[] = {
        {u"list", 1, 1}, {u"get", 2, 2}, {u"set", 3, 3},
        {u"delete", 1, 2}, {u"export", 1, 2}, {u"import", 0, 1},
    };
    const Shape *shape = nullptr;
    for (const Shape &s : shapes)
        if (command == QStringView(s.name))
            shape = &s;
    if (!shape)
        return error(u"unknown command: "_s + command, Usage);
    // Counts are checked before the registry is opened, so a wrong command line never touches the
    // file.
    if (args.size() < shape->min || args.size() > shape->max)
        return error(u"wrong number of arguments for "_s + command, Usage);

    Registry registry(Registry::Role::ShortLived, registryPath);
    if (!registry.isUsable())
        return Failed; // the registry has said why on standard error

    // value() gives an empty string for a missing index, so a1 is empty for one-argument commands.
    const QString a0 = args.value(0);
    const QString a1 = args.value(1);
    if (command == u"list")
        return list(registry, a0);
    if (command == u"get")
        return get(registry, a0, a1);
    // The size test separates an omitted NAME (delete KEY) from an empty NAME given explicitly as
    // "".
    if ((command == u"set" || command == u"delete") && args.size() >= 2 && a1.isEmpty())
        return error(u"a value name cannot be empty"_s);
    // Only a whole-key delete is guarded; deleting one value under the root is still allowed.
    if (command == u"delete" && args.size() == 1 && isRoot(a0))
        return error(u"refusing to delete the root key with every job and setting"_s);
    // The depth is checked only for set, because set creates any missing keys on its path.
    if (command == u"set" && Registry::isTooDeep(a0))
        return error(u"the key path has more than "_s + QString::number(Registry::maxDepth)
            + u" names"_s);
    if (command == u"set")
        return registry.writeValue(a0, a1, args.value(2)) ? Done
                                                           : busyOr(registry, u"cannot write the value"_s);
    if (command == u"delete") {
        if (args.size() == 2) {
            // Reading first reports a missing value as such, rather than as a failed or busy
            // delete.
            if (!registry.readValue(a0, a1))
                return error(u"no such value: "_s + a0 + u" "_s + a1);
            return registry.deleteValue(a0, a1) ? Done : busyOr(registry, u"cannot delete the value"_s);
        }
        if (!registry.keyExists(a0))
            return error(u"no such key: "_s + a0);
        return registry.deleteKey(a0) ? Done : busyOr(registry, u"cannot delete the key"_s);
    }
    if (command == u"export")
        return exportTo(registry, a0, a1);
    // Import is the only command left after the shape lookup, so it needs no test.
    return importFrom(registry, a0);
}
