/*
 * Maps a shortcut name to its first and last day relative to today: 今天 and the year shortcuts by
 * name, the others by their position in names().
 */
#include "DateRanges.h"

#include "Dates.h"

namespace DateRanges {

const QStringList &names()
{
    static const QStringList list{QStringLiteral("本周"), QStringLiteral("上周"), QStringLiteral("本月"),
                                  QStringLiteral("上月"), QStringLiteral("前月")};
    return list;
}

const QStringList &salesNames()
{
    static const QStringList list =
        names() + QStringList{QStringLiteral("今天"), QStringLiteral("本年"), QStringLiteral("上年")};
    return list;
}

std::optional<std::pair<QDate, QDate>> range(const QString &name, const QDate &today)
{
    if (!today.isValid())
        return std::nullopt;
    if (name == QStringLiteral("今天"))
        return std::make_pair(today, today);
    if (name == QStringLiteral("本年") || name == QStringLiteral("上年")) {
        const int year = today.year() - (name == QStringLiteral("上年") ? 1 : 0);
        return std::make_pair(QDate(year, 1, 1), QDate(year, 12, 31));
    }
    const int index = names().indexOf(name);
    if (index < 0)
        return std::nullopt;
    // Index 0 or 1 steps back 0 or 7 days; on a Wednesday, 上周 takes the previous Wednesday and
    // returns its Monday to Sunday.
    if (index < 2) {
        const QDate day = today.addDays(-7 * index);
        return std::make_pair(Dates::weekStart(day), Dates::weekEnd(day));
    }
    // Indexes 2, 3 and 4 go back 0, 1 and 2 months.
    const QDate month = today.addMonths(-(index - 2));
    return std::make_pair(Dates::monthStart(month), Dates::monthEnd(month));
}

} // namespace DateRanges
