/*
 * Finds the next solar date of a yearly solar or lunar date, counted from a given day, and formats
 * the stored lunar text. The lunar paths convert through LunarCalendar and clamp the day to the
 * month's length. They retry in the following lunar year when the first candidate is already past
 * or cannot be formed.
 */
#include "common/Birthdays.h"

#include <QStringList>
#include <algorithm>

namespace Birthdays {
namespace {

QDate solarInYear(const QDate &birthday, int year)
{
    if (birthday.month() == 2 && birthday.day() == 29 && !QDate::isLeapYear(year))
        return QDate(year, 2, 28);
    return QDate(year, birthday.month(), birthday.day());
}

QDate lunarInYear(int year, int month, int day, bool leap)
{
    // The leap month is used only when that year's leap month is this month; otherwise the
    // ordinary month stands in.
    const bool useLeap = leap && LunarCalendar::leapMonth(year) == month;
    const int length = LunarCalendar::daysInMonth(year, month, useLeap);
    // A month length of zero is taken as a year outside the calendar.
    if (length == 0)
        return {};
    return LunarCalendar::toSolar(year, month, std::min(day, length), useLeap);
}

} // namespace

QDate nextSolar(const QDate &birthday, const QDate &today)
{
    if (!birthday.isValid() || !today.isValid())
        return {};
    const QDate thisYear = solarInYear(birthday, today.year());
    // A birthday that falls on today is returned as today.
    return thisYear < today ? solarInYear(birthday, today.year() + 1) : thisYear;
}

QDate nextLunar(int month, int day, bool leap, const QDate &reference, int yearOffset)
{
    if (month < 1 || month > 12 || day < 1 || day > 30)
        return {};
    const LunarDate ref = LunarCalendar::fromSolar(reference);
    if (!ref.isValid())
        return {};
    const int year = ref.year + yearOffset;
    const QDate candidate = lunarInYear(year, month, day, leap);
    // A candidate on the reference day itself still counts. An invalid candidate moves the search
    // to the next year.
    if (candidate.isValid() && !(reference > candidate))
        return candidate;
    return lunarInYear(year + 1, month, day, leap);
}

QString lunarText(const LunarDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3").arg(date.year).arg(date.month).arg(date.day);
}

QDate nextLunar(const QString &lunarText, const QDate &reference, int yearOffset)
{
    const QStringList parts = lunarText.trimmed().split(QLatin1Char('-'));
    if (parts.size() != 3)
        return {};
    bool okMonth = false;
    bool okDay = false;
    const int month = parts.at(1).toInt(&okMonth);
    const int day = parts.at(2).toInt(&okDay);
    if (!okMonth || !okDay)
        return {};
    // The leap flag is always false here. "2023-2-30" asks for lunar 2-30, which is clamped to
    // 2-29 when that month has 29 days.
    return nextLunar(month, day, false, reference, yearOffset);
}

} // namespace Birthdays
