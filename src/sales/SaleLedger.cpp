#include "sales/SaleLedger.h"

#include "common/Clock.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "sales/Payouts.h"
#include "sales/SaleLedgerRows.h"

#include <algorithm>
#include <cmath>

namespace SaleLedger {
namespace {

// Profit is summed in billionths of a yuan: a cost kept with up to six decimals times a quantity with up to
// three stays exact, and the bill's total is rounded to fen once, half away from zero, as RoundMoney does.
constexpr qint64 kNanoPerFen = 10'000'000;

qint64 toNano(double yuan)
{
    if (!std::isfinite(yuan))
        return 0;
    // Nine billion yuan on one line is far beyond a shop's bill; clamping keeps llround defined.
    return std::llround(std::clamp(yuan, -9e9, 9e9) * 1e9);
}

qint64 nanoToFen(qint64 nano)
{
    const qint64 half = kNanoPerFen / 2;
    return nano >= 0 ? (nano + half) / kNanoPerFen : -((-nano + half) / kNanoPerFen);
}

} // namespace

void RowSum::addLine(const QVariant &money, const QVariant &amount, const QVariant &cost)
{
    const double m = money.toDouble();
    const double c = cost.toDouble();
    m_d.moneyFen += Money::toFen(m);
    // A missing cost counts as 0 and marks the profit incomplete.
    m_profitNano += toNano(m) - toNano(amount.toDouble() * c);
    if (cost.isNull() || Money::toFen(c) == 0)
        m_d.costComplete = false;
}

void RowSum::addReceipt(const QVariant &money)
{
    m_d.receivedFen += Money::toFen(money.toDouble());
}

Derived RowSum::derived(qint64 feesFen) const
{
    Derived d = m_d;
    d.profitFen = nanoToFen(m_profitNano);
    d.feesFen = feesFen;
    return d;
}

Derived derive(const QString &saleNo, QSqlDatabase db)
{
    RowSum sum;
    QSqlQuery lines =
        Sql::exec(QStringLiteral("SELECT SaleSlaveMoney, SaleSlaveAmount, srefDef1 FROM S_SaleSlave WHERE SaleNo = ?"),
                  {saleNo}, db);
    while (lines.next())
        sum.addLine(lines.value(0), lines.value(1), lines.value(2));
    QSqlQuery received =
        Sql::exec(QStringLiteral("SELECT RECIEVEMONEY FROM S_RECIEVELIST WHERE SaleNo = ?"), {saleNo}, db);
    while (received.next())
        sum.addReceipt(received.value(0));
    return sum.derived(Payouts::saleTotalFen(saleNo, db));
}

bool recompute(const QString &saleNo, QSqlDatabase db)
{
    QSqlQuery header = Sql::exec(QStringLiteral("SELECT SendDate FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo}, db);
    if (!header.next())
        throw DbError(QStringLiteral("该销售单已被删除。"));
    const bool wasPaid = !header.value(0).isNull() && !header.value(0).toString().trimmed().isEmpty();
    const Derived d = derive(saleNo, db);
    const qint64 outstanding = d.moneyFen - d.receivedFen;
    QVariant sendDate;
    bool nowPaid = false;
    if (outstanding != 0) {
        sendDate = Sql::nullText();
    } else if (wasPaid) {
        sendDate = header.value(0);
    } else {
        sendDate = Dates::toStorage(Clock::current().today());
        nowPaid = true;
    }
    Sql::run(QStringLiteral("UPDATE S_SaleMaster SET SaleMoney = ?, mrefDef1 = ?, mintDef1 = ?, RECIEVEMONEY = ?, "
                            "NOTRECIEVEMONEY = ?, mrefDef2 = ?, SendDate = ? WHERE SaleNo = ?"),
             {Money::fromFen(d.moneyFen), Money::fromFen(d.profitFen), d.costComplete ? -1 : 0,
              Money::fromFen(d.receivedFen), Money::fromFen(outstanding), Money::fromFen(d.feesFen), sendDate, saleNo},
             db);
    return nowPaid;
}

} // namespace SaleLedger
