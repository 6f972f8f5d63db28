#pragma once

#include "common/LunarCalendar.h"

#include <QDate>
#include <QString>

// Where a yearly birthday (or any yearly date) falls next, on the solar and on the lunar calendar.
namespace Birthdays {

// This year's date of the birthday, or next year's when that is before today. 29 February becomes
// 28 February in a common year. Invalid when the birthday is invalid.
QDate nextSolar(const QDate &birthday, const QDate &today);

// The solar date of lunar month/day in the lunar year of the reference date plus the offset, or in the
// year after when the reference is later than that. A day 30 becomes 29 in a month of 29 days; a leap-month
// date falls back to the ordinary month in a year without that leap month. Invalid outside the calendar.
QDate nextLunar(int month, int day, bool leap, const QDate &reference, int yearOffset = 0);

// The stored lunar date text: lunar year "-" month "-" day, without leading zeros ("2023-2-30").
QString lunarText(const LunarDate &date);
// nextLunar from such a text (the year part is ignored, as it only records the birth year).
QDate nextLunar(const QString &lunarText, const QDate &reference, int yearOffset = 0);

} // namespace Birthdays
