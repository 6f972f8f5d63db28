#include "shell/CoreModules.h"

#include "app/DashboardCounters.h"
#include "calls/CallCounters.h"
#include "calls/CallCustomerCounts.h"
#include "customers/CustomerCounters.h"
#include "mail/MailCounters.h"
#include "mail/MailCustomerHooks.h"
#include "planner/EventStore.h"
#include "shell/SalesCounters.h"
#include "telephony/SmsCounters.h"
#include "telephony/SmsCustomerCounts.h"

void registerCoreModules()
{
    DashboardCounters::Registry &counters = DashboardCounters::Registry::instance();
    registerCustomerCounters(counters);
    registerSmsCounters(counters);
    registerCallCounters(counters);
    registerMailCounters(counters);
    registerSalesCounters(counters);

    // What the customer editor shows of other subsystems' tables: its activity counts and whether a mail
    // account exists.
    registerSmsCustomerCounts();
    registerCallCustomerCounts();
    registerMailCustomerHooks();

    // Reminders of customers, follow-ups and notices are events of the planner.
    static EventStore events;
    ReminderSink::install(&events);
}
