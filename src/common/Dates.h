#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Dates are stored as ISO text so that they compare as text, and shown in the short form yyyy-M-d.
namespace Dates {

QString toStorage(const QDate &date);         // yyyy-MM-dd
QString toStorage(const QDateTime &dateTime); // yyyy-MM-dd HH:mm:ss
QString display(const QDate &date);           // yyyy-M-d
QString display(const QDateTime &dateTime);   // yyyy-M-d H:mm:ss

// Reads what users and older files write: yyyy-M-d, yyyy-MM-dd, yyyy/M/d, yyyyMMdd, each optionally
// followed by a time. An invalid date on anything else.
QDate parseDate(const QString &text);
QDateTime parseDateTime(const QString &text);

// What an edit box shows of a moment that may be a whole day: the date alone at midnight, else date and time;
// empty for an invalid one.
QString displayDayOrTime(const QDateTime &dateTime);
// Reads such a box: empty text is no moment (an invalid QDateTime), a date alone is its midnight; nullopt
// when the text is neither.
std::optional<QDateTime> parseDayOrTime(const QString &text);

QDate weekStart(const QDate &date); // Monday
QDate weekEnd(const QDate &date);   // Sunday
QDate monthStart(const QDate &date);
QDate monthEnd(const QDate &date);

// Half-open bounds of a day, for "col >= from and col < to" on stored text.
QString dayStart(const QDate &date);
QString nextDayStart(const QDate &date);

} // namespace Dates
