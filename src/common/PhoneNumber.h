#pragma once

#include "common/CarrierTable.h"
#include "common/CityTable.h"

#include <QString>

// Telephone numbers as callers, phones and users write them.
namespace PhoneNumber {

enum class Kind {
    Mobile,       // 11 digits, 1[3-9]...
    LongDistance, // 0 + area code + local number, 11 or 12 digits
    Other,        // local fixed numbers, service numbers, anything else
};

// Digits only: full-width digits become ASCII; spaces, dashes, dots and brackets go; a country code
// +86, 0086 (or a bare 86 before a mobile number) goes, and a fixed number written after +86 gets its
// trunk 0 back; a mobile number written with a leading 0 loses it. Other international numbers keep 00.
QString normalise(const QString &raw);

Kind kind(QStringView normalised);
const char *kindName(Kind kind); // "mobile", "fixed", "other"

// A number taken apart for the customer search and the call log.
struct Parts {
    Kind kind = Kind::Other;
    QString number;       // normalised
    QString searchKey;    // mobile number, local number after a known area code, else the number
    QString areaCode;     // a known 3- or 4-digit code of a long-distance number
    QString localNumber;  // long-distance and other numbers
    QString mobileNumber; // mobile numbers
};

Parts split(const QString &raw, const CityTable &cities = CityTable::shipped());

// The stored MobileType of a number: 移动, 联通, 电信, 小灵通 or 未知.
QString carrier(const QString &raw, const CarrierTable &table = CarrierTable::shipped());

} // namespace PhoneNumber
