#pragma once

#include <QColor>
#include <QDate>
#include <QString>

// What the planner's views and dialog share: the category colours ("种类 0" ... "种类 9") and the Chinese
// date texts, which must not follow the system's language.
namespace PlannerStyle {

QColor categoryColor(int category);
QString categoryName(int category);
QString weekdayName(const QDate &date); // 星期一 ... 星期日
QString oneDayLabel(const QDate &date); // 2024年3月5日 星期二
QString columnLabel(const QDate &date); // 5日(星期二)

} // namespace PlannerStyle
