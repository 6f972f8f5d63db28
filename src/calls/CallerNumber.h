#pragma once

#include "common/PhoneNumber.h"

#include <QString>

// A calling number as a device reports it, made ready for the lookup and the call log.
namespace CallerNumber {

// Call kinds as the call log stores them.
inline QString mobileCall()
{
    return QStringLiteral("手机来电");
}
inline QString landlineCall()
{
    return QStringLiteral("座机来电");
}

// Phones set to the UCS2 character set report "+8613..." as "002B00380036...". Only a text of four or more
// characters whose length is a multiple of four and that decodes to a dialable number is taken as UCS2, so a
// plain number of 8 or 12 digits stays as it is.
QString decode(const QString &reported);

// The decoded number taken apart: kind, search key, area code, local and mobile number. "+86", "86" and
// "0086" before a mobile number are dropped, so such callers count as mobile callers.
PhoneNumber::Parts classify(const QString &reported, const CityTable &cities = CityTable::shipped());

} // namespace CallerNumber
