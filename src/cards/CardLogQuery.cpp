/*
 * Reads the card log joined with customer details, sums it per flag over a date range, and deletes
 * rows through the card account. Each optional filter adds one condition and one bound value, in
 * the same order.
 */
#include "CardLogQuery.h"

#include "customers/CardAccount.h"

#include "cards/CardLedger.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

namespace CardLogQuery {

QList<Row> rows(const Filter &f)
{
    // The always-true condition lets every filter start with AND.
    QString sql = QStringLiteral(
        "SELECT l.MoneyLogId, l.LogTime, c.CustomNo, c.CustomName, l.LogFlag, l.OldMoney, l.NewMoney, l.NewPoint, "
        "l.NewCounter, l.OldCardType, l.newCardType, l.OldEndDate, l.newEndDate, c.CustomSex, c.mobileNo, "
        "c.ContactTel FROM S_MoneyLog l JOIN S_CustomInfo c ON c.CustomId = l.CustomID WHERE 1 = 1");
    QVariantList values;
    if (f.from) {
        sql += QStringLiteral(" AND l.LogTime >= ?");
        // From is inclusive from the day's start and to is exclusive at the next day's start, so
        // both end days count whole.
        values << Dates::dayStart(*f.from);
    }
    if (f.to) {
        sql += QStringLiteral(" AND l.LogTime < ?");
        values << Dates::nextDayStart(*f.to);
    }
    if (f.customId) {
        sql += QStringLiteral(" AND l.CustomID = ?");
        values << *f.customId;
    }
    // The log id breaks ties between rows written in the same moment.
    sql += QStringLiteral(" ORDER BY l.LogTime DESC, l.MoneyLogId DESC");
    QList<Row> out;
    QSqlQuery q = Sql::exec(sql, values);
    while (q.next()) {
        Row r;
        r.logId = q.value(0).toLongLong();
        r.time = q.value(1).toString();
        r.customNo = q.value(2).toString();
        r.customName = q.value(3).toString();
        r.flag = q.value(4).toInt();
        r.oldFen = Money::toFen(q.value(5).toDouble());
        r.newFen = Money::toFen(q.value(6).toDouble());
        // Only one of the two amounts is set per row: a top-up from 50.00 to 80.00 puts in 3000
        // fen, and a deduction from 80.00 to 65.50 spends 1450 fen.
        if (CardLedger::isPutIn(r.flag))
            r.putInFen = r.newFen - r.oldFen;
        else
            r.spentFen = r.oldFen - r.newFen;
        r.points = q.value(7).toDouble();
        r.uses = q.value(8).toLongLong();
        r.oldCardType = q.value(9).toInt();
        r.newCardType = q.value(10).toInt();
        r.oldEnd = q.value(11).toString();
        r.newEnd = q.value(12).toString();
        r.sex = q.value(13).toString();
        r.mobile = q.value(14).toString();
        r.telephone = q.value(15).toString();
        out << r;
    }
    return out;
}

bool remove(const QList<qint64> &ids, QString *error)
{
    try {
        CardAccount::removeLogRows(ids);
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

QList<Total> totals(const std::optional<QDate> &from, const QDate &to)
{
    // Sums are of each row's change (new minus old), so a group's total is the net money and uses
    // moved by that flag.
    QString sql = QStringLiteral("SELECT LogFlag, COUNT(*), SUM(NewMoney - OldMoney), SUM(NewCounter - OldCounter) "
                                 "FROM S_MoneyLog WHERE LogTime < ?");
    // The end day is required; without from, every row before it counts.
    QVariantList values{Dates::nextDayStart(to)};
    if (from) {
        sql += QStringLiteral(" AND LogTime >= ?");
        values << Dates::dayStart(*from);
    }
    sql += QStringLiteral(" GROUP BY LogFlag ORDER BY LogFlag");
    QList<Total> out;
    QSqlQuery q = Sql::exec(sql, values);
    while (q.next())
        out << Total{q.value(0).toInt(), q.value(1).toLongLong(), Money::toFen(q.value(2).toDouble()),
                     q.value(3).toLongLong()};
    return out;
}

} // namespace CardLogQuery
