#include "DateRanges.h"

#include "Dates.h"

namespace DateRanges {

const QStringList &names()
{
    static const QStringList list{QStringLiteral("本周"), QStringLiteral("上周"), QStringLiteral("本月"),
                                  QStringLiteral("上月"), QStringLiteral("前月")};
    return list;
}

std::optional<std::pair<QDate, QDate>> range(const QString &name, const QDate &today)
{
    const int index = names().indexOf(name);
    if (index < 0 || !today.isValid())
        return std::nullopt;
    if (index < 2) {
        const QDate day = today.addDays(-7 * index);
        return std::make_pair(Dates::weekStart(day), Dates::weekEnd(day));
    }
    const QDate month = today.addMonths(-(index - 2));
    return std::make_pair(Dates::monthStart(month), Dates::monthEnd(month));
}

} // namespace DateRanges
