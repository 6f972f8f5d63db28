#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The profit of sales bills from the cost of their lines. A line's cost (S_SaleSlave.srefdef1) is copied from
// the goods' cost when the line is sold; a goods sold before its cost was known has a line cost of 0 or null.
// The header keeps the bill's gross profit (mrefDef1 = sum(money - quantity * cost), a missing cost counting
// as 0) and whether every line has a cost (mintDef1 = -1) or not (0).
namespace SaleProfit {

// Sets the cost of that goods' lines in one sale (only the lines without a cost when onlyMissing) and
// recomputes the header, in one transaction. Throws DbError.
void recalc(const QString &saleNo, qint64 goodsId, double cost, bool onlyMissing);

struct Report {
    int sales = 0; // sales updated
    QStringList failures; // one text per sale that could not be updated ("更新销售明细：..." / "更新销售单出错：...")
};
// After a goods' cost was edited: every sale with a line of that goods without a cost gets the cost
// (unrounded as stored on the goods), one transaction per sale; a failing sale is reported and the rest go on.
Report backfillCost(qint64 goodsId, double cost);
// The cost modification window: every line of that goods in the sales dated from..to (either may be null)
// gets the cost, whatever it had.
Report rewriteCost(qint64 goodsId, double cost, const QDate &from, const QDate &to);

// A cost as typed: a decimal number of at least 0 ("12", "1.234", full-width digits too), kept unrounded;
// nothing on anything else.
std::optional<double> parseCost(const QString &text);
// Whether this user may rewrite costs (right L6 forbids seeing and changing purchase prices).
bool mayRewriteCost();
// What rewriteCost reports when the right is missing.
QString forbiddenText();

} // namespace SaleProfit
