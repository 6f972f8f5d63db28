/*
 * Registers every goods window by calling each group's registration in turn.
 */
#include "goods/ui/GoodsWindows.h"

void registerGoodsWindows()
{
    registerCatalogueWindows();
    registerGoodsEditorWindows();
    registerPurchaseWindows();
    registerCostWindows();
}
