/*
 * Registers the five receivable windows with WindowRegistry, each under its class name. Each
 * factory builds the window from the caller's argument map and parent. No right check is made at
 * registration: the factory always returns a new window.
 */
#include "sales/ui/SalesWindows.h"

#include "TFEditPayoutList.h"
#include "TFEditRecieveList.h"
#include "TFRecieveList.h"
#include "TFSaleDec.h"
#include "TFSalePay.h"

#include "app/ui/WindowRegistry.h"

void registerReceivableWindows()
{
    // The registered name is the key that WindowRegistry::open and create look windows up by, so
    // it must match the names the sales bill window asks for.
    WindowRegistry::add(QStringLiteral("TFRecieveList"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFRecieveList(args, parent); });
    WindowRegistry::add(QStringLiteral("TFEditRecieveList"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFEditRecieveList(args, parent); });
    WindowRegistry::add(QStringLiteral("TFSalePay"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFSalePay(args, parent); });
    WindowRegistry::add(QStringLiteral("TFEditPayoutList"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFEditPayoutList(args, parent); });
    WindowRegistry::add(QStringLiteral("TFSaleDec"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFSaleDec(args, parent); });
}
