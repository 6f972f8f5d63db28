#include "sales/ui/SalesWindows.h"

void registerSalesWindows()
{
    // One call per group as its windows land.
    registerSaleBillWindows();
    registerReceivableWindows();
}
