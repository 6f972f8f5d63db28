/*
 * Writes one S_TelRecord row per call, mapping the parts of the caller's number into the
 * userDefField columns named in the header.
 */
#include "CallLog.h"

#include "app/CounterRefresh.h"
#include "common/Dates.h"
#include "data/Sql.h"

namespace CallLog {

qint64 logCall(qint64 customId, const PhoneNumber::Parts &caller, const QString &rawNumber, const QString &callKind,
               const QDateTime &when, QSqlDatabase db)
{
    // The statement is built once, because the column names are constants.
    static const QString sql =
        QStringLiteral("INSERT INTO S_TelRecord(CustomId, %1, %2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .arg(QLatin1String(kRawNumberColumn), QLatin1String(kCallKindColumn), QLatin1String(kAreaCodeColumn),
                 QLatin1String(kLocalNumberColumn), QLatin1String(kMobileNumberColumn), QLatin1String(kCallTimeColumn));
    const QSqlQuery q = Sql::exec(sql,
                                  {customId, rawNumber, callKind, caller.areaCode, caller.localNumber,
                                   caller.mobileNumber, Dates::toStorage(when)},
                                  db);
    const qint64 id = Sql::lastInsertId(q);
    // The refresh is requested only after the insert has run and its key has been read.
    CounterRefresh::request(CounterRefresh::Calls);
    return id;
}

} // namespace CallLog
