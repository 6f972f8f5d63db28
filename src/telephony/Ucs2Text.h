#pragma once

#include <QString>
#include <QStringView>

// Text in the phone's UCS2 character set: every UTF-16 code unit as four hex digits (big-endian), the form
// phones use for SMS user data, phonebook names and caller numbers once AT+CSCS="UCS2" is set.
namespace Ucs2Text {

// "AB" -> "00410042": four upper-case hex digits per code unit.
QString ucs2Hex(QStringView text);

// The inverse, hex digits of either case. A length that is not a multiple of four or a character that is
// not a hex digit sets *ok to false and gives an empty text; callers then keep the raw text.
QString ucs2HexToText(QStringView hex, bool *ok = nullptr);

// Whether a number or name the phone reported looks like UCS2 hex: a multiple of four hex digits in groups
// that begin with "00" (the Latin range numbers and most names fall in). An empty text says yes.
bool isUcs2Hex(QStringView text);

// Any character outside ASCII: such a text goes as UCS2 and splits into parts of 70/67 characters.
bool hasWideChars(QStringView text);

} // namespace Ucs2Text
