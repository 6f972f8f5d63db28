#include "common/Money.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace Money {
namespace {

// Rounds a plain decimal string ("-12.3456") to fen, half away from zero.
std::optional<qint64> decimalToFen(const QString &text)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s = s.mid(1);
    }
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? s : s.left(dot);
    const QString fracPart = dot < 0 ? QString() : s.mid(dot + 1);
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    for (QChar c : intPart + fracPart)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    if (intPart.size() > 16)
        return std::nullopt;
    qint64 fen = intPart.isEmpty() ? 0 : intPart.toLongLong() * 100;
    const QString frac = (fracPart + QStringLiteral("000")).left(3);
    fen += frac.left(2).toInt();
    if (frac.at(2) >= QLatin1Char('5'))
        fen += 1;
    return negative ? -fen : fen;
}

// A double as the decimal it was written as (its shortest round-trip text): mantissa and decimal places.
struct Decimal {
    __int128 mantissa = 0;
    int scale = 0;
};

// 17 significant digits per factor; three such factors stay inside 128 bits.
constexpr __int128 kMaxMantissa = __int128(100000000000000000LL);

std::optional<Decimal> decimalOf(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    QString text = QString::number(d, 'f', QLocale::FloatingPointShortest);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    Decimal out;
    if (dot >= 0) {
        out.scale = int(text.size() - dot - 1);
        text.remove(dot, 1);
    }
    // Leading zeros of "0.000123" carry no digits.
    while (text.size() > 1 && text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    if (text.size() > 17)
        return std::nullopt;
    for (QChar c : std::as_const(text)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        out.mantissa = out.mantissa * 10 + (c.unicode() - '0');
    }
    if (out.mantissa >= kMaxMantissa)
        return std::nullopt;
    if (negative)
        out.mantissa = -out.mantissa;
    return out;
}

} // namespace

qint64 productFen(double a, double b, double c)
{
    const auto x = decimalOf(a);
    const auto y = decimalOf(b);
    const auto z = decimalOf(c);
    if (x && y && z && x->scale + y->scale + z->scale <= 36) {
        const __int128 product = x->mantissa * y->mantissa * z->mantissa;
        const int scale = x->scale + y->scale + z->scale;
        const bool negative = product < 0;
        const __int128 magnitude = negative ? -product : product;
        __int128 fen = 0;
        if (scale >= 2) {
            __int128 divisor = 1;
            for (int i = 2; i < scale; ++i)
                divisor *= 10;
            fen = (magnitude + divisor / 2) / divisor;
        } else {
            fen = magnitude * (scale == 1 ? 10 : 100);
        }
        if (fen <= __int128(std::numeric_limits<qint64>::max()))
            return negative ? -qint64(fen) : qint64(fen);
    }
    return toFen(a * b * c);
}

qint64 toFen(double yuan)
{
    if (!std::isfinite(yuan))
        return 0;
    // Most stored amounts are whole fen already: a value within a millionth of a fen of a whole fen is that fen
    // whatever its decimal text, as a rounding boundary lies half a fen away. This skips the text for them.
    const double scaled = yuan * 100;
    if (std::fabs(scaled) < 1e12) {
        const double whole = std::round(scaled);
        if (std::fabs(scaled - whole) < 1e-6)
            return static_cast<qint64>(whole);
    }
    // The shortest text that reads back as the same double is the decimal value the user meant.
    const QString text = QString::number(yuan, 'f', QLocale::FloatingPointShortest);
    if (auto fen = decimalToFen(text))
        return *fen;
    return static_cast<qint64>(yuan >= 0 ? std::floor(yuan * 100 + 0.5) : std::ceil(yuan * 100 - 0.5));
}

double fromFen(qint64 fen)
{
    return static_cast<double>(fen) / 100.0;
}

double round(double yuan)
{
    return fromFen(toFen(yuan));
}

QString format(qint64 fen)
{
    const qint64 a = fen < 0 ? -fen : fen;
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> parse(const QString &text)
{
    QString s;
    for (QChar c : text.trimmed()) {
        const ushort u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19) // full-width digits
            s += QChar(u - 0xFF10 + '0');
        else if (u == 0xFF0E)
            s += QLatin1Char('.');
        else if (u == 0xFF0D)
            s += QLatin1Char('-');
        else if (c != QLatin1Char(','))
            s += c;
    }
    if (s.isEmpty())
        return std::nullopt;
    return decimalToFen(s);
}

} // namespace Money
