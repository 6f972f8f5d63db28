#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

// Which carrier a number belongs to, by the longest of its 3- or 4-digit prefixes listed in the carrier
// table ("prefix=carrier" lines, # comments). The answer is one of the stored MobileType texts.
class CarrierTable
{
public:
    CarrierTable(); // knows no prefix: every number is 未知

    static CarrierTable fromText(const QString &text);
    static std::optional<CarrierTable> load(const QString &path);
    // carriers.txt of the program home, else the shipped table; read once per path.
    static const CarrierTable &shipped();
    static QString unknown(); // 未知

    // The digits of a normalised number (see PhoneNumber::normalise).
    QString carrier(QStringView digits) const;
    int prefixCount() const { return m_count; }

private:
    int index(const QString &name);

    QStringList m_names; // 0 is 未知
    std::array<quint8, 1000> m_three{};
    std::array<quint8, 10000> m_four{};
    int m_count = 0;
};
