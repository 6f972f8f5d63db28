/*
 * Converts text to and from UCS2 hex, four hex digits per UTF-16 code unit, and tests whether
 * phone-reported text has that form or holds non-ASCII characters.
 */
#include "telephony/Ucs2Text.h"

namespace Ucs2Text {
namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

// Each code unit is written separately, so a character outside the BMP becomes two groups.
// Example: 'A' (0x41) gives digits at shifts 12, 8, 4 and 0 of 0, 0, 4, 1, so "0041".
QString ucs2Hex(QStringView text)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 4);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            out.append(QChar(Digits[(u >> shift) & 0xF]));
    }
    return out;
}

// Builds each unit from four digits, most significant first. "004A" gives 0x004A, "J". One bad
// digit anywhere discards the whole result.
QString ucs2HexToText(QStringView hex, bool *ok)
{
    if (ok)
        *ok = false;
    if (hex.size() % 4 != 0)
        return {};
    QString out;
    out.reserve(hex.size() / 4);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        char16_t unit = 0;
        for (qsizetype k = i; k < i + 4; ++k) {
            const int v = hexValue(hex[k]);
            if (v < 0)
                return {};
            unit = char16_t((unit << 4) | v);
        }
        out.append(QChar(unit));
    }
    if (ok)
        *ok = true;
    return out;
}

bool isUcs2Hex(QStringView text)
{
    // A bare short number such as "110" is not UCS2: it must never be decoded as if it were.
    if (text.size() % 4 != 0)
        return false;
    // Each group must begin "00". "00410042" passes, but "4E2D" fails, so non-Latin UCS2 reads as
    // not UCS2.
    for (qsizetype i = 0; i < text.size(); i += 4) {
        if (text[i] != u'0' || text[i + 1] != u'0' || hexValue(text[i + 2]) < 0 || hexValue(text[i + 3]) < 0)
            return false;
    }
    return true;
}

bool hasWideChars(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return true;
    }
    return false;
}

} // namespace Ucs2Text
