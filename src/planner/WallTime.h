#pragma once

#include <QDateTime>

// Local dates and times made in bulk. Building a local QDateTime asks the C library for the time zone, which
// reads the zone file's status each time; a month view makes tens of thousands of them, mostly the same few
// thousand times, so each thread keeps those it made.
namespace WallTime {

QDateTime at(const QDate &date, const QTime &time);
// The local date and time msecs of wall-clock time after (or before) dateTime.
QDateTime plus(const QDateTime &dateTime, qint64 msecs);

} // namespace WallTime
