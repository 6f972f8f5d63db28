/*
 * Registers the goods editor, shipping-list, category and supplier windows with WindowRegistry.
 * The category and supplier editors take a single id from the arguments, where a missing key gives
 * 0; the other windows receive either the whole argument map or nothing.
 */
#include "goods/ui/GoodsWindows.h"

#include "TFEditGoodsLib.h"
#include "TFEditGoodsType.h"
#include "TFEditProvider.h"
#include "TFHowSendList.h"
#include "TFManGoodsType.h"
#include "TFManProvider.h"

#include "app/ui/WindowRegistry.h"

void registerGoodsEditorWindows()
{
    WindowRegistry::add(QStringLiteral("TFEditGoodsLib"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFEditGoodsLib(args, parent); });
    WindowRegistry::add(QStringLiteral("TFHowSendList"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFHowSendList(args, parent); });
    WindowRegistry::add(QStringLiteral("TFManGoodsType"),
                        [](QWidget *parent, const QVariantMap &) { return new TFManGoodsType(parent); });
    WindowRegistry::add(QStringLiteral("TFEditGoodsType"), [](QWidget *parent, const QVariantMap &args) {
        // Without "typeId" the editor gets 0, the case the window list describes as adding a
        // category.
        return new TFEditGoodsType(args.value(QStringLiteral("typeId")).toLongLong(), parent);
    });
    WindowRegistry::add(QStringLiteral("TFManProvider"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFManProvider(args, parent); });
    WindowRegistry::add(QStringLiteral("TFEditProvider"), [](QWidget *parent, const QVariantMap &args) {
        // Likewise, a missing "providerId" gives 0, which is the add case.
        return new TFEditProvider(args.value(QStringLiteral("providerId")).toLongLong(), parent);
    });
}
