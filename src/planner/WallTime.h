#pragma once

#include <QDateTime>

// Local dates and times in bulk. Building a local QDateTime, and comparing two or measuring between them, asks
// the C library for the time zone, which reads the zone file's status each time; a month view would do that
// a hundred thousand times. So each thread keeps the times it made, and times are compared by their wall-clock
// reading (the same order as the instants wherever the clocks do not go back).
namespace WallTime {

// Milliseconds of the wall-clock reading since the start of the Julian calendar; cheap on a local QDateTime.
inline qint64 key(const QDateTime &dateTime)
{
    return dateTime.date().toJulianDay() * 86400000 + dateTime.time().msecsSinceStartOfDay();
}

QDateTime at(const QDate &date, const QTime &time);
// The local date and time msecs of wall-clock time after (or before) dateTime.
QDateTime plus(const QDateTime &dateTime, qint64 msecs);

} // namespace WallTime
