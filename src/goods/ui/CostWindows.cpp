/*
 * Registers the cost window, which receives the goods id from the "goodsId" argument; a missing
 * key converts to 0.
 */
#include "goods/ui/GoodsWindows.h"

#include "app/ui/WindowRegistry.h"
#include "goods/ui/TFModiCost.h"

void registerCostWindows()
{
    WindowRegistry::add(QStringLiteral("TFModiCost"), [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        return new TFModiCost(args.value(QStringLiteral("goodsId")).toLongLong(), parent);
    });
}
