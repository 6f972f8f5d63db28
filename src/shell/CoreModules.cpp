#include "shell/CoreModules.h"

#include "app/DashboardCounters.h"
#include "calls/CallCounters.h"
#include "customers/CustomerCounters.h"
#include "mail/MailCounters.h"
#include "shell/SalesCounters.h"
#include "telephony/SmsCounters.h"

void registerCoreModules()
{
    DashboardCounters::Registry &counters = DashboardCounters::Registry::instance();
    registerCustomerCounters(counters);
    registerSmsCounters(counters);
    registerCallCounters(counters);
    registerMailCounters(counters);
    registerSalesCounters(counters);
}
