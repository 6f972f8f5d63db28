#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// The GSM 7-bit default alphabet with its extension table, and the packing of septets into octets as SMS
// user data carries them. Pure functions; every read is bounded by the input.
namespace Gsm7Alphabet {

// The escape code that announces a character of the extension table.
constexpr char Escape = 0x1B;

// Septet codes of the text, one per character and two (escape, code) for an extension character such as
// "€", "[", "{" or "^". Nothing when a character has no code (Chinese, "`", most control characters).
std::optional<QByteArray> toSeptets(QStringView text);

// The text of septet codes (values above 127 are masked). An escape followed by a code that the extension
// table does not hold gives the default alphabet's character for that code; an escape at the end is dropped.
QString fromSeptets(QByteArrayView septets);

bool canEncode(QStringView text);

// Septets the text takes (extension characters count two), or -1 when it cannot be encoded. A 7-bit
// message holds at most 160 septets, a part with a concatenation header 153.
qsizetype septetCount(QStringView text);

// Packs septets least significant bit first after fillBits (0..6) zero bits, the fill that puts the text on
// a septet boundary behind a user-data header.
QByteArray pack(QByteArrayView septets, int fillBits = 0);

// Unpacks count septets that follow fillBits (0..6) bits of the octets; nothing when the octets are too few.
std::optional<QByteArray> unpack(QByteArrayView octets, qsizetype count, int fillBits = 0);

} // namespace Gsm7Alphabet
