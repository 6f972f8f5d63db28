#pragma once

#include "data/Sql.h"

#include <QVariant>
#include <QVariantList>

// Sales bills written straight into the tables, for tests of what reads or recomputes them.
namespace SaleRows {

// A bill header with a known profit and flag, so that a test sees whether they were recomputed.
inline void addSale(const QString &saleNo, const QString &saleDate, double profit = 999, int flag = 7)
{
    Sql::run(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, CustomID, mrefDef1, mintDef1) "
                            "VALUES (?, ?, 0, 1, ?, ?)"),
             {saleNo, saleDate, profit, flag});
}

// cost: an invalid QVariant stores NULL. Returns the line's id.
inline qint64 addLine(const QString &saleNo, qint64 goodsId, const QVariant &money, const QVariant &amount,
                      const QVariant &cost)
{
    auto orNull = [](const QVariant &v) { return v.isValid() ? v : QVariant(QMetaType(QMetaType::Double)); };
    const QSqlQuery q =
        Sql::exec(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveMoney, SaleSlaveAmount, "
                                 "srefDef1) VALUES (?, ?, ?, ?, ?)"),
                  {saleNo, goodsId, orNull(money), orNull(amount), orNull(cost)});
    return Sql::lastInsertId(q);
}

inline QVariant lineCost(qint64 lineId)
{
    return Sql::scalar(QStringLiteral("SELECT srefDef1 FROM S_SaleSlave WHERE SaleSlaveID = ?"), {lineId});
}

inline QVariant profit(const QString &saleNo)
{
    return Sql::scalar(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
}

inline QVariant flag(const QString &saleNo)
{
    return Sql::scalar(QStringLiteral("SELECT mintDef1 FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
}

} // namespace SaleRows
