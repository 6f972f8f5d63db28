#include "CallLog.h"

#include "app/CounterRefresh.h"
#include "common/Dates.h"
#include "data/Sql.h"

namespace CallLog {

qint64 logCall(qint64 customId, const PhoneNumber::Parts &caller, const QString &rawNumber, const QString &callKind,
               const QDateTime &when, QSqlDatabase db)
{
    const QSqlQuery q = Sql::exec(
        QStringLiteral("INSERT INTO S_TelRecord(CustomId, userDefField1, userDefField2, userDefField3, userDefField4, "
                       "userDefField5, userDefField10) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {customId, rawNumber, callKind, caller.areaCode, caller.localNumber, caller.mobileNumber,
         Dates::toStorage(when)},
        db);
    const qint64 id = Sql::lastInsertId(q);
    CounterRefresh::request(CounterRefresh::Calls);
    return id;
}

} // namespace CallLog
