#pragma once

#include <QVariant>

// How a goods row is flagged in the catalogue: green when its cost is missing (the sales would store no cost
// and the profit figures go wrong), red when its stock is at or below its warning level. Green wins.
namespace GoodsRowRules {

enum class Flag { None, LowStock, CostMissing };

// riskyStock > 0 and riskyStock >= stock, compared as numbers (a level of 0.5 warns at 0.4); a missing stock
// counts as 0, a missing or non-positive level never warns.
bool lowStock(const QVariant &riskyStock, const QVariant &goodsStock);
// The cost rounded to cents is 0, or there is none.
bool costMissing(const QVariant &buyNowPrice);
Flag flag(const QVariant &riskyStock, const QVariant &goodsStock, const QVariant &buyNowPrice);

// The same conditions as SQL over S_GoodsLib under the alias g (no values to bind), for the search boxes.
QString lowStockSql();
QString costMissingSql();

} // namespace GoodsRowRules
