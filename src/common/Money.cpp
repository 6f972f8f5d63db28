#include "common/Money.h"

#include <QLocale>
#include <cmath>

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

} // namespace

qint64 toFen(double yuan)
{
    if (!std::isfinite(yuan))
        return 0;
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
