#include "sales/ui/SalesWindows.h"

void registerSalesWindows()
{
    // One call per group as its windows land.
    registerLedgerWindows();
    registerSaleListWindows();
    registerSaleSetupWindows();
    registerReceivableWindows();
}
