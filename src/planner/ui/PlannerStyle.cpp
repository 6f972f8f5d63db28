/*
 * Maps categories and dates to the colours and Chinese texts the planner's views share. A category
 * outside 0 to 9 is clamped, so -1 takes the first colour and 12 the last; the date texts always
 * use the Chinese locale, whatever the system's language.
 */
#include "planner/ui/PlannerStyle.h"

#include <QLocale>
#include <array>

namespace PlannerStyle {

QColor categoryColor(int category)
{
    // Light enough to read black text on, far enough apart to tell at a glance.
    static const std::array<QColor, 10> colors = {
        QColor(0x9c, 0xc3, 0xe6), QColor(0xf4, 0xb1, 0x83), QColor(0xa9, 0xd1, 0x8e), QColor(0xff, 0xd9, 0x66),
        QColor(0xd5, 0xa6, 0xe6), QColor(0xf2, 0x9b, 0x9b), QColor(0x8f, 0xd8, 0xd2), QColor(0xc9, 0xc9, 0xc9),
        QColor(0xe6, 0xc2, 0x9c), QColor(0xb4, 0xc7, 0xf0)};
    return colors[size_t(qBound(0, category, 9))];
}

QString categoryName(int category)
{
    return QStringLiteral("种类 %1").arg(category);
}

QString weekdayName(const QDate &date)
{
    // dayOfWeek numbers Monday 1 through Sunday 7, the same numbering QLocale::dayName takes.
    return QLocale(QLocale::Chinese, QLocale::China).dayName(date.dayOfWeek(), QLocale::LongFormat);
}

QString oneDayLabel(const QDate &date)
{
    return QStringLiteral("%1年%2月%3日 %4").arg(date.year()).arg(date.month()).arg(date.day()).arg(weekdayName(date));
}

QString columnLabel(const QDate &date)
{
    return QStringLiteral("%1日(%2)").arg(date.day()).arg(weekdayName(date));
}

} // namespace PlannerStyle
