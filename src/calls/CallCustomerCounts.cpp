/*
 * Adds a Calls count to CustomerActivityCounts that counts the customer's S_TelRecord rows by
 * CustomId; the string argument is not used.
 */
#include "CallCustomerCounts.h"

#include "customers/CustomerActivityCounts.h"
#include "data/Sql.h"

void registerCallCustomerCounts()
{
    CustomerActivityCounts::add(CustomerActivityCounts::Calls, [](qint64 customId, const QString &) {
        return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_TelRecord WHERE CustomId = ?"), {customId});
    });
}
