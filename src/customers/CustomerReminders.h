#pragma once

#include "customers/FollowUps.h"
#include "customers/ReminderEvent.h"

#include <QDate>
#include <QVariantMap>

// The reminder rules in one place: the birthday ("2") and service-expiry ("3") reminders of a customer, built
// from its column values, and the one-off ("4") and yearly ("5") reminders of a special notice.
namespace CustomerReminders {

ReminderEvent birthday(qint64 customId, const QVariantMap &row, const QDate &today);
ReminderEvent serviceExpiry(qint64 customId, const QVariantMap &row);

// The notice types (whoDo of a special notice).
QString onceType();        // 只提醒一次
QString yearlySolarType(); // 每年公历提醒
QString yearlyLunarType(); // 每年农历提醒

// The reminder of a special notice, keyed by note.id, described as customerName + "：" + subject. "只提醒一次":
// kind "4" at nextTime for 30 minutes; the yearly types: kind "5" on the next solar (29 February: the 28th in a
// common year) or lunar anniversary of nextTime on or after today, howDo days ahead. Throws DbError with the
// user's message when the notice has no date ("请填写提醒日期。"), no known type ("请选择提醒类型。"), days ahead
// outside 0 ... 31, or a lunar type on a date the lunar calendar does not hold.
ReminderEvent notice(const FollowUps::Note &note, const QString &customerName, const QDate &today);

} // namespace CustomerReminders
