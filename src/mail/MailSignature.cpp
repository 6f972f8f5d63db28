/*
 * Reads the first S_EmailSetup row: with no row, exists stays false; a non-zero isSign yields the
 * signature text as HTML after three line breaks, with each CR becoming <br>.
 */
#include "mail/MailSignature.h"

#include "data/Sql.h"

namespace MailSignature {

Setup read()
{
    Setup s;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT isSign, signText FROM S_EmailSetup"));
    if (!q.next())
        return s;
    s.exists = true;
    if (q.value(0).toInt() != 0)
        s.html =
            QStringLiteral("<BR><BR><BR>") + q.value(1).toString().replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return s;
}

} // namespace MailSignature
