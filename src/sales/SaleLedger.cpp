#include "sales/SaleLedger.h"

#include "common/Clock.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "sales/Payouts.h"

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

Derived derive(const QString &saleNo, QSqlDatabase db)
{
    Derived d;
    QSqlQuery lines =
        Sql::exec(QStringLiteral("SELECT SaleSlaveMoney, SaleSlaveAmount, srefDef1 FROM S_SaleSlave WHERE SaleNo = ?"),
                  {saleNo}, db);
    qint64 profitNano = 0;
    while (lines.next()) {
        const double money = lines.value(0).toDouble();
        const double amount = lines.value(1).toDouble();
        const double cost = lines.value(2).toDouble();
        d.moneyFen += Money::toFen(money);
        // A missing cost counts as 0 and marks the profit incomplete.
        profitNano += toNano(money) - toNano(amount * cost);
        if (lines.value(2).isNull() || Money::toFen(cost) == 0)
            d.costComplete = false;
    }
    d.profitFen = nanoToFen(profitNano);
    QSqlQuery received =
        Sql::exec(QStringLiteral("SELECT RECIEVEMONEY FROM S_RECIEVELIST WHERE SaleNo = ?"), {saleNo}, db);
    while (received.next())
        d.receivedFen += Money::toFen(received.value(0).toDouble());
    d.feesFen = Payouts::saleTotalFen(saleNo, db);
    return d;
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
