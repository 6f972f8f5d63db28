/*
 * Writes one goods' cost into the sales lines that sold it and recomputes the profit fields of
 * each bill it touched. backfillCost and rewriteCost first collect the sale numbers to update;
 * recalcEach then calls recalcAt once per sale. Each sale gets its own transaction, so a failing
 * sale adds one text to the Report and the loop moves on to the next. parseCost reads a typed
 * cost, and mayRewriteCost gates rewriteCost on right L6.
 */
#include "sales/SaleProfit.h"

#include "common/Dates.h"
#include "common/Money.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "sales/SaleLedger.h"

#include <algorithm>
#include <cmath>

namespace SaleProfit {
namespace {

// The step of recalc that failed decides the text the user reads.
enum class Stage { Lines, Header };

// A line cost is missing when it is null or 0, the same test the back-fill selects by.
const QString kMissing = QStringLiteral("(srefDef1 IS NULL OR srefDef1 = 0)");

// stage is set before each step, so the caller's catch can tell whether the line update or the
// header update threw. commit is reached only after both updates succeed.
void recalcAt(const QString &saleNo, qint64 goodsId, double cost, bool onlyMissing, Stage &stage)
{
    QSqlDatabase db = Db::connection();
    stage = Stage::Lines;
    Transaction tx(db);
    QString setCost = QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = ? WHERE SaleNo = ? AND GoodsLibId = ?");
    if (onlyMissing)
        setCost += QStringLiteral(" AND ") + kMissing;
    Sql::run(setCost, {cost, saleNo, goodsId}, db);

    stage = Stage::Header;
    // derive runs on the same connection inside the open transaction, so the totals it reads
    // include the line costs written just above.
    const SaleLedger::Derived d = SaleLedger::derive(saleNo, db);
    Sql::run(QStringLiteral("UPDATE S_SaleMaster SET mrefDef1 = ?, mintDef1 = ? WHERE SaleNo = ?"),
             {Money::fromFen(d.profitFen), d.costComplete ? -1 : 0, saleNo}, db);
    tx.commit();
}

// stage goes back to Lines for every sale, so one sale's failure does not colour the next sale's
// text. A failure reads, for example, "更新销售明细：" + the DbError message + "（销售单号：S001）".
Report recalcEach(const QStringList &saleNos, qint64 goodsId, double cost, bool onlyMissing)
{
    Report report;
    for (const QString &saleNo : saleNos) {
        Stage stage = Stage::Lines;
        try {
            recalcAt(saleNo, goodsId, cost, onlyMissing, stage);
            ++report.sales;
        } catch (const DbError &e) {
            const QString text =
                stage == Stage::Lines ? QStringLiteral("更新销售明细：") : QStringLiteral("更新销售单出错：");
            // The sale number tells the user which bill to look at; the rest go on.
            report.failures << text + e.message() + QStringLiteral("（销售单号：") + saleNo + QStringLiteral("）");
        }
    }
    return report;
}

// Returns the first column of each row, in the order the query gives.
QStringList saleNumbers(const QString &sql, const QVariantList &values)
{
    QStringList numbers;
    QSqlQuery q = Sql::exec(sql, values);
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

} // namespace

void recalc(const QString &saleNo, qint64 goodsId, double cost, bool onlyMissing)
{
    Stage stage = Stage::Lines;
    recalcAt(saleNo, goodsId, cost, onlyMissing, stage);
}

// Only sales that still have a line of this goods with a null or 0 cost are selected.
// onlyMissing=true keeps lines that already carry a cost. A cost of 0 is refused here, because 0
// is what marks a line as missing a cost.
Report backfillCost(qint64 goodsId, double cost)
{
    // A goods saved without a cost has nothing to give its sales.
    if (!std::isfinite(cost) || cost <= 0)
        return {};
    const QStringList sales = saleNumbers(
        QStringLiteral("SELECT DISTINCT m.SaleNo FROM S_SaleMaster m JOIN S_SaleSlave s ON s.SaleNo = m.SaleNo "
                       "WHERE s.GoodsLibId = ? AND (s.srefDef1 IS NULL OR s.srefDef1 = 0) ORDER BY m.SaleNo"),
        {goodsId});
    return recalcEach(sales, goodsId, cost, true);
}

// Unlike the back-fill, a cost of 0 is accepted here, and onlyMissing=false overwrites every line
// of the goods. Without the right, the Report has no sales and holds only forbiddenText().
Report rewriteCost(qint64 goodsId, double cost, const QDate &from, const QDate &to)
{
    if (!mayRewriteCost())
        return {0, {forbiddenText()}};
    if (!std::isfinite(cost) || cost < 0)
        return {};
    QString sql =
        QStringLiteral("SELECT DISTINCT m.SaleNo FROM S_SaleMaster m JOIN S_SaleSlave s ON s.SaleNo = m.SaleNo "
                       "WHERE s.GoodsLibId = ?");
    QVariantList values{goodsId};
    // Sale dates may carry a time: the end day counts whole.
    if (from.isValid()) {
        sql += QStringLiteral(" AND m.SaleDate >= ?");
        values << Dates::dayStart(from);
    }
    if (to.isValid()) {
        // For example, to = the 5th binds the start of the 6th, so a sale at 18:30 on the 5th
        // still counts.
        sql += QStringLiteral(" AND m.SaleDate < ?");
        values << Dates::nextDayStart(to);
    }
    sql += QStringLiteral(" ORDER BY m.SaleNo");
    return recalcEach(saleNumbers(sql, values), goodsId, cost, false);
}

// Full-width digits and the full-width point are mapped to ASCII first, so "１２．５" becomes "12.5"
// and parses to 12.5.
std::optional<double> parseCost(const QString &text)
{
    QString s;
    for (QChar c : text.trimmed()) {
        const ushort u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19) // full-width digits
            s += QChar(u - 0xFF10 + '0');
        else if (u == 0xFF0E)
            s += QLatin1Char('.');
        else
            s += c;
    }
    // Digits with at most one point; no sign, no exponent, no thousands separators.
    int points = 0, digits = 0;
    for (QChar c : s) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else
            return std::nullopt;
    }
    // Empty text or a lone "." has no digits and yields nothing; "1.2.3" fails on the point count.
    // The cap of 15 digits is the most a double carries exactly.
    if (digits == 0 || points > 1 || digits > 15)
        return std::nullopt;
    bool ok = false;
    const double value = s.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool mayRewriteCost()
{
    return !DataModule::instance().isForbidden(QStringLiteral("L6"));
}

QString forbiddenText()
{
    return QStringLiteral("没有权限修改成本单价（禁止查看进货价格和修改库存）。");
}

} // namespace SaleProfit
