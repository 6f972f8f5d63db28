#include "common/AmountInCapitals.h"

#include "common/Money.h"

namespace AmountInCapitals {

std::optional<QString> fromFen(qint64 fen)
{
    if (fen > MaxFen || fen < -MaxFen)
        return std::nullopt;
    static const QChar digits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
    // Units of the integer digits from the ones upwards; the group units 圆, 万 and 亿 sit at 0, 4 and 8.
    static const QChar units[] = {u'圆', u'拾', u'佰', u'仟', u'万', u'拾', u'佰',
                                  u'仟', u'亿', u'拾', u'佰', u'仟', u'万'};
    const bool negative = fen < 0;
    const qint64 a = negative ? -fen : fen;
    const int jiao = static_cast<int>(a / 10 % 10);
    const int fenDigit = static_cast<int>(a % 10);
    const qint64 yuan = a / 100;

    // Built from the last position to the first; `written` tells whether a non-zero digit was written since
    // the last 零, so that a run of zeros reads as one 零 and trailing zeros read as nothing.
    QString text;
    bool written = false;
    auto digit = [&](int d, QChar unit) {
        if (d != 0) {
            text.prepend(unit);
            text.prepend(digits[d]);
            written = true;
        } else if (written) {
            text.prepend(u'零');
            written = false;
        }
    };
    digit(fenDigit, u'分');
    digit(jiao, u'角');
    qint64 rest = yuan;
    for (int pos = 0; pos < 13; ++pos) {
        const int d = static_cast<int>(rest % 10);
        if (pos == 4 || pos == 8) {
            // A group of four zeros says nothing, not even its 万; 亿 stays when a 万亿 digit follows.
            const bool groupUsed = pos == 4 ? (yuan / 10000) % 10000 != 0 : yuan / 100000000 != 0;
            if (d == 0) {
                if (written) {
                    text.prepend(u'零');
                    written = false;
                }
                if (groupUsed)
                    text.prepend(units[pos]);
            } else {
                digit(d, units[pos]);
            }
        } else if (pos == 0) {
            if (d == 0 && written) {
                text.prepend(u'零');
                written = false;
            }
            if (d == 0)
                text.prepend(u'圆');
            else
                digit(d, units[pos]);
        } else {
            digit(d, units[pos]);
        }
        rest /= 10;
        if (rest == 0)
            break;
    }
    if (negative)
        text.prepend(u'负');
    if (fenDigit == 0)
        text.append(u'整');
    return text;
}

std::optional<QString> fromYuan(double yuan)
{
    return fromFen(Money::toFen(yuan));
}

std::optional<QString> hzMoney(const QString &total)
{
    const auto fen = Money::parse(total);
    if (!fen)
        return std::nullopt;
    const auto capitals = fromFen(*fen);
    if (!capitals)
        return std::nullopt;
    return QStringLiteral("（人民币大写）：") + *capitals;
}

} // namespace AmountInCapitals
