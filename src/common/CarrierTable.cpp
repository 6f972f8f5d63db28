/*
 * Maps phone-number prefixes to carrier names. fromText reads prefix=name lines into two arrays,
 * one for 3-digit and one for 4-digit prefixes. Each slot holds 1 + the index of a deduplicated
 * name in m_names, with 0 meaning no entry. carrier tries the 4-digit prefix before the 3-digit
 * one and falls back to m_names[0], 未知. shipped loads the home's or the built-in carriers.txt once
 * per path and keeps it in a static cache guarded by a mutex.
 */
#include "common/CarrierTable.h"

#include "common/AppHome.h"
#include "common/GbkText.h"
#include "common/ShippedResources.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <memory>

namespace {

// The number a run of up to four ASCII digits spells (the longest prefix the table knows), or -1. Longer
// runs are refused before they are summed: a line of the table may hold any number of digits.
int digitsValue(QStringView s)
{
    // Allowing at most four digits keeps the value below 10000, the size of m_four; three-digit
    // prefixes stay below 1000.
    if (s.isEmpty() || s.size() > 4)
        return -1;
    int v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

} // namespace

CarrierTable::CarrierTable()
    : m_names{unknown()}
{
}

QString CarrierTable::unknown()
{
    return QStringLiteral("未知");
}

int CarrierTable::index(const QString &name)
{
    qsizetype i = m_names.indexOf(name);
    if (i < 0) {
        m_names.append(name);
        i = m_names.size() - 1;
    }
    return static_cast<int>(i);
}

CarrierTable CarrierTable::fromText(const QString &text)
{
    CarrierTable table;
    // Stored as index + 1 so that 0 means "no entry" and a listed 未知 still overrides a shorter prefix.
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString prefix = line.left(eq).trimmed();
        const QString name = line.mid(eq + 1).trimmed();
        const int value = digitsValue(prefix);
        // The cap of 250 names keeps index + 1 within a quint8 slot. Once the cap is reached,
        // every further line is skipped.
        if (name.isEmpty() || value < 0 || table.m_names.size() >= 250)
            continue;
        const auto slot = static_cast<quint8>(table.index(name) + 1);
        // A later line for the same prefix overwrites the earlier one and is counted again.
        // Prefixes of other lengths are skipped and not counted.
        if (prefix.size() == 3)
            table.m_three[value] = slot;
        else if (prefix.size() == 4)
            table.m_four[value] = slot;
        else
            continue;
        ++table.m_count;
    }
    return table;
}

std::optional<CarrierTable> CarrierTable::load(const QString &path)
{
    ShippedResources::ensureRegistered();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromText(GbkText::decodeAuto(f.readAll()));
}

const CarrierTable &CarrierTable::shipped()
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const CarrierTable>> tables;
    ShippedResources::ensureRegistered();
    const QString path = AppHome::shippedFile(QStringLiteral("carriers.txt"));
    QMutexLocker lock(&mutex);
    auto it = tables.find(path);
    if (it == tables.end()) {
        auto table = load(path);
        // A missing or unreadable file caches an empty table. Every number then reads as 未知, and
        // the file is not read again for that path.
        it = tables.insert(path, std::make_shared<const CarrierTable>(table ? std::move(*table) : CarrierTable()));
    }
    // Entries are never removed, so the returned reference stays valid for the rest of the
    // process.
    return **it;
}

QString CarrierTable::carrier(QStringView digits) const
{
    if (digits.size() >= 4) {
        // For "13912345678" this looks up m_four[1390] first, then m_three[139].
        const int v = digitsValue(digits.left(4));
        if (v >= 0 && m_four[v])
            return m_names.at(m_four[v] - 1);
    }
    if (digits.size() >= 3) {
        const int v = digitsValue(digits.left(3));
        if (v >= 0 && m_three[v])
            return m_names.at(m_three[v] - 1);
    }
    return m_names.first();
}
