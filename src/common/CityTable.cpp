/*
 * Parses a city list XML into a flat list of cities plus two hashes from name and from area code
 * to list positions, and keeps one parsed table per resolved path for the life of the program. The
 * bytes are decoded to text first, then fromXml walks the root, its Area elements and their
 * fields; load reads a file and shipped caches load's result behind a mutex. Every stored name has
 * been through stripShi, so lookups must pass through it too.
 */
#include "common/CityTable.h"

#include "common/AppHome.h"
#include "common/GbkText.h"
#include "common/ShippedResources.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <memory>

namespace {

// Removes every 市, not only a trailing one, then trims; parsing and byName both use it so stored
// and looked-up names match.
QString stripShi(QString name)
{
    name.remove(QStringLiteral("市"));
    return name.trimmed();
}

QString decodeXml(const QByteArray &bytes)
{
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Only the first 200 bytes are read as Latin-1 to find the encoding declaration; a declared
    // charset starting with gb forces GBK, anything else goes to UTF-8 detection.
    const auto m = decl.match(QString::fromLatin1(bytes.left(200)));
    if (m.hasMatch() && m.captured(1).startsWith(QLatin1String("gb"), Qt::CaseInsensitive))
        return GbkText::fromGbk(bytes);
    return GbkText::decodeAuto(bytes);
}

} // namespace

std::optional<CityTable> CityTable::fromXml(const QByteArray &bytes)
{
    QXmlStreamReader xml(decodeXml(bytes));
    if (!xml.readNextStartElement() || xml.name() != QStringLiteral("全国地级市"))
        return std::nullopt;
    CityTable table;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("Area")) {
            xml.skipCurrentElement();
            continue;
        }
        City city;
        while (xml.readNextStartElement()) {
            const QString key = xml.name().toString();
            const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            if (key == QStringLiteral("城市"))
                city.name = stripShi(value);
            else if (key == QStringLiteral("区号"))
                city.areaCode = value;
            else if (key == QStringLiteral("省份"))
                city.province = value;
            else if (key == QStringLiteral("邮编"))
                city.postcode = value;
        }
        if (city.name.isEmpty())
            continue;
        const qsizetype i = table.m_cities.size();
        table.m_cities.append(city);
        // Duplicates stay in m_cities, but each index keeps the first city's position, so lookups
        // answer in file order.
        if (!table.m_byName.contains(city.name))
            table.m_byName.insert(city.name, i);
        if (!city.areaCode.isEmpty() && !table.m_byCode.contains(city.areaCode))
            table.m_byCode.insert(city.areaCode, i);
    }
    // A parse error anywhere discards the cities read so far.
    if (xml.hasError())
        return std::nullopt;
    return table;
}

std::optional<CityTable> CityTable::load(const QString &path)
{
    ShippedResources::ensureRegistered();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromXml(f.readAll());
}

const CityTable &CityTable::shipped()
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const CityTable>> tables;
    ShippedResources::ensureRegistered();
    const QString path = AppHome::shippedFile(QStringLiteral("city.xml"));
    QMutexLocker lock(&mutex);
    auto it = tables.find(path);
    if (it == tables.end()) {
        auto table = load(path);
        // A failed load stores an empty table, so that path is not read again; the shared_ptr
        // keeps the table's address fixed when the hash grows, which keeps the returned reference
        // valid.
        it = tables.insert(path, std::make_shared<const CityTable>(table ? std::move(*table) : CityTable()));
    }
    return **it;
}

std::optional<CityTable::City> CityTable::byName(const QString &name) const
{
    const auto it = m_byName.constFind(stripShi(name));
    if (it == m_byName.constEnd())
        return std::nullopt;
    return m_cities.at(*it);
}

std::optional<CityTable::City> CityTable::byAreaCode(const QString &code) const
{
    const auto it = m_byCode.constFind(code.trimmed());
    if (it == m_byCode.constEnd())
        return std::nullopt;
    return m_cities.at(*it);
}
