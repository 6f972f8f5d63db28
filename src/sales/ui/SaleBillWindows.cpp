/*
 * Registers the sales bill window, its line window and the discount calculator with WindowRegistry
 * by class name. Each factory passes the argument map and parent straight to the constructor and
 * makes no right check of its own.
 */
#include "sales/ui/SalesWindows.h"

#include "TFCalDiscount.h"
#include "TFEditGoodsSale.h"
#include "TFModiSaleDetail.h"

#include "app/ui/WindowRegistry.h"

void registerSaleBillWindows()
{
    WindowRegistry::add(QStringLiteral("TFEditGoodsSale"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFEditGoodsSale(args, parent); });
    WindowRegistry::add(QStringLiteral("TFModiSaleDetail"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFModiSaleDetail(args, parent); });
    WindowRegistry::add(QStringLiteral("TFCalDiscount"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFCalDiscount(args, parent); });
}
