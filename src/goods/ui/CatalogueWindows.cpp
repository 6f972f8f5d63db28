/*
 * Registers the catalogue, batch-edit and import windows under their class names so that
 * WindowRegistry can create them by name; only the catalogue's factory passes the caller's
 * argument map on.
 */
#include "goods/ui/GoodsWindows.h"

#include "TFBatchGoodsLib.h"
#include "TFGoodsImport.h"
#include "TFManGoodsLib.h"

#include "app/ui/WindowRegistry.h"

void registerCatalogueWindows()
{
    WindowRegistry::add(QStringLiteral("TFManGoodsLib"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFManGoodsLib(args, parent); });
    WindowRegistry::add(QStringLiteral("TFBatchGoodsLib"),
                        [](QWidget *parent, const QVariantMap &) { return new TFBatchGoodsLib(parent); });
    WindowRegistry::add(QStringLiteral("TFGoodsImport"),
                        [](QWidget *parent, const QVariantMap &) { return new TFGoodsImport(parent); });
}
