#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// An amount written in Chinese financial capitals for bills: 壹佰圆整, 壹圆零伍分, 负伍圆整.
// Works on integer fen so that every amount up to 13 integer digits is exact.
namespace AmountInCapitals {

constexpr qint64 MaxFen = 999999999999999; // 9999999999999.99

// Nothing when the amount has more than 13 integer digits.
std::optional<QString> fromFen(qint64 fen);
// A bill total after RoundMoney.
std::optional<QString> fromYuan(double yuan);
// The printed bill's variable: "（人民币大写）：" + the capitals, when the total reads as a number
// (exactly as written, "12.30", "-5") and fits; nothing otherwise.
std::optional<QString> hzMoney(const QString &total);

} // namespace AmountInCapitals
