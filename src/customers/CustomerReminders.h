#pragma once

#include "customers/ReminderEvent.h"

#include <QDate>
#include <QVariantMap>

// The birthday ("2") and service-expiry ("3") reminders of a customer, built from its column values.
namespace CustomerReminders {

ReminderEvent birthday(qint64 customId, const QVariantMap &row, const QDate &today);
ReminderEvent serviceExpiry(qint64 customId, const QVariantMap &row);

// The next solar date of a lunar month and day on or after the reference date (the day before when the
// lunar month is short that year). Invalid outside the calendar's range.
QDate nextLunarBirthday(int lunarMonth, int lunarDay, const QDate &reference);

} // namespace CustomerReminders
