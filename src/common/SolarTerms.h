#pragma once

#include <QDate>
#include <QString>

// The 24 solar terms (节气) as calendar days in China's time zone, for the years 1901 ... 2099.
// Index 0 is 小寒 (early January), 1 大寒, 2 立春, ... 23 冬至: two terms a month, the even ones are the "节".
namespace SolarTerms {

constexpr int Count = 24;

QString name(int index);
// The day of a term; invalid outside 1901 ... 2099 or for a bad index.
QDate termDate(int year, int index);
// The term that falls on a date, or -1.
int termOn(const QDate &date);

} // namespace SolarTerms
