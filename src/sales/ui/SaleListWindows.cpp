#include "sales/ui/SalesWindows.h"

#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "sales/SaleBills.h"
#include "sales/ui/TFManGoodsSale.h"
#include "sales/ui/TFRetailSetup.h"
#include "sales/ui/TFSaleList.h"
#include "sales/ui/TFSaveConfirm.h"
#include "sales/ui/TFSearchGoodsSale.h"

namespace {

// A sales window does not open without the right to sell; the refusal is said once, where it was asked for.
template <typename Window> void addGuarded(const QString &name)
{
    WindowRegistry::add(name, [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        if (!SaleBills::maySell()) {
            Prompt::warning(SaleBills::forbiddenText());
            return nullptr;
        }
        return new Window(args, parent);
    });
}

} // namespace

void registerSaleListWindows()
{
    addGuarded<TFManGoodsSale>(QStringLiteral("TFManGoodsSale"));
    addGuarded<TFSearchGoodsSale>(QStringLiteral("TFSearchGoodsSale"));
}

void registerSaleSetupWindows()
{
    addGuarded<TFRetailSetup>(QStringLiteral("TFRetailSetup"));
    addGuarded<TFSaveConfirm>(QStringLiteral("TFSaveConfirm"));
    addGuarded<TFSaleList>(QStringLiteral("TFSaleList"));
}
