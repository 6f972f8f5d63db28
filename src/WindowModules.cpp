// Every subsystem's windows are registered with WindowRegistry here, at program start.
// Add one include and one call per subsystem ui library.
#include "WindowModules.h"

#include "telephony/ui/TelephonyWindows.h"

#include "app/ui/AppWindows.h"

#include "customers/ui/CustomersWindows.h"

#include "mail/ui/MailWindows.h"

#include "cards/ui/CardsWindows.h"

#include "customers/ui/SearchWindows.h"

#include "calls/ui/CallsWindows.h"

#include "planner/ui/PlannerWindows.h"

#include "goods/ui/GoodsWindows.h"

#include "sales/ui/SalesWindows.h"

void registerAllWindows()
{
    registerTelephonyWindows();
    registerAppWindows();
    registerCustomersWindows();
    registerMailWindows();
    registerCardsWindows();
    registerSearchWindows();
    registerCallsWindows();
    registerPlannerWindows();
    registerGoodsWindows();
    registerSalesWindows();
}
