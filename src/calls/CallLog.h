#pragma once

#include "common/Clock.h"
#include "common/PhoneNumber.h"

#include <QDateTime>
#include <QSqlDatabase>

#include "data/Db.h"

// The call log S_TelRecord: one row per call.
namespace CallLog {

// The userDefField columns mean something else in every table; in S_TelRecord they hold these.
inline constexpr const char *kRawNumberColumn = "userDefField1"; // the number as the line reported it
inline constexpr const char *kCallKindColumn = "userDefField2"; // "手机来电", "座机来电", "手机去电", "座机去电"
inline constexpr const char *kAreaCodeColumn = "userDefField3";     // of a long-distance caller
inline constexpr const char *kLocalNumberColumn = "userDefField4";  // fixed-line number after the area code
inline constexpr const char *kMobileNumberColumn = "userDefField5"; // mobile callers
inline constexpr const char *kCallTimeColumn = "userDefField10";    // when the call came, stored date and time

// Appends the row of an incoming call (customId -1: no customer) and asks for the dashboard's call counters
// to be refreshed. Returns the row's key.
qint64 logCall(qint64 customId, const PhoneNumber::Parts &caller, const QString &rawNumber, const QString &callKind,
               const QDateTime &when = Clock::current().now(), QSqlDatabase db = Db::connection());

} // namespace CallLog
