#include "common/Dates.h"

#include <QRegularExpression>

namespace Dates {

QString toStorage(const QDate &date)
{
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

QDateTime parseDateTime(const QString &text)
{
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
    return dateTime.time() == QTime(0, 0) ? display(dateTime.date()) : display(dateTime);
}

std::optional<QDateTime> parseDayOrTime(const QString &text)
{
    const QString t = text.trimmed();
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
