#pragma once

#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsProviders.h"
#include "goods/PurchaseBills.h"
#include "sales/Payouts.h"
#include "sales/SaleLedger.h"

#include <QDate>

// A small ledger that adds up, built without the sales windows: goods bought through PurchaseBills, two sales
// bills written row by row with their stock moved as the bills move it (one unpaid with a return line and a
// fee, one paid), the customer's points and a card log chain. Header-only: the sales tests link the goods
// module, the support library does not.
namespace SaleLedgerFixture {

inline qint64 goods(const QString &name, double cost, const QVariantMap &more = {})
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1, QDate(2026, 3, 1));
    g.set(QStringLiteral("GoodsName"), name);
    g.set(QStringLiteral("GoodsNo"), name);
    g.set(QStringLiteral("GoodsUnit"), QStringLiteral("个"));
    g.set(QStringLiteral("GoodsPrice"), 10.0);
    g.set(QStringLiteral("BuyNowPrice"), cost);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        g.set(it.key(), it.value());
    return GoodsCatalogue::add(g);
}

inline void line(const QString &saleNo, qint64 goodsId, double quantity, double money, double points,
                 const QVariant &cost)
{
    Sql::run(QStringLiteral("INSERT INTO S_SaleSlave(SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney, "
                            "SaleSlavePoint, srefDef1) VALUES(?, ?, ?, ?, ?, ?)"),
             {saleNo, goodsId, quantity, money, points, cost});
    GoodsCatalogue::changeStock(goodsId, -quantity, quantity);
}

struct Ids {
    qint64 cola = 0, water = 0, old = 0, customer = 0;
};

inline Ids build()
{
    Ids ids;
    ids.cola = goods(QStringLiteral("可乐"), 1.005);
    ids.water = goods(QStringLiteral("矿泉水"), 0.333333);
    ids.old = goods(QStringLiteral("旧货"), 2.0, {{QStringLiteral("GoodsStock"), 5.0}});

    GoodsProviders::Provider p;
    p.fields.insert(QStringLiteral("GProviderName"), QStringLiteral("供货商"));
    PurchaseBills::Bill buy = PurchaseBills::newBill(QDate(2026, 3, 2));
    buy.header.providerId = GoodsProviders::save(p);
    buy.lines.clear(); // a new bill starts with one empty line
    for (const auto &[id, quantity] : {std::pair{ids.cola, 10}, std::pair{ids.water, 6}}) {
        PurchaseBills::Line l = *PurchaseBills::putGoods(PurchaseBills::Line(), id);
        l.quantity = quantity;
        l.price = 1.0;
        buy.lines << l;
    }
    PurchaseBills::save(buy);

    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo(CustomName, totalPoint, NowPoint, RemainMoney, RemainCount) "
                            "VALUES(?, ?, ?, ?, ?)"),
             {QStringLiteral("张三"), 2.7, 1.7, 80.0, 3});
    ids.customer = Sql::scalar(QStringLiteral("SELECT MAX(CustomId) FROM S_CustomInfo")).toLongLong();
    // The card: topped up with 100 and 5 uses, then 20 and 2 uses taken; a row that logs the kind only.
    Sql::run(QStringLiteral("INSERT INTO S_MoneyLog(CustomID, LogFlag, OldMoney, NewMoney, OldCounter, NewCounter) "
                            "VALUES(?, 2, 0, 100, 0, 5)"),
             {ids.customer});
    Sql::run(QStringLiteral("INSERT INTO S_MoneyLog(CustomID, LogFlag, OldCardType, newCardType) VALUES(?, 3, 1, 2)"),
             {ids.customer});
    Sql::run(QStringLiteral("INSERT INTO S_MoneyLog(CustomID, LogFlag, OldMoney, NewMoney, OldCounter, NewCounter) "
                            "VALUES(?, 5, 100, 80, 5, 3)"),
             {ids.customer});

    // Unpaid: 3 x 10.05 with a cost of six decimals, one returned; 10 received, a fee of 5.
    Sql::run(QStringLiteral("INSERT INTO S_SaleMaster(SaleNo, SaleDate, CustomID) VALUES(?, ?, ?)"),
             {QStringLiteral("XS1"), QStringLiteral("2026-03-03"), ids.customer});
    line(QStringLiteral("XS1"), ids.cola, 3, 30.15, 3.0, 1.005);
    line(QStringLiteral("XS1"), ids.water, -1, -2.5, -0.5, 0.333333);
    Sql::run(QStringLiteral("INSERT INTO S_RECIEVELIST(SaleNo, RECIEVEDATE, RECIEVEMONEY) VALUES(?, ?, ?)"),
             {QStringLiteral("XS1"), QStringLiteral("2026-03-03"), 10.0});
    Payouts::write({0, QDate(2026, 3, 3), QStringLiteral("运费"), 500, QString(), QStringLiteral("XS1")});
    SaleLedger::recompute(QStringLiteral("XS1"));
    // Paid in full; one line without a cost.
    Sql::run(QStringLiteral("INSERT INTO S_SaleMaster(SaleNo, SaleDate, CustomID) VALUES(?, ?, ?)"),
             {QStringLiteral("XS2"), QStringLiteral("2026-03-04"), ids.customer});
    line(QStringLiteral("XS2"), ids.water, 2, 4.0, 0.2, QVariant());
    Sql::run(QStringLiteral("INSERT INTO S_RECIEVELIST(SaleNo, RECIEVEDATE, RECIEVEMONEY) VALUES(?, ?, ?)"),
             {QStringLiteral("XS2"), QStringLiteral("2026-03-04"), 4.0});
    SaleLedger::recompute(QStringLiteral("XS2"));
    return ids;
}

} // namespace SaleLedgerFixture
