#include "CallerNumber.h"

#include "telephony/Ucs2Text.h"

#include <QRegularExpression>

namespace CallerNumber {

QString decode(const QString &reported)
{
    const QString text = reported.trimmed();
    if (text.size() < 4 || text.size() % 4 != 0 || !Ucs2Text::isUcs2Hex(text))
        return text;
    bool ok = false;
    const QString decoded = Ucs2Text::ucs2HexToText(text, &ok);
    // A digit-only number such as "00100086" also looks like UCS2; keep it unless it decodes to a number.
    static const QRegularExpression dialable(QStringLiteral("^\\+?[0-9*#]+$"));
    if (!ok || !dialable.match(decoded).hasMatch())
        return text;
    return decoded;
}

PhoneNumber::Parts classify(const QString &reported, const CityTable &cities)
{
    return PhoneNumber::split(decode(reported), cities);
}

} // namespace CallerNumber
