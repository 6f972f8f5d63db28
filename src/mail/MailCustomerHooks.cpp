/*
 * Installs two callbacks for the customer module: a count of S_EmailResult rows for one customId,
 * which ignores its text argument, and a check that at least one sender account exists.
 */
#include "MailCustomerHooks.h"

#include "customers/CustomerActivityCounts.h"
#include "customers/MailAccountCheck.h"
#include "data/Sql.h"

void registerMailCustomerHooks()
{
    CustomerActivityCounts::add(CustomerActivityCounts::MailsSent, [](qint64 customId, const QString &) {
        return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailResult WHERE customId = ?"), {customId});
    });
    MailAccountCheck::install([] { return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailSetup")) > 0; });
}
