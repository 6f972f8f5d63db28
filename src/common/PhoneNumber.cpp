/*
 * Reduces a written telephone number to a canonical digit string and classifies it. normalise
 * keeps only digits and folds the +86, 0086 and 86 prefixes, and kind sorts the result into
 * mobile, long-distance or other. split and carrier both start from normalise, so their lookups
 * see the same form.
 */
#include "common/PhoneNumber.h"

namespace PhoneNumber {
namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isMobile(QStringView s)
{
    // The second digit must be 3 or higher; a non-digit there is caught by the loop below.
    if (s.size() != 11 || s.at(0) != QLatin1Char('1') || s.at(1) < QLatin1Char('3'))
        return false;
    for (QChar c : s)
        if (!isDigit(c))
            return false;
    return true;
}

// After a country code: mobile and service numbers (1...) stay, a fixed one gets its trunk 0 back.
// Beijing's code 10 also starts with 1: 10 and an 8-digit local number.
QString national(const QString &rest)
{
    if (rest.isEmpty() || rest.startsWith(QLatin1Char('0')))
        return rest;
    // For example, +86 10 1234 5678 leaves rest 1012345678, which gets its 0 back as 01012345678,
    // while an 11-digit 138... number stays a mobile number.
    const bool beijing = rest.size() == 10 && rest.startsWith(QLatin1String("10"));
    if (rest.startsWith(QLatin1Char('1')) && !beijing)
        return rest;
    return QLatin1Char('0') + rest;
}

} // namespace

QString normalise(const QString &raw)
{
    QString digits;
    digits.reserve(raw.size());
    bool plus = false;
    // A plus sign counts only before the first digit; every other character, including a later
    // plus, is dropped.
    for (QChar c : raw) {
        char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19) // full-width digits
            u = static_cast<char16_t>(u - 0xFF10 + '0');
        if (u >= '0' && u <= '9')
            digits.append(QChar(u));
        else if ((u == '+' || u == 0xFF0B) && digits.isEmpty())
            plus = true;
    }
    if (digits.isEmpty())
        return digits; // a lone "+" is no number, not the international prefix 00
    if (plus) {
        if (digits.startsWith(QLatin1String("86")))
            return national(digits.mid(2));
        return QStringLiteral("00") + digits;
    }
    if (digits.startsWith(QLatin1String("0086")))
        return national(digits.mid(4));
    // For example, 8613812345678 becomes 13812345678, while a 13-digit number starting 86 that is
    // not a mobile number stays as it is.
    if (digits.size() == 13 && digits.startsWith(QLatin1String("86")) && isMobile(QStringView(digits).mid(2)))
        return digits.mid(2);
    if (digits.size() == 12 && digits.startsWith(QLatin1Char('0')) && isMobile(QStringView(digits).mid(1)))
        return digits.mid(1);
    return digits;
}

Kind kind(QStringView n)
{
    if (isMobile(n))
        return Kind::Mobile;
    // Any all-digit string that starts with 0 and is 11 or 12 digits long counts as long distance.
    if ((n.size() == 11 || n.size() == 12) && n.at(0) == QLatin1Char('0')) {
        for (QChar c : n)
            if (!isDigit(c))
                return Kind::Other;
        return Kind::LongDistance;
    }
    return Kind::Other;
}

const char *kindName(Kind k)
{
    switch (k) {
    case Kind::Mobile:
        return "mobile";
    case Kind::LongDistance:
        return "fixed";
    case Kind::Other:
        break;
    }
    return "other";
}

Parts split(const QString &raw, const CityTable &cities)
{
    Parts p;
    p.number = normalise(raw);
    p.kind = kind(p.number);
    switch (p.kind) {
    case Kind::Mobile:
        p.searchKey = p.mobileNumber = p.number;
        break;
    case Kind::LongDistance:
        // Area codes are prefix-free (010, 02x, then 03xx ... 09xx), so the order of the two tries is moot.
        for (int length : {3, 4}) {
            const QStringView code = QStringView(p.number).left(length);
            if (cities.isAreaCode(code)) {
                p.areaCode = code.toString();
                p.searchKey = p.number.mid(length);
                break;
            }
        }
        // Without a known area code, the whole number is the search key and areaCode stays empty.
        if (p.areaCode.isEmpty())
            p.searchKey = p.number;
        p.localNumber = p.searchKey;
        break;
    case Kind::Other:
        p.searchKey = p.localNumber = p.number;
        break;
    }
    return p;
}

QString carrier(const QString &raw, const CarrierTable &table)
{
    return table.carrier(normalise(raw));
}

} // namespace PhoneNumber
