#pragma once

#include "customers/ReminderEvent.h"

#include <QDate>
#include <QVariantMap>

// The birthday ("2") and service-expiry ("3") reminders of a customer, built from its column values.
namespace CustomerReminders {

ReminderEvent birthday(qint64 customId, const QVariantMap &row, const QDate &today);
ReminderEvent serviceExpiry(qint64 customId, const QVariantMap &row);

} // namespace CustomerReminders
