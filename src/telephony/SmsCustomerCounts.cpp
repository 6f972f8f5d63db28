/*
 * Registers two per-customer counters keyed by mobile number: sent messages counted through
 * SmsLog, and received ones counted directly in Receive_sms.
 */
#include "SmsCustomerCounts.h"

#include "customers/CustomerActivityCounts.h"
#include "data/Sql.h"
#include "telephony/SmsLog.h"

void registerSmsCustomerCounts()
{
    CustomerActivityCounts::add(CustomerActivityCounts::SmsSent,
                                [](qint64, const QString &mobile) { return SmsLog::countForNumber(mobile); });
    CustomerActivityCounts::add(CustomerActivityCounts::SmsReceived, [](qint64, const QString &mobile) -> qint64 {
        // An empty mobile number gives 0 without running a query.
        return mobile.isEmpty()
                   ? 0
                   : Sql::count(QStringLiteral("SELECT COUNT(*) FROM Receive_sms WHERE MobileNo = ?"), {mobile});
    });
}
