#pragma once

#include "common/Clock.h"
#include "common/PhoneNumber.h"

#include <QDateTime>
#include <QSqlDatabase>

#include "data/Db.h"

// The call log S_TelRecord: one row per call.
namespace CallLog {

// Appends the row of an incoming call (customId -1: no customer) and asks for the dashboard's call counters
// to be refreshed. Returns the row's key.
qint64 logCall(qint64 customId, const PhoneNumber::Parts &caller, const QString &rawNumber, const QString &callKind,
               const QDateTime &when = Clock::current().now(), QSqlDatabase db = Db::connection());

} // namespace CallLog
