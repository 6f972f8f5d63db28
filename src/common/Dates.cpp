/*
 * Converts between QDate or QDateTime and the stored and display text forms, and derives week,
 * month and day bounds. Parsing tries the fixed stored form by position first and uses the
 * tolerant regular expression only when the text is not in that shape; the day-or-time pair builds
 * on both for edit boxes.
 */
#include "common/Dates.h"

#include <QRegularExpression>

#include <optional>

namespace Dates {

QString toStorage(const QDate &date)
{
    // Zero-padded fixed width makes text order equal date order; an invalid date gives an empty
    // string.
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString toStorage(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString display(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-M-d")) : QString();
}

QString display(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-M-d H:mm:ss")) : QString();
}

namespace {

// The value of the two or four digits at text[at ...]; -1 when one is not a digit.
int digitsAt(const QString &text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // The caller has already checked the length, so at + count stays inside the text.
        const char16_t c = text.at(at + i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The stored form (yyyy-MM-dd, yyyy-MM-dd HH:mm:ss) read by position: every row of a large read passes here,
// and the general pattern below costs many times more. Nothing for any other text; an invalid QDateTime for an
// impossible date or time in that form.
std::optional<QDateTime> storedForm(const QString &text)
{
    const qsizetype n = text.size();
    if ((n != 10 && n != 19) || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (n == 19) {
        if (text.at(10) != u' ' || text.at(13) != u':' || text.at(16) != u':')
            return std::nullopt;
        hour = digitsAt(text, 11, 2);
        minute = digitsAt(text, 14, 2);
        second = digitsAt(text, 17, 2);
        if (hour < 0 || minute < 0 || second < 0)
            return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // An invalid QDateTime rather than nullopt, so text such as "2024-13-01" is rejected here
    // without trying the general pattern.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace

QDateTime parseDateTime(const QString &text)
{
    if (const std::optional<QDateTime> stored = storedForm(text))
        return *stored;
    // The separators -, /, . or 年 and 月 are optional, 日 may follow the day, and a time may follow
    // after spaces or T, with optional seconds and fraction.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})[-/.年]?(\\d{1,2})[-/.月]?(\\d{1,2})日?(?:[ "
                                                      "T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?(?:\\.\\d+)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    // Without separators the month and day must have two digits each.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        // Missing seconds count as 0, and any fraction is matched but dropped.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time);
}

QDate parseDate(const QString &text)
{
    return parseDateTime(text).date();
}

QDate weekStart(const QDate &date)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday goes back 6 days and a Monday
    // stays.
    return date.addDays(1 - date.dayOfWeek());
}
QDate weekEnd(const QDate &date)
{
    return date.addDays(7 - date.dayOfWeek());
}
QDate monthStart(const QDate &date)
{
    return QDate(date.year(), date.month(), 1);
}
QDate monthEnd(const QDate &date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

// As bare dates these bound stored date-times as text: yyyy-MM-dd sorts before every yyyy-MM-dd
// HH:mm:ss of that day, and the next day's date sorts after all of them.
QString dayStart(const QDate &date)
{
    return toStorage(date);
}
QString nextDayStart(const QDate &date)
{
    return toStorage(date.addDays(1));
}

QString displayDayOrTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    // A moment at exactly midnight shows as its date alone, and parseDayOrTime reads that back as
    // the same midnight.
    return dateTime.time() == QTime(0, 0) ? display(dateTime.date()) : display(dateTime);
}

std::optional<QDateTime> parseDayOrTime(const QString &text)
{
    const QString t = text.trimmed();
    // Blank input is an invalid QDateTime, not nullopt, so callers can tell an empty box from a
    // bad one.
    if (t.isEmpty())
        return QDateTime();
    QDateTime dt = parseDateTime(t);
    if (!dt.isValid()) {
        const QDate d = parseDate(t);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

} // namespace Dates
