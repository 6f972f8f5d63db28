/*
 * Registers the four purchase windows with WindowRegistry, each under its own class name. Each
 * entry is a factory that builds the window from the opener's argument map and parent, so other
 * windows can open them by name, as TFEditGoodsBuy does with TFModiBuyDetail.
 */
#include "goods/ui/GoodsWindows.h"

#include "TFEditGoodsBuy.h"
#include "TFManGoodsBuy.h"
#include "TFModiBuyDetail.h"
#include "TFSearchGoodsBuy.h"

#include "app/ui/WindowRegistry.h"

// The names given here are the strings later passed to WindowRegistry::open.
void registerPurchaseWindows()
{
    WindowRegistry::add(QStringLiteral("TFManGoodsBuy"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFManGoodsBuy(args, parent); });
    WindowRegistry::add(QStringLiteral("TFEditGoodsBuy"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFEditGoodsBuy(args, parent); });
    WindowRegistry::add(QStringLiteral("TFModiBuyDetail"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFModiBuyDetail(args, parent); });
    WindowRegistry::add(QStringLiteral("TFSearchGoodsBuy"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFSearchGoodsBuy(args, parent); });
}
