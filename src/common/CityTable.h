#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The prefecture-level cities of city.xml (GB2312; root 全国地级市, one Area per city with 城市, 区号,
// 省份 and 邮编), looked up by city name and by telephone area code.
class CityTable
{
public:
    struct City {
        QString name; // without the suffix 市
        QString areaCode;
        QString province;
        QString postcode;
    };

    CityTable() = default;

    static std::optional<CityTable> load(const QString &path);
    static std::optional<CityTable> fromXml(const QByteArray &bytes);
    // city.xml of the program home, else the shipped one; read once per path. Empty when unreadable.
    static const CityTable &shipped();

    // By the name as typed: every 市 is removed first ("苏州市" finds 苏州).
    std::optional<City> byName(const QString &name) const;
    // The first city with that area code, in file order.
    std::optional<City> byAreaCode(const QString &code) const;
    bool isAreaCode(QStringView code) const { return m_byCode.contains(code.toString()); }
    const QList<City> &cities() const { return m_cities; }

private:
    QList<City> m_cities;
    QHash<QString, qsizetype> m_byName;
    QHash<QString, qsizetype> m_byCode;
};
