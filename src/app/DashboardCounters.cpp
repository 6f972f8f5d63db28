/*
 * Implements the dashboard helpers that subsystems share: the process-wide counter registry, the
 * today, week and month periods a counter counts over, the monthly reward strip and the greeting
 * line.
 */
#include "app/DashboardCounters.h"

#include <algorithm>

namespace DashboardCounters {

Registry &Registry::instance()
{
    static Registry registry;
    return registry;
}

Period today(const QDate &day)
{
    return {day, day};
}
Period week(const QDate &day)
{
    return {Dates::weekStart(day), Dates::weekEnd(day)};
}
Period month(const QDate &day)
{
    return {Dates::monthStart(day), Dates::monthEnd(day)};
}

// Total and Waiting fall to the default and get today's period, which their counters ignore.
Period periodOf(Kind kind, const QDate &day)
{
    switch (kind) {
    case Kind::Week:
        return week(day);
    case Kind::Month:
        return month(day);
    default:
        return today(day);
    }
}

Reward reward(qint64 n)
{
    Reward r;
    if (n <= 0)
        return r;
    // Example: 23 sales give 4 diamonds and 3 purses. 100 sales give 18 diamonds and no purses,
    // because the strip is full at 18.
    r.diamonds = int(std::min<qint64>(n / 5, 18));
    if (r.diamonds < 18)
        r.purses = int(std::min<qint64>(n % 5, 18 - r.diamonds));
    return r;
}

QString greeting(const QString &userName, const QDateTime &now)
{
    const int hour = now.time().hour();
    const QString hello = hour < 12   ? QStringLiteral("早上好，")
                          : hour < 18 ? QStringLiteral("下午好，")
                                      : QStringLiteral("晚上好，");
    static const QString days = QStringLiteral("日一二三四五六");
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so % 7 sends Sunday to index 0, the first
    // character of days.
    return hello + userName + QStringLiteral("　今天是") + Dates::display(now.date()) + QStringLiteral("，星期") +
           days.at(now.date().dayOfWeek() % 7);
}

} // namespace DashboardCounters
