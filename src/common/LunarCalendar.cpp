/*
 * Converts between solar dates and the Chinese lunar calendar and names its parts. Each conversion
 * rests on one packed word per lunar year: monthDays, leapDays and yearDays read month lengths
 * from it, and years() sums them once into the Julian day of each lunar new year. fromSolar and
 * toSolar start from that new year and step month by month. The stem-branch functions are modular
 * arithmetic on a year number or Julian day, and the month one also asks SolarTerms for the
 * month's 节.
 */
#include "common/LunarCalendar.h"

#include "common/SolarTerms.h"

#include <array>

namespace LunarCalendar {
namespace {

constexpr int TableFirstYear = 1900;
constexpr int TableLastYear = 2100;

// One entry per lunar year from 1900: bits 0-3 the leap month (0: none), bits 4-15 the months 12 ... 1
// (bit 15 is month 1; set = 30 days, clear = 29 days), bit 16 set when the leap month has 30 days.
constexpr std::array<quint32, TableLastYear - TableFirstYear + 1> YearTable = {
    0x04bd8, 0x04ae0, 0x0a570, 0x054d5, 0x0d260, 0x0d950, 0x16554, 0x056a0, 0x09ad0, 0x055d2, // 1900
    0x04ae0, 0x0a5b6, 0x0a4d0, 0x0d250, 0x1d255, 0x0b540, 0x0d6a0, 0x0ada2, 0x095b0, 0x14977, // 1910
    0x04970, 0x0a4b0, 0x0b4b5, 0x06a50, 0x06d40, 0x1ab54, 0x02b60, 0x09570, 0x052f2, 0x04970, // 1920
    0x06566, 0x0d4a0, 0x0ea50, 0x16a95, 0x05ad0, 0x02b60, 0x186e3, 0x092e0, 0x1c8d7, 0x0c950, // 1930
    0x0d4a0, 0x1d8a6, 0x0b550, 0x056a0, 0x1a5b4, 0x025d0, 0x092d0, 0x0d2b2, 0x0a950, 0x0b557, // 1940
    0x06ca0, 0x0b550, 0x15355, 0x04da0, 0x0a5b0, 0x14573, 0x052b0, 0x0a9a8, 0x0e950, 0x06aa0, // 1950
    0x0aea6, 0x0ab50, 0x04b60, 0x0aae4, 0x0a570, 0x05260, 0x0f263, 0x0d950, 0x05b57, 0x056a0, // 1960
    0x096d0, 0x04dd5, 0x04ad0, 0x0a4d0, 0x0d4d4, 0x0d250, 0x0d558, 0x0b540, 0x0b6a0, 0x195a6, // 1970
    0x095b0, 0x049b0, 0x0a974, 0x0a4b0, 0x0b27a, 0x06a50, 0x06d40, 0x0af46, 0x0ab60, 0x09570, // 1980
    0x04af5, 0x04970, 0x064b0, 0x074a3, 0x0ea50, 0x06b58, 0x05ac0, 0x0ab60, 0x096d5, 0x092e0, // 1990
    0x0c960, 0x0d954, 0x0d4a0, 0x0da50, 0x07552, 0x056a0, 0x0abb7, 0x025d0, 0x092d0, 0x0cab5, // 2000
    0x0a950, 0x0b4a0, 0x0baa4, 0x0ad50, 0x055d9, 0x04ba0, 0x0a5b0, 0x15176, 0x052b0, 0x0a930, // 2010
    0x07954, 0x06aa0, 0x0ad50, 0x05b52, 0x04b60, 0x0a6e6, 0x0a4e0, 0x0d260, 0x0ea65, 0x0d530, // 2020
    0x05aa0, 0x076a3, 0x096d0, 0x04afb, 0x04ad0, 0x0a4d0, 0x1d0b6, 0x0d250, 0x0d520, 0x0dd45, // 2030
    0x0b5a0, 0x056d0, 0x055b2, 0x049b0, 0x0a577, 0x0a4b0, 0x0aa50, 0x1b255, 0x06d20, 0x0ada0, // 2040
    0x14b63, 0x09370, 0x049f8, 0x04970, 0x064b0, 0x168a6, 0x0ea50, 0x06b20, 0x1a6c4, 0x0aae0, // 2050
    0x092e0, 0x0d2e3, 0x0c960, 0x0d557, 0x0d4a0, 0x0da50, 0x05d55, 0x056a0, 0x0a6d0, 0x055d4, // 2060
    0x052d0, 0x0a9b8, 0x0a950, 0x0b4a0, 0x0b6a6, 0x0ad50, 0x055a0, 0x0aba4, 0x0a5b0, 0x052b0, // 2070
    0x0b273, 0x06930, 0x07337, 0x06aa0, 0x0ad50, 0x14b55, 0x04b60, 0x0a570, 0x054e4, 0x0d160, // 2080
    0x0e968, 0x0d520, 0x0daa0, 0x16aa6, 0x056d0, 0x04ae0, 0x0a9d4, 0x0a2d0, 0x0d150, 0x0f252, // 2090
    0x0d520,                                                                                  // 2100
};

// Lunar 1900-01-01 is the solar 1900-01-31.
constexpr qint64 Base = 2415051;    // QDate(1900, 1, 31).toJulianDay()
// The table covers more lunar days than these solar bounds, so fromSolar and toSolar reject any
// lunar date whose solar day falls outside them.
constexpr qint64 FirstJd = 2415386; // 1901-01-01
constexpr qint64 LastJd = 2488069;  // 2099-12-31

int monthDays(quint32 info, int month)
{
    // Month 1 tests bit 15 (0x10000 >> 1) and month 12 tests bit 4, so the months are read from
    // the high end down.
    return (info & (0x10000u >> month)) ? 30 : 29;
}
int leapDays(quint32 info)
{
    return (info & 0xf) ? ((info & 0x10000u) ? 30 : 29) : 0;
}

int yearDays(quint32 info)
{
    int sum = 348; // twelve months of 29 days
    // Adds one day for each set month bit, 15 down to 4; for example, seven 30-day months and no
    // leap month give 348 + 7 = 355.
    for (quint32 bit = 0x8000; bit > 0x8; bit >>= 1)
        sum += (info & bit) ? 1 : 0;
    return sum + leapDays(info);
}

struct Years {
    // Holds one entry more than the table, so newYear[i + 1] exists for every table year.
    std::array<qint64, TableLastYear - TableFirstYear + 2> newYear{}; // Julian day of each lunar 01-01
    Years()
    {
        qint64 jd = Base;
        for (size_t i = 0; i < YearTable.size(); ++i) {
            newYear[i] = jd;
            jd += yearDays(YearTable[i]);
        }
        newYear[YearTable.size()] = jd;
    }
};

const Years &years()
{
    // Built once on first use; C++ makes the initialisation of a function-local static
    // thread-safe.
    static const Years y;
    return y;
}

bool inTable(int year)
{
    return year >= TableFirstYear && year <= TableLastYear;
}

const char16_t *const Stems[] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t *const Branches[] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳", u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t *const Animals[] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇", u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};
const char16_t *const MonthNames[] = {u"正月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                      u"七月", u"八月", u"九月", u"十月", u"冬月", u"腊月"};
const char16_t *const Digits[] = {u"", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十"};

} // namespace

QDate firstDate()
{
    return QDate::fromJulianDay(FirstJd);
}
QDate lastDate()
{
    return QDate::fromJulianDay(LastJd);
}

LunarDate fromSolar(const QDate &date)
{
    if (!date.isValid())
        return {};
    const qint64 jd = date.toJulianDay();
    if (jd < FirstJd || jd > LastJd)
        return {};
    const Years &y = years();
    // A lunar year begins inside the solar year of the same number, so the date lies either in
    // lunar year index or, before that year's new year, in the year before.
    int index = date.year() - TableFirstYear;
    if (jd < y.newYear[index])
        --index;
    const quint32 info = YearTable[index];
    const int leap = info & 0xf;
    int offset = static_cast<int>(jd - y.newYear[index]);
    for (int m = 1; m <= 12; ++m) {
        const int days = monthDays(info, m);
        if (offset < days)
            return {TableFirstYear + index, m, offset + 1, false};
        offset -= days;
        // A leap month follows the regular month of the same number, so its days are tried right
        // after month m.
        if (m == leap) {
            const int ld = leapDays(info);
            if (offset < ld)
                return {TableFirstYear + index, m, offset + 1, true};
            offset -= ld;
        }
    }
    return {}; // not reached with a consistent table
}

int leapMonth(int year)
{
    return inTable(year) ? static_cast<int>(YearTable[year - TableFirstYear] & 0xf) : -1;
}

int daysInMonth(int year, int month, bool leap)
{
    if (!inTable(year) || month < 1 || month > 12)
        return 0;
    const quint32 info = YearTable[year - TableFirstYear];
    // A leap month has a length only when it is this year's leap month; for example, leap 4 in a
    // year whose leap month is 2 gives 0.
    if (leap)
        return static_cast<int>(info & 0xf) == month ? leapDays(info) : 0;
    return monthDays(info, month);
}

int daysInYear(int year)
{
    return inTable(year) ? yearDays(YearTable[year - TableFirstYear]) : 0;
}

QDate toSolar(int year, int month, int day, bool leap)
{
    // daysInMonth doubles as the existence check: a result of 0 rules out years outside the table,
    // bad months and a leap month the year lacks.
    const int length = daysInMonth(year, month, leap);
    if (length == 0 || day < 1 || day > length)
        return {};
    const quint32 info = YearTable[year - TableFirstYear];
    const int leapOf = info & 0xf;
    qint64 jd = years().newYear[year - TableFirstYear];
    for (int m = 1; m < month; ++m) {
        jd += monthDays(info, m);
        if (m == leapOf)
            jd += leapDays(info);
    }
    // The leap month comes after the regular month of the same number, so its day 1 lies one
    // regular month later.
    if (leap)
        jd += monthDays(info, month);
    jd += day - 1;
    // Lunar dates in the table's first and last years can fall outside the supported solar range.
    if (jd < FirstJd || jd > LastJd)
        return {};
    return QDate::fromJulianDay(jd);
}

bool isValid(int year, int month, int day, bool leap)
{
    return toSolar(year, month, day, leap).isValid();
}

QDate typedToSolar(int year, int month, int day, bool leap, QString *warning)
{
    const QDate solar = toSolar(year, month, day, leap);
    if (!solar.isValid() && warning)
        *warning = QStringLiteral("该日期不是个合法的农历日期：%1-%2%3-%4")
                       .arg(year)
                       .arg(leap ? QStringLiteral("闰") : QString())
                       .arg(month)
                       .arg(day);
    return solar;
}

QString monthName(int month, bool leap)
{
    if (month < 1 || month > 12)
        return {};
    const QString name = QString::fromUtf16(MonthNames[month - 1]);
    return leap ? QStringLiteral("闰") + name : name;
}

QString dayName(int day)
{
    if (day < 1 || day > 30)
        return {};
    // Days 1 to 10 take 初 (10 gives 初十), days 11 to 19 take 十 plus the units digit, and days 21 to
    // 29 take 廿.
    if (day <= 10)
        return QStringLiteral("初") + QString::fromUtf16(Digits[day]);
    if (day < 20)
        return QStringLiteral("十") + QString::fromUtf16(Digits[day - 10]);
    if (day == 20)
        return QStringLiteral("二十");
    if (day < 30)
        return QStringLiteral("廿") + QString::fromUtf16(Digits[day - 20]);
    return QStringLiteral("三十");
}

QString stemBranchName(int index)
{
    if (index < 0 || index > 59)
        return {};
    // The stem and branch cycles of 10 and 12 run together, so index 39 gives stem 9 癸 and branch
    // 3 卯: 癸卯.
    return QString::fromUtf16(Stems[index % 10]) + QString::fromUtf16(Branches[index % 12]);
}

int yearStemBranch(int lunarYear)
{
    if (lunarYear < 1)
        return -1;
    // For example, 2023 gives 2019 % 60 = 39, 癸卯; the + 60 keeps years 1 to 3 non-negative.
    return ((lunarYear - 4) % 60 + 60) % 60; // 4 AD was 甲子
}

QString zodiac(int lunarYear)
{
    const int i = yearStemBranch(lunarYear);
    // The zodiac animal follows the branch, so 2023's index 39 gives 39 % 12 = 3, 兔.
    return i < 0 ? QString() : QString::fromUtf16(Animals[i % 12]);
}

QString yearName(int lunarYear)
{
    const int i = yearStemBranch(lunarYear);
    return i < 0 ? QString() : stemBranchName(i) + QStringLiteral("年");
}

QString inWords(const LunarDate &date)
{
    if (!date.isValid())
        return {};
    return yearName(date.year) + monthName(date.month, date.leap) + dayName(date.day) + QStringLiteral("(属") +
           zodiac(date.year) + QStringLiteral(")");
}

int monthStemBranch(const QDate &date)
{
    if (!date.isValid() || date.toJulianDay() < FirstJd || date.toJulianDay() > LastJd)
        return -1;
    // Each solar month holds one "节" term (小寒, 立春, ...: the even indices); before it the previous
    // stem-branch month still runs. The month after 小寒 of 1900 was 丁丑 (13).
    const QDate jie = SolarTerms::termDate(date.year(), (date.month() - 1) * 2);
    // For example, a January 1900 day on or after its 节 gives months 0 and index 13 丁丑, while one
    // before it gives -1 and index 12 丙子.
    int months = (date.year() - 1900) * 12 + date.month() - 1;
    // Without a 节 date for the month, no shift is made.
    if (jie.isValid() && date < jie)
        --months;
    return ((13 + months) % 60 + 60) % 60;
}

// 2415021 is the Julian day of 1900-01-01, 30 days before Base; Base itself gives 30 + 10 = 40,
// stem 0 and branch 4, 甲辰. The double modulo keeps earlier dates in 0 ... 59.
int dayStemBranch(const QDate &date)
{
    if (!date.isValid())
        return -1;
    // 1900-01-01 was 甲戌 (10).
    return static_cast<int>(((date.toJulianDay() - 2415021 + 10) % 60 + 60) % 60);
}

QString constellation(const QDate &date)
{
    if (!date.isValid())
        return {};
    // First day of each sign, from 摩羯座 in January on.
    static const int starts[] = {120, 219, 321, 420, 521, 622, 723, 823, 923, 1024, 1123, 1222};
    static const char16_t *const names[] = {u"水瓶座", u"双鱼座", u"白羊座", u"金牛座", u"双子座", u"巨蟹座",
                                            u"狮子座", u"处女座", u"天秤座", u"天蝎座", u"射手座", u"摩羯座"};
    // Month and day packed as MMDD compare in calendar order, and the last start not after key
    // wins: 321 gives 白羊座, 110 stays 摩羯座, and 1222 onward turns back to it.
    const int key = date.month() * 100 + date.day();
    int sign = 11; // 摩羯座 until 1-19
    for (int i = 0; i < 12; ++i)
        if (key >= starts[i])
            sign = i;
    return QString::fromUtf16(names[sign]);
}

} // namespace LunarCalendar
