/*
 * Reads one customer's sales from S_SaleMaster for the customer editor. bills returns each bill's
 * number, date and amount as stored text, with the newest date first. totals counts the bills and
 * sums their amounts, rounded to whole yuan.
 */
#include "CustomerSales.h"

#include "data/Sql.h"

namespace CustomerSales {

QList<Bill> bills(qint64 customId)
{
    QList<Bill> out;
    QSqlQuery q =
        Sql::exec(QStringLiteral(
                      "SELECT SaleNo, SaleDate, SaleMoney FROM S_SaleMaster WHERE CustomID = ? ORDER BY SaleDate DESC"),
                  {customId});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

Totals totals(qint64 customId)
{
    Totals t;
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT COUNT(*), SUM(SaleMoney) FROM S_SaleMaster WHERE CustomID = ?"), {customId});
    if (q.next()) {
        t.count = q.value(0).toLongLong();
        t.roundedYuan = qRound64(q.value(1).toDouble());
    }
    return t;
}

} // namespace CustomerSales
