#pragma once

#include "planner/PlannerEvent.h"

#include <QDateTime>
#include <QString>

// What the notices window shows of a pending reminder, as pure functions of the event and the moment, so that
// the window and `tangyue-cli reminders` say the same.
namespace NoticeTexts {

// Alert: the texts while alarms come in. Rebuild: the quieter texts of a notices window rebuilt when another
// window opens (a birthday's repeat text names its date, and a birthday is not turned into "[今日寿星]").
enum class Mode { Alert, Rebuild };

// One row of the notices window.
struct Row {
    qint64 id = 0;
    QString kind;      // UserField0: "1" ... "5", empty for the planner's own events
    QString key;       // UserField1
    QString startText; // start in the date-time form and its weekday
    QString subject;   // the description
    QString dueText;   // "到期时间"
};

// "星期日" ... "星期六".
QString weekdayName(const QDate &date);
// How far the start is from now: "距现在还有 3 小时", "已过期 2 天".
QString distanceText(const QDateTime &start, const QDateTime &now);
// How the event repeats ("每天提醒", "每年 3月8日 提醒"); empty for none and for a yearly reminder of a
// birthday or notice in Alert mode.
QString repeatText(const PlannerEvent &event, Mode mode);
// The whole "到期时间": the distance with the repeat text in parentheses, or for a birthday reminder (kinds
// "2" and "5" whose description has "生日") in Alert mode the day count ("[今日寿星]", "距现在还有 3 天").
QString dueText(const PlannerEvent &event, const QDateTime &now, Mode mode);
// "2024-3-8 14:00:00 星期五".
QString startText(const PlannerEvent &event);
Row row(const PlannerEvent &event, const QDateTime &now, Mode mode);

} // namespace NoticeTexts
