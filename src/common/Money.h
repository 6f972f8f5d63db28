#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Money is stored as REAL where the schema says so, but every sum and comparison is done in integer fen.
namespace Money {

// Half away from zero on the decimal value as written: 1.005 -> 101 fen, -2.345 -> -235 fen.
qint64 toFen(double yuan);
double fromFen(qint64 fen);
// The data module's RoundMoney: toFen and back.
double round(double yuan);
// RoundMoney(a * b * c) in fen, on the exact decimal product of the values as written: 3 x 1.005 is 3.015 and
// rounds to 3.02, though the doubles multiply to 3.01499999...
qint64 productFen(double a, double b, double c = 1);
// "12.30", "-0.05"
QString format(qint64 fen);
// Accepts "12", "12.3", "-12.30", "１２.５"; more than two decimals are rounded; nothing on bad text.
std::optional<qint64> parse(const QString &text);

} // namespace Money
