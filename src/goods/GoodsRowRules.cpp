/*
 * Decides how a goods row is flagged in the catalogue from its warning level, stock and cost, and
 * gives the same tests as SQL text for the search boxes. number turns any QVariant into a double
 * and reports whether it parsed. lowStock and costMissing build on number. flag tries the cost
 * test first, so a row that meets both conditions comes out as CostMissing.
 */
#include "GoodsRowRules.h"

#include "common/Money.h"

namespace GoodsRowRules {
namespace {

// Null, invalid or unparsable values give 0 with present false, so callers can tell a real 0 from
// a blank.
double number(const QVariant &v, bool *present = nullptr)
{
    bool ok = false;
    const double d = (v.isNull() || !v.isValid()) ? 0.0 : v.toDouble(&ok);
    if (present)
        *present = ok;
    return ok ? d : 0.0;
}

} // namespace

bool lowStock(const QVariant &riskyStock, const QVariant &goodsStock)
{
    bool present = false;
    const double level = number(riskyStock, &present);
    if (!present || level <= 0)
        return false;
    return level >= number(goodsStock);
}

bool costMissing(const QVariant &buyNowPrice)
{
    bool present = false;
    const double cost = number(buyNowPrice, &present);
    // Comparing whole cents makes a cost of 0.004 count as missing and 0.005 count as present.
    return !present || Money::toFen(cost) == 0;
}

Flag flag(const QVariant &riskyStock, const QVariant &goodsStock, const QVariant &buyNowPrice)
{
    if (costMissing(buyNowPrice))
        return Flag::CostMissing;
    return lowStock(riskyStock, goodsStock) ? Flag::LowStock : Flag::None;
}

QString lowStockSql()
{
    return QStringLiteral("(g.riskyStock > 0 AND (g.GoodsStock IS NULL OR g.GoodsStock <= g.riskyStock))");
}

QString costMissingSql()
{
    // RoundMoney gives 0 exactly for the values strictly between -0.005 and 0.005 (halves round away from zero).
    return QStringLiteral("(g.BuyNowPrice IS NULL OR (g.BuyNowPrice > -0.005 AND g.BuyNowPrice < 0.005))");
}

} // namespace GoodsRowRules
