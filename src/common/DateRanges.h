#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The date-range shortcuts of the bill and statistics lists: "本周" and "上周" run Monday to Sunday, "本月",
// "上月" and "前月" the first to the last day of the month; the sales lists add "今天", "本年" and "上年" (January 1 to
// December 31).
namespace DateRanges {

// The shortcut names in the order the lists show them.
const QStringList &names();
// The sales lists' shortcuts: names() followed by "今天", "本年" and "上年".
const QStringList &salesNames();
// First and last day of the named range around today; nothing for an unknown name.
std::optional<std::pair<QDate, QDate>> range(const QString &name, const QDate &today);

} // namespace DateRanges
