/*
 * Reads and writes the rows of S_PayoutList and keeps the item names of S_PayoutType in step with
 * them. write trims and requires the item name. It inserts when the id is 0 and updates otherwise,
 * then adds a name not yet listed in S_PayoutType. byId and ofSale share kColumns and fromRow, so
 * the column order of the one must match the indexes of the other. Money is held in fen and turned
 * into and out of the stored decimal by Money on each row.
 */
#include "sales/Payouts.h"

#include "common/Clock.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "data/DbError.h"
#include "data/Sql.h"

namespace Payouts {
namespace {

// Blank text is stored as Sql::nullText() instead of an empty string, so a payout with no memo or
// no bill keeps those columns null; saleTotalsFen leaves out both null and empty SaleNo.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? Sql::nullText() : QVariant(text);
}

// The indexes follow the column order of kColumns; the stored decimal money is turned into fen row
// by row.
Payout fromRow(const QSqlQuery &q)
{
    Payout p;
    p.id = q.value(0).toLongLong();
    p.date = Dates::parseDate(q.value(1).toString());
    p.item = q.value(2).toString();
    p.moneyFen = Money::toFen(q.value(3).toDouble());
    p.memo = q.value(4).toString();
    p.saleNo = q.value(5).toString();
    return p;
}

// Ends with a space so that a WHERE clause can be appended directly.
const char kColumns[] =
    "SELECT PayoutListID, PayoutDate, PayoutName, PayoutMoney, PayoutListMemo, SaleNo FROM S_PayoutList ";

} // namespace

qint64 write(const Payout &payout, QSqlDatabase db)
{
    const QString item = payout.item.trimmed();
    if (item.isEmpty())
        throw DbError(QStringLiteral("请选择支出项目。"));
    // An invalid date is stored as today's date from Clock::current().
    const QString day = Dates::toStorage(payout.date.isValid() ? payout.date : Clock::current().today());
    const QVariantList values{day, item, Money::fromFen(payout.moneyFen), textOrNull(payout.memo),
                              textOrNull(payout.saleNo)};
    qint64 id = payout.id;
    // Id 0 inserts and takes the new id from the insert; any other id updates, and an update that
    // touches no row means the payout was deleted.
    if (id == 0) {
        const QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney, "
                                                     "PayoutListMemo, SaleNo) VALUES (?, ?, ?, ?, ?)"),
                                      values, db);
        id = Sql::lastInsertId(q);
    } else if (Sql::run(QStringLiteral("UPDATE S_PayoutList SET PayoutDate = ?, PayoutName = ?, PayoutMoney = ?, "
                                       "PayoutListMemo = ?, SaleNo = ? WHERE PayoutListID = ?"),
                        values + QVariantList{id}, db) != 1) {
        throw DbError(QStringLiteral("该记录已被删除。"));
    }
    // A name typed for the first time joins the item list, with only its name.
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_PayoutType WHERE PayoutName = ?"), {item}, db) == 0)
        Sql::run(QStringLiteral("INSERT INTO S_PayoutType (PayoutName) VALUES (?)"), {item}, db);
    return id;
}

QString remove(qint64 id, QSqlDatabase db)
{
    // The SaleNo is read before the delete because the row is gone afterwards; the caller uses it
    // to know which bill to recompute.
    const QVariant saleNo =
        Sql::scalar(QStringLiteral("SELECT SaleNo FROM S_PayoutList WHERE PayoutListID = ?"), {id}, db);
    Sql::run(QStringLiteral("DELETE FROM S_PayoutList WHERE PayoutListID = ?"), {id}, db);
    return saleNo.toString();
}

std::optional<Payout> byId(qint64 id, QSqlDatabase db)
{
    QSqlQuery q = Sql::exec(QString::fromLatin1(kColumns) + QStringLiteral("WHERE PayoutListID = ?"), {id}, db);
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

QList<Payout> ofSale(const QString &saleNo, QSqlDatabase db)
{
    QList<Payout> out;
    QSqlQuery q = Sql::exec(QString::fromLatin1(kColumns) +
                                QStringLiteral("WHERE SaleNo = ? ORDER BY PayoutDate DESC, PayoutListID DESC"),
                            {saleNo}, db);
    while (q.next())
        out << fromRow(q);
    return out;
}

qint64 saleTotalFen(const QString &saleNo, QSqlDatabase db)
{
    qint64 fen = 0;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT PayoutMoney FROM S_PayoutList WHERE SaleNo = ?"), {saleNo}, db);
    while (q.next())
        fen += Money::toFen(q.value(0).toDouble());
    return fen;
}

QHash<QString, qint64> saleTotalsFen(QSqlDatabase db)
{
    QHash<QString, qint64> totals;
    // Only rows with a non-null, non-empty SaleNo count; the empty string is bound as a parameter.
    // A bill without fees gets no key.
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT SaleNo, PayoutMoney FROM S_PayoutList WHERE SaleNo IS NOT NULL AND SaleNo <> ?"),
        {QString(QLatin1String(""))}, db);
    while (q.next())
        totals[q.value(0).toString()] += Money::toFen(q.value(1).toDouble());
    return totals;
}

QStringList itemNames()
{
    QStringList names;
    // Runs on the default connection of Sql::exec. Empty names are skipped and a repeated name
    // keeps its first place.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT PayoutName FROM S_PayoutType ORDER BY PayoutNo, PayoutTypeId"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

} // namespace Payouts
