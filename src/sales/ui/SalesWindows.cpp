/*
 * Registers every group of sales windows with WindowRegistry, one group after another.
 */
#include "sales/ui/SalesWindows.h"

void registerSalesWindows()
{
    registerSaleBillWindows();
    registerSaleListWindows();
    registerReceivableWindows();
    registerSaleSetupWindows();
    registerLedgerWindows();
}
