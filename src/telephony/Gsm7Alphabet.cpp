/*
 * Converts text to and from GSM 7-bit septet codes through two tables: a 128-entry default
 * alphabet indexed by code and a ten-entry extension table reached through the escape code.
 * encodeMap merges both into one character-to-code lookup that toSeptets and septetCount share,
 * while fromSeptets reads the tables directly. pack and unpack move septets in and out of octets,
 * seven bits each, least significant bit first, after an optional fill.
 */
#include "telephony/Gsm7Alphabet.h"

#include <QHash>
#include <array>

namespace Gsm7Alphabet {
namespace {

// 3GPP TS 23.038 default alphabet. Code 0x1B is the escape; the blank in its place is what a doubled escape reads as.
// clang-format off
constexpr std::array<char16_t, 128> BasicTable = {
    u'@', u'£', u'$', u'¥', u'è', u'é', u'ù', u'ì', u'ò', u'Ç', u'\n', u'Ø', u'ø', u'\r', u'Å', u'å',
    u'Δ', u'_', u'Φ', u'Γ', u'Λ', u'Ω', u'Π', u'Ψ', u'Σ', u'Θ', u'Ξ',  u' ', u'Æ', u'æ',  u'ß', u'É',
    u' ', u'!', u'"', u'#', u'¤', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-',  u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':',  u';', u'<', u'=',  u'>', u'?',
    u'¡', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J',  u'K', u'L', u'M',  u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z',  u'Ä', u'Ö', u'Ñ',  u'Ü', u'§',
    u'¿', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j',  u'k', u'l', u'm',  u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z',  u'ä', u'ö', u'ñ',  u'ü', u'à',
};
// clang-format on

struct ExtensionEntry {
    quint8 code;
    char16_t ch;
};

// These are the codes that follow an escape. None of these characters appears in the default
// table, so each has exactly one code in the lookup.
constexpr std::array<ExtensionEntry, 10> ExtensionTable = {{
    {0x0A, u'\f'},
    {0x14, u'^'},
    {0x28, u'{'},
    {0x29, u'}'},
    {0x2F, u'\\'},
    {0x3C, u'['},
    {0x3D, u'~'},
    {0x3E, u']'},
    {0x40, u'|'},
    {0x65, u'€'},
}};

// Character -> code; extension characters carry 0x100 above their code.
const QHash<char16_t, quint16> &encodeMap()
{
    static const QHash<char16_t, quint16> map = [] {
        QHash<char16_t, quint16> m;
        for (int code = 0; code < 128; ++code) {
            // The escape code is not a character of its own, so it never becomes a target and a
            // space encodes as 0x20.
            if (code != Escape)
                m.insert(BasicTable[code], quint16(code));
        }
        for (const ExtensionEntry &e : ExtensionTable)
            m.insert(e.ch, quint16(0x100 | e.code));
        return m;
    }();
    return map;
}

// Searches the ten entries in order; 0 means the code is not in the table, since no extension
// character is 0.
char16_t extensionChar(quint8 code)
{
    for (const ExtensionEntry &e : ExtensionTable) {
        if (e.code == code)
            return e.ch;
    }
    return 0;
}

} // namespace

std::optional<QByteArray> toSeptets(QStringView text)
{
    const auto &map = encodeMap();
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const auto it = map.constFind(c.unicode());
        if (it == map.constEnd())
            return std::nullopt;
        // Bit 0x100 marks an extension character: "€" is stored as 0x165 and comes out as 0x1B,
        // 0x65.
        if (*it & 0x100)
            out.append(Escape);
        out.append(char(*it & 0x7F));
    }
    return out;
}

QString fromSeptets(QByteArrayView septets)
{
    QString out;
    out.reserve(septets.size());
    for (qsizetype i = 0; i < septets.size(); ++i) {
        const quint8 code = quint8(septets[i]) & 0x7F;
        if (code != Escape) {
            out.append(QChar(BasicTable[code]));
            continue;
        }
        if (++i >= septets.size())
            break;
        const quint8 next = quint8(septets[i]) & 0x7F;
        if (const char16_t ext = extensionChar(next))
            out.append(QChar(ext));
        else
            out.append(QChar(BasicTable[next])); // the fallback the alphabet prescribes for unknown codes
    }
    return out;
}

bool canEncode(QStringView text)
{
    return septetCount(text) >= 0;
}

qsizetype septetCount(QStringView text)
{
    const auto &map = encodeMap();
    qsizetype n = 0;
    for (QChar c : text) {
        const auto it = map.constFind(c.unicode());
        if (it == map.constEnd())
            return -1;
        n += (*it & 0x100) ? 2 : 1;
    }
    return n;
}

QByteArray pack(QByteArrayView septets, int fillBits)
{
    // Fill out of range is clamped, not refused: 9 becomes 6 and -1 becomes 0.
    fillBits = qBound(0, fillBits, 6);
    const qsizetype bits = fillBits + 7 * septets.size();
    // Rounded up to whole octets: 160 septets with no fill take 1120 bits, which is 140 octets.
    QByteArray out((bits + 7) / 8, '\0');
    for (qsizetype i = 0; i < septets.size(); ++i) {
        const unsigned value = quint8(septets[i]) & 0x7F;
        const qsizetype pos = fillBits + 7 * i;
        const int shift = int(pos % 8);
        // A septet that starts at bit shift of its octet has 8 - shift bits there, and from shift
        // 2 on the rest spills into the next octet. "hi" (0x68, 0x69) packs to 0xE8, 0x34: the
        // second septet puts its low bit at bit 7 of the first octet and 0x34 in the second.
        out[pos / 8] = char(quint8(out[pos / 8]) | quint8(value << shift));
        if (shift > 1)
            out[pos / 8 + 1] = char(quint8(out[pos / 8 + 1]) | quint8(value >> (8 - shift)));
    }
    return out;
}

std::optional<QByteArray> unpack(QByteArrayView octets, qsizetype count, int fillBits)
{
    if (count < 0 || fillBits < 0 || fillBits > 6)
        return std::nullopt;
    // The septets must fit in the bits after the fill: two octets with no fill hold (16 - 0) / 7 =
    // 2 septets, so a count of 3 gives nothing. This check also keeps the next-octet read inside
    // the octets.
    if (count > (octets.size() * 8 - fillBits) / 7)
        return std::nullopt;
    QByteArray out(count, '\0');
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype pos = fillBits + 7 * i;
        const int shift = int(pos % 8);
        unsigned value = quint8(octets[pos / 8]) >> shift;
        if (shift > 1)
            value |= unsigned(quint8(octets[pos / 8 + 1])) << (8 - shift);
        out[i] = char(value & 0x7F);
    }
    return out;
}

} // namespace Gsm7Alphabet
