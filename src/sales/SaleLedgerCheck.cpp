/*
 * Checks the stored sales ledger against its own rows and repairs what it can. scan() runs the
 * passes in a fixed order: checkBills fills the sold quantities per goods and the line points per
 * customer, and checkStock and checkPoints need those totals, so they must run after it.
 * customers() is read once and shared by checkPoints and checkCardLog. check() returns only the
 * findings. repair() runs the same scan inside its write transaction, recomputes every flagged
 * bill, moves each flagged customer's points, commits, and adds a last line when stock or card-log
 * findings remain.
 */
#include "sales/SaleLedger.h"

#include "common/Money.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "sales/Payouts.h"
#include "sales/SaleBills.h"
#include "sales/SaleLedgerRows.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>

// The whole-ledger check reads each table once in its stored order (lines, receipts, fees, headers, purchase
// lines, goods, customers, card log) and sums in memory: no query per bill, and no index walk that fetches a
// million rows one by one. A shop's ledger of a few hundred thousand bills is checked in seconds.
namespace SaleLedger {
namespace {

// A quantity or points in hundredths, as the check compares them.
qint64 hundredths(const QVariant &v)
{
    // Null and text that does not parse give 0 here, and NaN or infinity also give 0, so a broken
    // cell still compares as zero; 1.5 becomes 150.
    const double x = v.toDouble();
    return std::isfinite(x) ? std::llround(x * 100) : 0;
}

QString decimal(qint64 hundredths)
{
    // Whole values print without decimals and others with two: 300 gives "3", 250 gives "2.50",
    // and -250 gives "-2.50" because its remainder is -50.
    return QString::number(static_cast<double>(hundredths) / 100.0, 'f', hundredths % 100 == 0 ? 0 : 2);
}

// A null SendDate and a blank or whitespace-only SendDate both count as not paid.
bool blankDate(const QVariant &v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// Each bill's money, profit, cost flag and receipts are folded by the same RowSum that derive()
// uses, so both reach the same fen; pointsFen is the sum of line points in hundredths.
struct Bill {
    RowSum rows;
    qint64 pointsFen = 0;
};

// totalPointFen holds hundredths of a point, remainFen holds fen of the card balance, and
// remainUses holds the card's remaining count.
struct Customer {
    QString name;
    qint64 totalPointFen = 0;
    qint64 remainFen = 0, remainUses = 0;
};

QString customerText(qint64 id, const Customer &c)
{
    return QStringLiteral("客户%1（编号%2）").arg(c.name).arg(id);
}

// What a repair needs besides the findings: the bills to recompute and each customer's points as found.
struct Scan {
    Report report;
    // These are the bill numbers with any Header or PaidDate finding, in SaleMasterID order, and
    // repair() recomputes them.
    QStringList bills;
    // The stored and expected values are in hundredths, and who is reused as the customer text in
    // repair's change lines.
    struct PointFix {
        qint64 customId = 0;
        QString who;
        qint64 storedFen = 0, expectedFen = 0;
    };
    QList<PointFix> points;
};

void add(Scan &scan, Finding::Kind kind, const QString &text)
{
    scan.report.findings.append(Finding{kind, text});
}

// Besides the findings, this fills the two hashes the later passes need: line points per CustomID
// and sold quantity per GoodsLibId, both in hundredths.
void checkBills(Scan &scan, QHash<qint64, qint64> &pointsByCustomer, QHash<qint64, qint64> &soldByGoods,
                QSqlDatabase db)
{
    QHash<QString, Bill> bills;
    QSqlQuery lines = Sql::exec(QStringLiteral("SELECT SaleNo, SaleSlaveMoney, SaleSlaveAmount, srefDef1, "
                                               "SaleSlavePoint, GoodsLibId FROM S_SaleSlave"),
                                {}, db);
    // The lines of a bill mostly lie together: one look-up per bill, not per line.
    QString lastNo;
    Bill *bill = nullptr;
    while (lines.next()) {
        const QString no = lines.value(0).toString();
        // The pointer is fetched again whenever the bill number changes. Entries are inserted only
        // at that moment, so the pointer held for one run of lines stays valid, and a bill whose
        // lines are split apart still lands in its one entry.
        if (!bill || no != lastNo) {
            bill = &bills[no];
            lastNo = no;
        }
        bill->rows.addLine(lines.value(1), lines.value(2), lines.value(3));
        bill->pointsFen += hundredths(lines.value(4));
        // A null GoodsLibId is counted under goods id 0.
        soldByGoods[lines.value(5).toLongLong()] += hundredths(lines.value(2));
    }
    QSqlQuery receipts = Sql::exec(QStringLiteral("SELECT SaleNo, RECIEVEMONEY FROM S_RECIEVELIST"), {}, db);
    while (receipts.next())
        bills[receipts.value(0).toString()].rows.addReceipt(receipts.value(1));
    const QHash<QString, qint64> fees = Payouts::saleTotalsFen(db);

    QSqlQuery headers =
        Sql::exec(QStringLiteral("SELECT SaleNo, CustomID, SaleMoney, mrefDef1, mintDef1, RECIEVEMONEY, "
                                 "NOTRECIEVEMONEY, mrefDef2, SendDate FROM S_SaleMaster ORDER BY SaleMasterID"),
                  {}, db);
    // Only headers are walked, so rows whose SaleNo has no header are never reported.
    while (headers.next()) {
        const QString no = headers.value(0).toString();
        const auto found = bills.constFind(no);
        // A header with no lines and no receipts is compared with an empty Bill: every sum is 0,
        // and the flag expected is -1, because cost counts as complete when there are no lines.
        const Bill bill = found == bills.constEnd() ? Bill{} : *found;
        const Derived d = bill.rows.derived(fees.value(no));
        // Bills without a customer add their points to no one.
        if (!headers.value(1).isNull())
            pointsByCustomer[headers.value(1).toLongLong()] += bill.pointsFen;

        bool off = false;
        // Each money column is converted to fen and compared exactly; a mismatch marks the bill
        // and reports the stored and expected amounts.
        const auto money = [&](int column, const QString &what, qint64 expected) {
            const qint64 stored = Money::toFen(headers.value(column).toDouble());
            if (stored == expected)
                return;
            off = true;
            add(scan, Finding::Header,
                QStringLiteral("销售单%1：%2为%3，按明细应为%4。")
                    .arg(no, what, Money::format(stored), Money::format(expected)));
        };
        money(2, QStringLiteral("销售金额"), d.moneyFen);
        money(3, QStringLiteral("利润"), d.profitFen);
        const int flag = headers.value(4).toInt(); // null counts as 0
        const int expectedFlag = d.costComplete ? -1 : 0;
        if (flag != expectedFlag) {
            off = true;
            add(scan, Finding::Header,
                QStringLiteral("销售单%1：成本标记为%2，按明细应为%3。").arg(no).arg(flag).arg(expectedFlag));
        }
        money(5, QStringLiteral("已收金额"), d.receivedFen);
        // An overpaid bill gives a negative outstanding amount, which is still non-zero, so a set
        // SendDate is reported for it.
        const qint64 outstanding = d.moneyFen - d.receivedFen;
        money(6, QStringLiteral("未收金额"), outstanding);
        money(7, QStringLiteral("费用"), d.feesFen);

        const QVariant paid = headers.value(8);
        // This mirrors recompute's rule: any outstanding money needs a blank date, and zero
        // outstanding needs a set one.
        if (outstanding != 0 && !blankDate(paid)) {
            off = true;
            add(scan, Finding::PaidDate,
                QStringLiteral("销售单%1：尚有未收金额%2，完成收款日期却为%3。")
                    .arg(no, Money::format(outstanding), paid.toString()));
        } else if (outstanding == 0 && blankDate(paid)) {
            off = true;
            add(scan, Finding::PaidDate, QStringLiteral("销售单%1：已全部收款，完成收款日期却没有填写。").arg(no));
        }
        if (off)
            scan.bills << no;
    }
}

// The sold quantities come from the one pass over the sales lines; the purchase lines are read once here.
void checkStock(Scan &scan, const QHash<qint64, qint64> &soldByGoods, QSqlDatabase db)
{
    // Purchases are summed per goods in hundredths, matching the sold totals from checkBills.
    QHash<qint64, qint64> boughtByGoods;
    QSqlQuery bought = Sql::exec(QStringLiteral("SELECT GoodsLibId, BuySlaveAmount FROM S_BuySlave"), {}, db);
    while (bought.next())
        boughtByGoods[bought.value(0).toLongLong()] += hundredths(bought.value(1));
    // Only goods with IntDef2 = 1 are checked. For example, 10 bought and 3 sold expect a stock of
    // 7, which is 1000 - 300 = 700 hundredths.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT GoodsLibId, GoodsNo, GoodsName, GoodsStock, SaleAmount FROM "
                                           "S_GoodsLib WHERE IntDef2 = ? ORDER BY GoodsLibId"),
                            {1}, db);
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const QString goods = QStringLiteral("商品%1（货号%2）").arg(q.value(2).toString(), q.value(1).toString());
        const qint64 sold = soldByGoods.value(id), expected = boughtByGoods.value(id) - sold;
        const qint64 stock = hundredths(q.value(3)), soldStored = hundredths(q.value(4));
        if (stock != expected)
            add(scan, Finding::Stock,
                QStringLiteral("%1：库存为%2，按进货和销售明细应为%3。").arg(goods, decimal(stock), decimal(expected)));
        if (soldStored != sold)
            add(scan, Finding::Stock,
                QStringLiteral("%1：已销数量为%2，按销售明细应为%3。").arg(goods, decimal(soldStored), decimal(sold)));
    }
}

// All customers are read once, keyed by CustomId; if an id repeats, the later row overwrites the
// earlier one.
QHash<qint64, Customer> customers(QSqlDatabase db)
{
    QHash<qint64, Customer> all;
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT CustomId, CustomName, totalPoint, RemainMoney, RemainCount FROM S_CustomInfo"), {}, db);
    while (q.next()) {
        Customer &c = all[q.value(0).toLongLong()];
        c.name = q.value(1).toString();
        c.totalPointFen = hundredths(q.value(2));
        c.remainFen = Money::toFen(q.value(3).toDouble());
        c.remainUses = q.value(4).toLongLong();
    }
    return all;
}

// Ids are sorted so the findings come out in a stable order. A customer with no billed points
// expects 0. Points counted for an id that has no customer row are not reported.
void checkPoints(Scan &scan, const QHash<qint64, qint64> &pointsByCustomer, const QHash<qint64, Customer> &all)
{
    QList<qint64> ids = all.keys();
    std::sort(ids.begin(), ids.end());
    for (const qint64 id : std::as_const(ids)) {
        const Customer &c = all[id];
        const qint64 expected = pointsByCustomer.value(id);
        if (c.totalPointFen == expected)
            continue;
        const QString who = customerText(id, c);
        add(scan, Finding::Points,
            QStringLiteral("%1：历史总积分为%2，按销售明细应为%3。")
                .arg(who, decimal(c.totalPointFen), decimal(expected)));
        scan.points.append({id, who, c.totalPointFen, expected});
    }
}

// The card log is a chain: each row starts where the one before ended, and the last one ends at the balance.
// A row that logs another item (kind, points, expiry) leaves money or uses null and does not break the chain.
void checkCardLog(Scan &scan, const QHash<qint64, Customer> &all, QSqlDatabase db)
{
    // Ordering by customer, then by log id, keeps each customer's rows together and in chain
    // order, which the single pass below relies on.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustomID, MoneyLogId, OldMoney, NewMoney, OldCounter, NewCounter "
                                           "FROM S_MoneyLog WHERE CustomID IS NOT NULL ORDER BY CustomID, MoneyLogId"),
                            {}, db);
    qint64 current = 0;
    bool any = false;
    std::optional<qint64> lastFen, lastUses;
    // finish() compares the last non-null new money and new count with the customer's balance. A
    // chain that never set one of them skips that comparison.
    const auto finish = [&] {
        if (!any)
            return;
        const auto c = all.constFind(current);
        if (c == all.constEnd())
            return; // the log of a removed customer has no balance to match
        const QString who = customerText(current, *c);
        if (lastFen && *lastFen != c->remainFen)
            add(scan, Finding::CardLog,
                QStringLiteral("%1：会员卡余额为%2，最后一条会员卡记录为%3。")
                    .arg(who, Money::format(c->remainFen), Money::format(*lastFen)));
        if (lastUses && *lastUses != c->remainUses)
            add(scan, Finding::CardLog,
                QStringLiteral("%1：会员卡余次数为%2，最后一条会员卡记录为%3。")
                    .arg(who)
                    .arg(c->remainUses)
                    .arg(*lastUses));
    };
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // When the customer changes, the previous customer's chain is closed first and both last
        // values are reset, so chains never link across customers.
        if (!any || id != current) {
            finish();
            current = id;
            any = true;
            lastFen.reset();
            lastUses.reset();
        }
        const qint64 logId = q.value(1).toLongLong();
        const QString who = all.contains(id) ? customerText(id, all[id]) : QStringLiteral("客户编号%1").arg(id);
        // A customer's first row is never compared with anything. For example, if one row ends at
        // 100.00 and the next starts at 90.00, that pair is reported.
        if (!q.value(2).isNull() && lastFen && Money::toFen(q.value(2).toDouble()) != *lastFen)
            add(scan, Finding::CardLog,
                QStringLiteral("%1：会员卡记录%2的原金额%3与上一条记录的新金额%4不符。")
                    .arg(who)
                    .arg(logId)
                    .arg(Money::format(Money::toFen(q.value(2).toDouble())), Money::format(*lastFen)));
        if (!q.value(4).isNull() && lastUses && q.value(4).toLongLong() != *lastUses)
            add(scan, Finding::CardLog,
                QStringLiteral("%1：会员卡记录%2的原次数%3与上一条记录的新次数%4不符。")
                    .arg(who)
                    .arg(logId)
                    .arg(q.value(4).toLongLong())
                    .arg(*lastUses));
        // A null new value leaves the previous one in place, so rows that log other items carry
        // the chain through.
        if (!q.value(3).isNull())
            lastFen = Money::toFen(q.value(3).toDouble());
        if (!q.value(5).isNull())
            lastUses = q.value(5).toLongLong();
    }
    // This closes the last customer's chain, which no change of id triggered.
    finish();
}

Scan scan(QSqlDatabase db)
{
    Scan s;
    QHash<qint64, qint64> pointsByCustomer, soldByGoods;
    checkBills(s, pointsByCustomer, soldByGoods, db);
    checkStock(s, soldByGoods, db);
    const QHash<qint64, Customer> all = customers(db);
    checkPoints(s, pointsByCustomer, all);
    checkCardLog(s, all, db);
    return s;
}

} // namespace

Report check(QSqlDatabase db)
{
    return scan(db).report;
}

QStringList repair(QSqlDatabase db)
{
    // The sell permission is tested before the transaction is opened, so a refused repair writes
    // nothing.
    if (!SaleBills::maySell())
        throw DbError(SaleBills::forbiddenText());
    Transaction tx(db);
    // Checked inside the write transaction: no other station changes a bill or a point between the check and
    // the repair, so the point differences applied below are the ones found.
    const Scan s = scan(db);
    QStringList changes;
    // recompute's paid-now result is not needed here; each flagged bill gets one change line.
    for (const QString &no : s.bills) {
        recompute(no, db);
        changes << QStringLiteral("销售单%1：已按明细重新计算。").arg(no);
    }
    // For example, stored 120 and expected 150 set totalPoint to 150 and raise NowPoint by 30; a
    // null NowPoint starts from 0.
    for (const Scan::PointFix &p : s.points) {
        // NowPoint moves by the same difference, relatively, so points the customer spent stay spent.
        Sql::run(QStringLiteral("UPDATE S_CustomInfo SET totalPoint = ?, NowPoint = COALESCE(NowPoint, 0) + ? "
                                "WHERE CustomId = ?"),
                 {Money::fromFen(p.expectedFen), Money::fromFen(p.expectedFen - p.storedFen), p.customId}, db);
        changes << QStringLiteral("%1：历史总积分由%2改为%3，当前积分相应调整%4。")
                       .arg(p.who, decimal(p.storedFen), decimal(p.expectedFen), decimal(p.expectedFen - p.storedFen));
    }
    // The manual-check note is worked out from the same scan, after the commit, and is never
    // written to the database.
    tx.commit();
    const bool byHand = std::any_of(s.report.findings.cbegin(), s.report.findings.cend(), [](const Finding &f) {
        return f.kind == Finding::Stock || f.kind == Finding::CardLog;
    });
    if (byHand)
        changes << QStringLiteral("库存/会员卡记录需要人工核对。");
    return changes;
}

} // namespace SaleLedger
