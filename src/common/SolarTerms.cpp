/*
 * Works out the calendar day of each of the 24 solar terms for 1901 to 2099 once, on first use,
 * and answers every lookup from that table. computedDay finds when the sun's apparent longitude
 * reaches the term's angle by iterating sunLongitude, then converts from ephemeris time to
 * universal time with deltaT and on to UTC+8. A fixed list of corrections overrides the computed
 * day where the series lands on the wrong side of midnight. termDate and termOn only index the
 * table; the month of index i is always i / 2 + 1.
 */
#include "common/SolarTerms.h"

#include <array>
#include <cmath>

namespace SolarTerms {
namespace {

constexpr int FirstYear = 1901;
constexpr int LastYear = 2099;

const char16_t *const Names[Count] = {u"小寒", u"大寒", u"立春", u"雨水", u"惊蛰", u"春分", u"清明", u"谷雨",
                                      u"立夏", u"小满", u"芒种", u"夏至", u"小暑", u"大暑", u"立秋", u"处暑",
                                      u"白露", u"秋分", u"寒露", u"霜降", u"立冬", u"小雪", u"大雪", u"冬至"};

constexpr double Pi = 3.14159265358979323846;
double rad(double deg)
{
    return deg * Pi / 180.0;
}

double normalise(double deg)
{
    deg = std::fmod(deg, 360.0);
    return deg < 0 ? deg + 360.0 : deg;
}

// Apparent geocentric longitude of the sun for a Julian ephemeris day (the short series of the standard
// astronomical algorithms: about 0.01 degree, which the correction list below makes good).
double sunLongitude(double jde)
{
    const double t = (jde - 2451545.0) / 36525.0;
    const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
    const double m = rad(357.52911 + 35999.05029 * t - 0.0001537 * t * t);
    const double c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) +
                     (0.019993 - 0.000101 * t) * std::sin(2 * m) + 0.000289 * std::sin(3 * m);
    const double omega = rad(125.04 - 1934.136 * t);
    return normalise(l0 + c - 0.00569 - 0.00478 * std::sin(omega));
}

// Terrestrial minus universal time in seconds (polynomial fits to the observed and extrapolated values).
double deltaT(double year)
{
    double t;
    if (year < 1920) {
        t = year - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * t * t * t * t;
    }
    if (year < 1941) {
        t = year - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (year < 1961) {
        t = year - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (year < 1986) {
        t = year - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (year < 2005) {
        t = year - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * std::pow(t, 4) +
               0.00002373599 * std::pow(t, 5);
    }
    if (year < 2050) {
        t = year - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    // From 2050 on, a long-term parabola in centuries since 1820 with a linear term that vanishes
    // at 2150.
    const double u = (year - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - year);
}

// Day of month of a term by the formula.
int computedDay(int year, int index)
{
    // Term 0 sits at 285 degrees, and each later term adds 15: index 5 gives 360, which normalises
    // to 0.
    const double target = normalise(285.0 + 15.0 * index);
    const int month = index / 2 + 1;
    // The search starts at midnight of the 6th for even indices and the 21st for odd ones, near
    // where each term usually falls; the Julian day of a date starts at noon, hence the half-day
    // shift.
    double jde = QDate(year, month, index % 2 == 0 ? 6 : 21).toJulianDay() - 0.5;
    for (int i = 0; i < 20; ++i) {
        // Wrapping the difference into -180 ... 180 keeps the step small where the longitude
        // passes through 0 degrees instead of jumping almost a year.
        double diff = target - sunLongitude(jde);
        if (diff > 180)
            diff -= 360;
        if (diff < -180)
            diff += 360;
        // Converts degrees into days at the mean rate of about 1.0146 days per degree.
        jde += diff * 365.2422 / 360.0;
        if (std::fabs(diff) < 1e-7)
            break;
    }
    // deltaT is taken at the middle of the term's month as a fractional year, e.g. year + 2.5 / 12
    // for March.
    const double ut = jde - deltaT(year + (month - 0.5) / 12) / 86400.0;
    const double beijing = ut + 8.0 / 24.0;
    // Adding half a day and flooring turns the noon-based Julian date into the calendar day in
    // Beijing time.
    return QDate::fromJulianDay(static_cast<qint64>(std::floor(beijing + 0.5))).day();
}

// Terms within minutes of midnight where the short series lands on the wrong day, checked against the
// published calendar: year * 100 + index, and the published day of month.
struct Correction {
    int key;
    int day;
};
constexpr Correction Corrections[] = {
    {191218, 9}, {191722, 8}, {192303, 19}, {195007, 20}, {195123, 23}, {200809, 21}, {201404, 6},
    {201612, 7}, {204512, 7}, {204704, 6},  {205105, 20}, {208201, 20}, {208410, 5},  {209708, 5},
};

struct Table {
    // One byte per term and year: 199 years times 24 terms is 4776 entries, and a day of month
    // fits in a quint8.
    std::array<quint8, (LastYear - FirstYear + 1) * Count> day{};
    Table()
    {
        for (int y = FirstYear; y <= LastYear; ++y)
            for (int i = 0; i < Count; ++i)
                day[(y - FirstYear) * Count + i] = static_cast<quint8>(computedDay(y, i));
        // Applied after all computed days, so a correction always wins; key 191218 means year
        // 1912, index 18, put on day 9 of month 10.
        for (const Correction &c : Corrections) {
            const int y = c.key / 100;
            if (y >= FirstYear && y <= LastYear)
                day[(y - FirstYear) * Count + c.key % 100] = static_cast<quint8>(c.day);
        }
    }
};

const Table &table()
{
    // Built on the first call, which pays for computing all 4776 days; C++ initialises a
    // function-local static only once, even with concurrent callers.
    static const Table t;
    return t;
}

} // namespace

QString name(int index)
{
    return index >= 0 && index < Count ? QString::fromUtf16(Names[index]) : QString();
}

QDate termDate(int year, int index)
{
    if (year < FirstYear || year > LastYear || index < 0 || index >= Count)
        return {};
    return QDate(year, index / 2 + 1, table().day[(year - FirstYear) * Count + index]);
}

int termOn(const QDate &date)
{
    if (!date.isValid() || date.year() < FirstYear || date.year() > LastYear)
        return -1;
    // Only the two terms of the date's month can fall on it: a March date checks indices 4 and 5.
    const int first = (date.month() - 1) * 2;
    for (int i = first; i < first + 2; ++i)
        if (table().day[(date.year() - FirstYear) * Count + i] == date.day())
            return i;
    return -1;
}

} // namespace SolarTerms
