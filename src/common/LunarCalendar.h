#pragma once

#include <QDate>
#include <QString>

// A day of the Chinese lunisolar calendar. A default-constructed value is the "no such date" answer.
struct LunarDate {
    int year = 0;
    int month = 0; // 1 ... 12
    int day = 0;   // 1 ... 30
    bool leap = false;

    bool isValid() const { return year != 0; }
    bool operator==(const LunarDate &) const = default;
};

// The lunar calendar from the published month-length and leap-month tables, for the solar dates
// 1901-01-01 ... 2099-12-31. Anything outside that range gives an invalid LunarDate or QDate.
namespace LunarCalendar {

QDate firstDate(); // 1901-01-01
QDate lastDate();  // 2099-12-31

LunarDate fromSolar(const QDate &date);
// The solar date of a lunar date; invalid when the lunar date does not exist or lies outside the range.
QDate toSolar(int year, int month, int day, bool leap = false);
inline QDate toSolar(const LunarDate &d)
{
    return toSolar(d.year, d.month, d.day, d.leap);
}
bool isValid(int year, int month, int day, bool leap = false);

// The solar date of a lunar date typed into a window's year, month and day boxes. Invalid when there is no
// such day; warning then gets what the window shows: "该日期不是个合法的农历日期：" and the typed date as
// year-month-day ("2023-1-30", a leap month as "2023-闰2-30").
QDate typedToSolar(int year, int month, int day, bool leap = false, QString *warning = nullptr);

// The leap month of a lunar year (0 when it has none; -1 outside the table).
int leapMonth(int year);
// 29 or 30; 0 when the year has no such month.
int daysInMonth(int year, int month, bool leap = false);
int daysInYear(int year);

// Names used on screen.
QString monthName(int month, bool leap = false); // 正月 ... 十月, 冬月, 腊月; "闰" in front of a leap month
QString dayName(int day);                        // 初一 ... 初十, 十一 ... 二十, 廿一 ... 廿九, 三十
QString stemBranchName(int index);               // 0 = 甲子 ... 59 = 癸亥
QString zodiac(int lunarYear);                   // 鼠 ... 猪
QString yearName(int lunarYear);                 // 癸卯年
// Year name, month name, day name and "(属" + zodiac + ")": 癸卯年正月初一(属兔).
QString inWords(const LunarDate &date);

// Stem-branch indices (0 ... 59) of a solar date: the year counts from the lunar new year, the month
// changes at the twelve "节" solar terms, the day runs through the sixty-day cycle. -1 outside the range.
int yearStemBranch(int lunarYear);
int monthStemBranch(const QDate &date);
int dayStemBranch(const QDate &date);

// Western constellation of a solar date, as the calendar window shows it: 白羊座 ...
QString constellation(const QDate &date);

} // namespace LunarCalendar
