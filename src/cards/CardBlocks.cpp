/*
 * Converts between the card's 32-digit block texts and money, uses, dates and times, one free
 * function per field, with no shared state. Encoders build whole value, info and stamp blocks, and
 * decoders read fields back, giving nothing or an invalid date when digits do not parse. The stamp
 * ties a write to its value block, so a reader can tell which of two differing copies was
 * committed.
 */
#include "CardBlocks.h"

namespace CardBlocks {

namespace {
const QString Zeros20 = QString(20, QLatin1Char('0'));

// Six digits YYMMDD become a date in the 2000s; a wrong length or non-numeric text gives an
// invalid date.
QDate yymmdd(const QString &digits)
{
    if (digits.size() != 6)
        return {};
    bool ok = false;
    digits.toInt(&ok, 10);
    if (!ok)
        return {};
    return QDate::fromString(QStringLiteral("20") + digits, QStringLiteral("yyyyMMdd"));
}
} // namespace

// Units are hex and hundredths decimal: 12345 fen with 3 uses gives "0000007B", "45", "00000003"
// and 14 zeros, 32 digits in all.
std::optional<QString> encodeValue(qint64 fen, qint64 count)
{
    if (fen < 0 || count < 0 || fen / 100 > MaxUnits || count > MaxUnits)
        return std::nullopt;
    return QStringLiteral("%1%2%3")
               .arg(fen / 100, 8, 16, QLatin1Char('0'))
               .arg(fen % 100, 2, 10, QLatin1Char('0'))
               .arg(count, 8, 16, QLatin1Char('0'))
               .toUpper() +
           QString(14, QLatin1Char('0'));
}

std::optional<qint64> moneyFen(const QString &block)
{
    bool ok = false;
    const qint64 units = block.left(8).toLongLong(&ok, 16);
    // A block shorter than ten digits gives nothing, even when its first eight digits parse.
    if (!ok || block.size() < 10)
        return std::nullopt;
    const QString cents = block.mid(8, 2);
    // Hundredths must be two decimal digits; hex letters here are refused rather than read.
    if (!cents[0].isDigit() || !cents[1].isDigit())
        return std::nullopt;
    return units * 100 + cents.toInt();
}

std::optional<qint64> uses(const QString &block)
{
    bool ok = false;
    const qint64 n = block.mid(10, 8).toLongLong(&ok, 16);
    if (!ok || block.size() < 18)
        return std::nullopt;
    return n;
}

bool isAllZero(const QString &block)
{
    return block == QString(32, QLatin1Char('0'));
}

bool isWellFormed(const QString &block)
{
    if (block.size() != 32)
        return false;
    for (QChar c : block)
        if (!c.isDigit() && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return false;
    return true;
}

QString infoBlock(const QDate &topUp, const std::optional<QDate> &expiry)
{
    const QString end =
        expiry && expiry->isValid() ? expiry->toString(QStringLiteral("yyMMdd")) : QStringLiteral("FFFFFF");
    return topUp.toString(QStringLiteral("yyMMdd")) + end + Zeros20;
}

Expiry expiryOf(const QString &info)
{
    Expiry e;
    const QString digits = info.mid(6, 6);
    if (digits.compare(QLatin1String("FFFFFF"), Qt::CaseInsensitive) == 0)
        e.never = true;
    else
        e.date = yymmdd(digits);
    return e;
}

QDate topUpDateOf(const QString &info)
{
    return yymmdd(info.left(6));
}

QString stampBlock(const QDateTime &when, const QString &valueBlock)
{
    // Twelve time digits, the value's first 18 digits padded or cut to exactly 18, and two zeros
    // make 32.
    return when.toString(QStringLiteral("yyMMddHHmmss")) +
           valueBlock.left(18).leftJustified(18, QLatin1Char('0'), true) + QStringLiteral("00");
}

bool stampCommits(const QString &stamp, const QString &valueBlock)
{
    const QString mark = stamp.mid(12, 18);
    // An all-zero mark never commits, so an older stamp without a mark matches neither block.
    return mark.size() == 18 && mark != QString(18, QLatin1Char('0')) && mark == valueBlock.left(18);
}

QDateTime stampTime(const QString &stamp)
{
    const QString digits = stamp.left(12);
    bool ok = false;
    digits.toLongLong(&ok, 10);
    if (!ok || digits.size() != 12)
        return {};
    return QDateTime::fromString(QStringLiteral("20") + digits, QStringLiteral("yyyyMMddHHmmss"));
}

} // namespace CardBlocks
