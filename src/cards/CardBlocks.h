#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// The card's data layout. Every block is 16 bytes, handled as 32 upper-case hex digits.
//  - value block (and its copy): money whole units "%08X", hundredths "%02d", uses "%08X", 14 zeros
//  - info block: last top-up date YYMMDD, expiry YYMMDD or "FFFFFF" for never, 20 zeros
//  - stamp block: time of the last write YYMMDDHHNNSS, 20 zeros
namespace CardBlocks {

constexpr int InfoSector = 11, InfoBlock = 45;
constexpr int ValueSector = 8, ValueBlock = 32, StampBlock = 33;
constexpr int CopySector = 9, CopyBlock = 36;
constexpr qint64 MaxUnits = 0xFFFFFFFFLL;

// From integer fen so that no rounding of a double can carry into the whole units. Negative or too large
// amounts give nothing: they must never reach the card as a wrapped-around balance.
std::optional<QString> encodeValue(qint64 fen, qint64 uses);
std::optional<qint64> moneyFen(const QString &valueBlock); // nothing when the digits are not valid
std::optional<qint64> uses(const QString &valueBlock);

bool isAllZero(const QString &block);
bool isWellFormed(const QString &block); // 32 hex digits

QString infoBlock(const QDate &topUp, const std::optional<QDate> &expiry);
// "FFFFFF" (never), a date, or nothing when the digits make no date.
struct Expiry {
    bool never = false;
    QDate date;
    bool valid() const { return never || date.isValid(); }
};
Expiry expiryOf(const QString &infoBlock);
QDate topUpDateOf(const QString &infoBlock);
// The stamp also carries the first 18 digits of the value it commits (in digits 13-30, zeros on older
// cards), so that after a write cut short between the value block and its copy the committed one is known.
QString stampBlock(const QDateTime &when, const QString &valueBlock);
bool stampCommits(const QString &stampBlock, const QString &valueBlock);
// The stamp's time, invalid when the block holds none (an empty card).
QDateTime stampTime(const QString &stampBlock);

} // namespace CardBlocks
