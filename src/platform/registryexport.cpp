// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "platform/registryexport.h"

#include "platform/registry.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <cctype>

using namespace Qt::StringLiterals;

namespace RegistryExport {

namespace {

// C0 controls and DEL count as control characters, so a line break, carriage return or tab in a
// name or data is always escaped and every value stays on one line.
bool isControl(char16_t c) { return c < 0x20 || c == 0x7f; }

void percent(QString &out, QChar c)
{
    // Each UTF-8 byte of the character becomes "%" and two upper-case hex digits: "%" gives "%25",
    // a line feed "%0A", a no-break space (U+00A0) "%C2%A0".
    const QByteArray bytes = QString(c).toUtf8();
    for (const char b : bytes)
        out += u'%' + QString::number(uchar(b), 16).toUpper().rightJustified(2, u'0');
}

// The key line and the value lines of one key.
QString keyText(Registry &registry, const QString &key)
{
    // Each name of the path is escaped on its own, so the backslashes between them stay literal.
    QString out = u"["_s;
    const QStringList names = key.split(u'\\');
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i)
            out += u'\\';
        out += escape(names[i], false);
    }
    out += u"]\n"_s;
    // Names are escaped as names, so an "=" in a name becomes "%3D" and the first raw "=" on the
    // line is always the separator; data may hold "=" freely.
    for (const Registry::Value &value : registry.values(key))
        out += escape(value.first, true) + u'=' + escape(value.second, false) + u'\n';
    return out;
}

// Depth first without recursion: a tree made before keys had a depth limit may be deeper
// than any stack.
bool exportKeys(Registry &registry, QStringList pending,
    const std::function<bool(const QString &)> &write)
{
    // The list is reversed so that takeLast() yields its first key, and children are pushed last
    // to first so the first child comes out next. Example: [A, B] is popped as A, A\x, A\y, B.
    std::reverse(pending.begin(), pending.end());
    while (!pending.isEmpty()) {
        const QString key = pending.takeLast();
        // A failing write stops the walk at once; keys already handed over stay written.
        if (!write(keyText(registry, key)))
            return false;
        const QStringList children = registry.subKeys(key);
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            pending.append(key + u'\\' + children[i]);
    }
    return true;
}

// The line (from 1) holding the first byte that is not UTF-8, or 0 when all are.
qsizetype firstBadUtf8Line(const QByteArray &data)
{
    qsizetype line = 1;
    // An empty array ends the loop at once and gives 0; a final line feed leaves nothing behind it
    // to check.
    for (QByteArrayView rest(data); !rest.isEmpty(); ++line) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView one = end < 0 ? rest : rest.first(end);
        if (!one.isValidUtf8())
            return line;
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    }
    return 0;
}

struct Entry
{
    QString key;
    QList<Registry::Value> values;
};

} // namespace

// "%" is always escaped, so unescape() can take every "%" as the start of an escape.
QString escape(const QString &text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool special = c == u'%' || isControl(c.unicode())
            || (isName && (c == u'=' || (i == 0 && (c == u'[' || c == u';' || c.isSpace()))));
        if (special)
            percent(out, c);
        else
            out += c;
    }
    return out;
}

bool unescape(const QString &text, QString *result)
{
    // Without a "%" the text is taken as it is.
    if (!text.contains(u'%')) {
        *result = text;
        return true;
    }
    QByteArray bytes;
    // The work is done on UTF-8 bytes, so a character escaped as several "%XX" groups comes back
    // whole: "a%3Db" gives "a=b", while "%4" or "%G1" is refused.
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        bool ok = i + 2 < utf8.size() && std::isxdigit(uchar(utf8[i + 1]))
            && std::isxdigit(uchar(utf8[i + 2]));
        const int value = ok ? utf8.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok)
            return false;
        bytes += char(value);
        i += 2;
    }
    // Escaped bytes that are not UTF-8 would become U+FFFD: a fault, not data.
    if (!QByteArrayView(bytes).isValidUtf8())
        return false;
    *result = QString::fromUtf8(bytes);
    return true;
}

QString exportTree(Registry &registry, const QString &key)
{
    QString out;
    // This writer never refuses, so the other overload's result is not needed.
    exportTree(registry, key, [&out](const QString &text) {
        out += text;
        return true;
    });
    return out;
}

bool exportTree(Registry &registry, const QString &key,
    const std::function<bool(const QString &text)> &write)
{
    // The header goes out even for a missing key, whose export is then the header alone.
    if (!write(QString::fromUtf16(header) + u'\n'))
        return false;
    QString trimmed = key;
    while (trimmed.endsWith(u'\\'))
        trimmed.chop(1);
    while (trimmed.startsWith(u'\\'))
        trimmed.remove(0, 1);
    // An empty path, or one of backslashes only, exports every top-level key; the root gets no key
    // line of its own.
    if (trimmed.isEmpty())
        return exportKeys(registry, registry.subKeys(QString()), write);
    if (!registry.keyExists(trimmed))
        return true;
    // Names as first written, not as the caller typed them.
    const QStringList parts = trimmed.split(u'\\');
    QString path;
    for (const QString &part : parts) {
        // Example: "software\tarnwick" is exported as "Software\Tarnwick" when that is how the
        // keys were first written.
        const QStringList siblings = registry.subKeys(path);
        QString actual = part;
        for (const QString &s : siblings)
            if (s.toUpper() == part.toUpper())
                actual = s;
        path = path.isEmpty() ? actual : path + u'\\' + actual;
    }
    return exportKeys(registry, {path}, write);
}

bool importData(Registry &registry, const QByteArray &data, QString *error)
{
    // The check runs before decoding, which would otherwise turn bad bytes into U+FFFD without a
    // word.
    if (const qsizetype line = firstBadUtf8Line(data)) {
        if (error)
            *error = u"line "_s + QString::number(line) + u": the text is not UTF-8"_s;
        return false;
    }
    return importText(registry, QString::fromUtf8(data), error);
}

bool importText(Registry &registry, const QString &text, QString *error)
{
    auto fail = [&](qsizetype line, const QString &why) {
        if (error)
            *error = u"line "_s + QString::number(line) + u": "_s + why;
        return false;
    };

    QStringList lines = text.split(u'\n');
    // Removing the carriage return lets a file with CRLF line ends pass the header check.
    if (lines.isEmpty() || QString(lines[0]).remove(u'\r') != QString::fromUtf16(header))
        return fail(1, u"not a Halvorn registry export (the first line must be \""_s
            + QString::fromUtf16(header) + u"\")"_s);

    QList<Entry> entries;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QString line = lines[n];
        // Carriage returns in the data are escaped, so one here is an editor's line end.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                return fail(n + 1, u"a key line must end with \"]\""_s);
            // "[]" gives one empty name, which the loop below refuses.
            QStringList names = line.mid(1, line.size() - 2).split(u'\\');
            if (names.size() > Registry::maxDepth)
                return fail(n + 1, u"the key path has more than "_s
                    + QString::number(Registry::maxDepth) + u" names"_s);
            for (QString &name : names) {
                QString plain;
                if (name.isEmpty() || !unescape(name, &plain) || plain.isEmpty())
                    return fail(n + 1, u"the key path is not valid"_s);
                name = plain;
            }
            // A key that appears twice becomes two entries; the later values overwrite the earlier
            // ones.
            entries.append({names.join(u'\\'), {}});
            continue;
        }
        if (entries.isEmpty())
            return fail(n + 1, u"a value before the first key"_s);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return fail(n + 1, u"expected name=data"_s);
        if (eq == 0)
            return fail(n + 1, u"a value name cannot be empty"_s);
        QString name;
        QString data;
        if (!unescape(line.left(eq), &name) || !unescape(line.mid(eq + 1), &data))
            return fail(n + 1, u"a \"%\" must be followed by two hexadecimal digits, and the escaped bytes must be UTF-8"_s);
        entries.last().values.append({name, data});
    }

    // The whole text is parsed before this point, so a fault in it changes nothing in the file.
    Registry::Transaction transaction(registry);
    if (!transaction.isActive())
        return fail(0, u"the registry file cannot be written"_s);
    for (const Entry &entry : std::as_const(entries)) {
        // The key is created even when it has no values, so empty keys come back on import.
        bool ok = registry.createKey(entry.key);
        for (const Registry::Value &value : entry.values)
            ok = ok && registry.writeValue(entry.key, value.first, value.second);
        if (!ok) {
            // Marking the transaction failed makes an enclosing transaction roll back too;
            // otherwise the destructor rolls this one back.
            transaction.fail();
            return fail(0, u"the registry file cannot be written"_s);
        }
    }
    if (!transaction.commit())
        return fail(0, u"the registry file cannot be written"_s);
    return true;
}

} // namespace RegistryExport
