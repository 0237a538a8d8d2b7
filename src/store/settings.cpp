// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "store/settings.h"

#include "platform/paths.h"
#include "store/valuecodec.h"

// The root key of the program. sectionKey builds every section key by appending a backslash and
// the section name to it.
const QString Settings::productKey = QStringLiteral("Software\\Tarnwick\\Halvorn");

// Maps each Section to its own subkey; for example, Email gives productKey + "\Email". The return
// after the switch is reached only for a value outside the enum, and it then addresses the product
// key itself.
QString Settings::sectionKey(Section section)
{
    switch (section) {
    case Section::Config:
        return productKey + QStringLiteral("\\Config");
    case Section::Email:
        return productKey + QStringLiteral("\\Email");
    case Section::Favorites:
        return productKey + QStringLiteral("\\Favorites");
    }
    return productKey;
}

QString Settings::readString(Section section, const QString &name, const QString &defaultValue)
{
    // value_or substitutes defaultValue only when the value is absent. A value that is stored but
    // empty comes back as an empty string, not as the default.
    return m_registry.readValue(sectionKey(section), name).value_or(defaultValue);
}

int Settings::readInteger(Section section, const QString &name, int defaultValue)
{
    // The raw optional text goes to ValueCodec, which turns it into an int and decides when
    // defaultValue applies. readBoolean below works the same way.
    return ValueCodec::readInteger(m_registry.readValue(sectionKey(section), name), defaultValue);
}

bool Settings::readBoolean(Section section, const QString &name, bool defaultValue)
{
    return ValueCodec::readBoolean(m_registry.readValue(sectionKey(section), name), defaultValue);
}

bool Settings::writeString(Section section, const QString &name, const QString &value)
{
    // An empty name is refused before the registry is touched, so nothing is written and false is
    // returned.
    return !name.isEmpty() && m_registry.writeValue(sectionKey(section), name, value);
}

bool Settings::writeInteger(Section section, const QString &name, int value)
{
    // Integers and booleans are stored as text in ValueCodec's format. They pass through
    // writeString, so they share its empty-name check.
    return writeString(section, name, ValueCodec::formatInteger(value));
}

bool Settings::writeBoolean(Section section, const QString &name, bool value)
{
    return writeString(section, name, ValueCodec::formatBoolean(value));
}

bool Settings::contains(Section section, const QString &name)
{
    // Tests presence only: a value stored as an empty string still counts as contained.
    return m_registry.readValue(sectionKey(section), name).has_value();
}

bool Settings::erase(Section section) { return m_registry.deleteKey(sectionKey(section)); }

QList<Registry::Value> Settings::values(Section section)
{
    return m_registry.values(sectionKey(section));
}

QList<std::optional<QString>> Settings::readValues(Section section, const QStringList &names)
{
    return m_registry.readValues(sectionKey(section), names);
}

bool Settings::replaceSection(Section section, const QList<Registry::Value> &values)
{
    return m_registry.replaceKey(sectionKey(section), values);
}

// The run-time kinds take priority: a LogFilePath or HistoryFilePath row ignores both defaultValue
// and variant. The alternate text is used only when it is asked for and the row has one. For
// example, SMTPDefSubject with Variant::Alternate gives its second string, while any row without
// alternateDefault gives its primary text.
QString Settings::defaultText(const Setting &setting, Variant variant, const QString &registryPath)
{
    if (setting.defaultKind == Setting::Default::LogFilePath)
        return Paths::defaultLogFile();
    if (setting.defaultKind == Setting::Default::HistoryFilePath)
        return Paths::defaultHistoryFile(registryPath);
    if (variant == Variant::Alternate && setting.alternateDefault)
        return QString::fromUtf16(setting.alternateDefault);
    return QString::fromUtf16(setting.defaultValue);
}

QString Settings::text(const Setting &setting, Variant variant)
{
    // The path of the registry in use is passed, so a HistoryFilePath default is worked out for
    // that registry.
    return readString(setting.section, setting.nameText(), defaultText(setting, variant, m_registry.path()));
}

int Settings::integer(const Setting &setting)
{
    // The table default is text, so it is parsed back into an int. If parseInteger yields no
    // value, 0 becomes the default.
    return readInteger(setting.section, setting.nameText(),
        ValueCodec::parseInteger(defaultText(setting)).value_or(0));
}

bool Settings::boolean(const Setting &setting)
{
    // Any default text other than exactly "0" counts as true. For example, MinimizeToSysTray's "1"
    // gives true when the value is absent.
    return readBoolean(setting.section, setting.nameText(), defaultText(setting) != u"0");
}

bool Settings::setText(const Setting &setting, const QString &value)
{
    return writeString(setting.section, setting.nameText(), value);
}

bool Settings::setInteger(const Setting &setting, int value)
{
    return writeInteger(setting.section, setting.nameText(), value);
}

bool Settings::setBoolean(const Setting &setting, bool value)
{
    return writeBoolean(setting.section, setting.nameText(), value);
}

int Settings::timedListColumn(int n)
{
    // Column 0 takes its default from the iTimedListCol0 row (100), and every other column from
    // the shared row (55). The name read is built from n, so n = 3 reads iTimedListCol3 with
    // default 55, and n = 0 reads the same name as TimedListColFirst.
    const Setting &row = n == 0 ? settings::TimedListColFirst : settings::TimedListColOther;
    return readInteger(Section::Config, u"iTimedListCol" + QString::number(n),
        ValueCodec::parseInteger(defaultText(row)).value_or(0));
}
