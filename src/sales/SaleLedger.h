#pragma once

#include "data/Db.h"

#include <QString>
#include <QStringList>

// The rules that keep the sales ledger adding up, in one place: a bill's derived header fields follow from its
// rows, and the whole ledger can be checked (and its headers and points repaired) against them.
namespace SaleLedger {

// The derived fields of one bill as its rows give them.
struct Derived {
    qint64 moneyFen = 0, profitFen = 0, receivedFen = 0, feesFen = 0;
    bool costComplete = true; // no line without a cost (a bill without lines counts as complete)
};
Derived derive(const QString &saleNo, QSqlDatabase db = Db::connection());

// Recomputes one bill's header from its rows, on the caller's transaction:
//   SaleMoney = sum of the lines' money (fen); mrefDef1 = RoundMoney(sum(money - quantity * cost));
//   mintDef1 = -1 when every line has a cost (srefDef1 not null and not 0), else 0;
//   RECIEVEMONEY = sum of S_RECIEVELIST.RECIEVEMONEY; NOTRECIEVEMONEY = SaleMoney - RECIEVEMONEY;
//   mrefDef2 = sum of S_PayoutList.PayoutMoney with this SaleNo;
//   SendDate: kept when nothing is outstanding and it is set; today when nothing is outstanding and it was
//   null; null whenever money is outstanding (also when more was received than the bill's money).
// Returns whether the bill's SendDate became set by this call (the bill was just paid in full).
// Throws DbError (also when the bill is gone: "该销售单已被删除。").
bool recompute(const QString &saleNo, QSqlDatabase db = Db::connection());

// One inconsistency, as `tangyue-cli check` prints it (one line each, in Chinese, naming the bill, goods,
// customer or card holder and the stored and expected values).
struct Finding {
    enum Kind { Header, PaidDate, Stock, Points, CardLog };
    Kind kind = Header;
    QString text;
};
struct Report {
    QList<Finding> findings;
    bool consistent() const { return findings.isEmpty(); }
};
// Checks the whole ledger: every bill header against its lines, receipts and fees; SendDate against the
// outstanding money; the stock and sold quantity of the goods whose history is complete (GoodsCatalogue) against
// purchases minus sales; each customer's TotalPoint against the sum of their bills' line points; each card
// holder's last log row against RemainMoney and RemainCount. Reads only.
Report check(QSqlDatabase db = Db::connection());
// Recomputes every bill header and brings each customer's TotalPoint to the sum of their line points (NowPoint
// moves by the same difference), in one transaction; returns one line per change made. Stock and card log
// findings are left for a person to look at (a last line "库存/会员卡记录需要人工核对。" says so).
QStringList repair(QSqlDatabase db = Db::connection());

} // namespace SaleLedger
