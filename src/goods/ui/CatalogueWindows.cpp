#include "goods/ui/GoodsWindows.h"

#include "app/ui/WindowRegistry.h"

void registerCatalogueWindows()
{
}
