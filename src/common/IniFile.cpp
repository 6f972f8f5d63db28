/*
 * Holds a Windows-style ini file in memory as ordered sections of ordered key/value pairs, read
 * once in the constructor and written back whole after every change. Loading accepts GBK or UTF-8;
 * writing always emits GBK with CRLF line ends through QSaveFile. Section and key names match
 * case-insensitively, and among duplicates the first one wins.
 */
#include "common/IniFile.h"

#include "common/GbkText.h"

#include <QFile>
#include <QSaveFile>

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    load();
}

void IniFile::load()
{
    m_sections.clear();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString text = GbkText::decodeAuto(f.readAll());
    Section *current = nullptr;
    // Splitting on \n alone also handles CRLF files because trimmed() then drops the \r.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        // Comment lines are not kept, so save() writes the file without them.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A repeated section header continues the earlier section of the same name instead of
            // adding a second one.
            current = findSection(name);
            if (!current) {
                m_sections.append(Section{name, {}});
                // The pointer into m_sections is invalidated only by a later append, and that
                // happens only here, where current is reset.
                current = &m_sections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines before the first section and lines with no key before '=' are ignored.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool replaced = false;
        for (auto &entry : current->entries) {
            if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
                replaced = true; // Windows takes the first; keep it
                break;
            }
        }
        if (!replaced)
            current->entries.append({key, value});
    }
}

bool IniFile::save() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const auto &entry : s.entries)
            text += entry.first + QLatin1Char('=') + entry.second + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Characters outside GBK are written as the converter's substitute.
    f.write(GbkText::toGbk(text));
    return f.commit();
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    for (Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    // Reuses the non-const lookup, which does not modify the object.
    return const_cast<IniFile *>(this)->findSection(name);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const Section *s = findSection(section))
        for (const auto &entry : s->entries)
            if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
                return entry.second;
    return defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = readString(section, key);
    bool ok = false;
    // Empty, missing or non-numeric text gives defaultValue.
    const int value = text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString text = readString(section, key).trimmed().toLower();
    // -1 is also accepted as true; any spelling other than these gives defaultValue.
    if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("-1"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("false"))
        return false;
    return defaultValue;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    QString clean = value;
    // Line breaks become spaces because each entry must stay on one line; otherwise the rest of
    // the value would load as a separate line.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    bool found = false;
    for (auto &entry : s->entries) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
            entry.second = clean;
            found = true;
            break;
        }
    }
    if (!found)
        s->entries.append({key, clean});
    // Every write saves the whole file at once, and the return value is save()'s.
    return save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::eraseSection(const QString &section)
{
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.removeAt(i);
            return save();
        }
    }
    // An absent section counts as success, and nothing is written.
    return true;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const auto &entry : s->entries)
            names << entry.first;
    return names;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section))
        for (const auto &entry : s->entries)
            if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}
