/*
 * Runs one query over S_CustomInfo for the customer picker. Blank text lists every customer;
 * otherwise a row matches when any of five columns contains the text. Rows come back in a fixed
 * order and reading stops at limit.
 */
#include "CustomerPicks.h"

#include "data/Sql.h"

#include <QSqlQuery>

namespace CustomerPicks {

QList<Pick> find(const QString &text, int limit)
{
    // Trimmed first, so text of only spaces counts as empty and lists every customer.
    const QString t = text.trimmed();
    QString sql = QStringLiteral("SELECT CustomID, CustomNo, CustomName, CustomCompany, MobileNo, ContactTel, "
                                 "AlarmContent FROM S_CustomInfo");
    QVariantList values;
    if (!t.isEmpty()) {
        const QString like = Sql::likeContains(t);
        const QString esc = QLatin1String(Sql::likeEscape());
        QStringList conditions;
        for (const char *column : {"CustomNo", "CustomName", "CustomCompany", "MobileNo", "ContactTel"}) {
            // The same contains-pattern is bound once per column, five copies for five
            // placeholders, each LIKE followed by the escape clause from Sql::likeEscape().
            conditions << QLatin1String(column) + QStringLiteral(" LIKE ?") + esc;
            values << like;
        }
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" OR "));
    }
    // CustomID last gives a fixed order among customers with equal numbers and names.
    sql += QStringLiteral(" ORDER BY CustomNo, CustomName, CustomID");
    QSqlQuery q = Sql::exec(sql, values);
    QList<Pick> out;
    // The limit is applied while reading rather than in SQL; a limit of 0 or less yields an empty
    // list.
    while (q.next() && out.size() < limit) {
        Pick p;
        // Value indexes follow the SELECT column order.
        p.id = q.value(0).toLongLong();
        p.customNo = q.value(1).toString();
        p.name = q.value(2).toString();
        p.company = q.value(3).toString();
        p.mobile = q.value(4).toString();
        p.telephone = q.value(5).toString();
        p.cardType = q.value(6).toString();
        out << p;
    }
    return out;
}

} // namespace CustomerPicks
