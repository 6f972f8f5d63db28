/*
 * Builds local QDateTimes from a wall-clock reading, reusing each thread's earlier results, and
 * shifts a time by wall-clock milliseconds without asking the time zone.
 */
#include "planner/WallTime.h"

#include <QHash>

namespace WallTime {

namespace {
constexpr qint64 kDayMs = 86400000;
}

QDateTime at(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    thread_local QHash<qint64, QDateTime> made;
    const qint64 key = date.toJulianDay() * kDayMs + time.msecsSinceStartOfDay();
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    if (made.size() > 200000) // bounded; a long run meets new times for ever
        made.clear();
    return *made.insert(key, QDateTime(date, time));
}

QDateTime plus(const QDateTime &dateTime, qint64 msecs)
{
    if (!dateTime.isValid())
        return {};
    const qint64 wall = key(dateTime) + msecs;
    // Floor division, so readings before Julian day 0 fall on the day before: wall = -1 gives day
    // -1 and 86399999 ms.
    const qint64 day = wall >= 0 ? wall / kDayMs : (wall - kDayMs + 1) / kDayMs;
    return at(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(wall - day * kDayMs)));
}

} // namespace WallTime
