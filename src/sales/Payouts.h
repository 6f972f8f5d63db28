#pragma once

#include "data/Db.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Payouts (S_PayoutList) and their item names (S_PayoutType): the one writer of both tables. A payout with a
// SaleNo is a fee of that sales bill; SaleBills adds and removes those inside the bill's transaction.
namespace Payouts {

struct Payout {
    qint64 id = 0;       // PayoutListID; 0 for a new one
    QDate date;          // PayoutDate
    QString item;        // PayoutName, required
    qint64 moneyFen = 0; // PayoutMoney
    QString memo;        // PayoutListMemo
    QString saleNo;      // empty for an ordinary payout
};

// Writes the payout (insert when id is 0) on the caller's transaction and adds a new item name to the item
// list; refused with "请选择支出项目。" when the item is empty. Returns the id. Throws DbError.
qint64 write(const Payout &payout, QSqlDatabase db = Db::connection());
// Deletes one payout; returns its SaleNo (empty when it had none or was gone). Throws DbError.
QString remove(qint64 id, QSqlDatabase db = Db::connection());
std::optional<Payout> byId(qint64 id, QSqlDatabase db = Db::connection());
// The payouts of one sales bill, newest first.
QList<Payout> ofSale(const QString &saleNo, QSqlDatabase db = Db::connection());
// Sum of the payouts of one bill in fen.
qint64 saleTotalFen(const QString &saleNo, QSqlDatabase db = Db::connection());
// The same for every bill that has fees, in one pass (the ledger check).
QHash<QString, qint64> saleTotalsFen(QSqlDatabase db = Db::connection());
// The item names ordered by PayoutNo, for the item box.
QStringList itemNames();

} // namespace Payouts
