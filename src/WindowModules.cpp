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

// Customer activity counts and the mail-account check (customers/CustomerActivityCounts.h,
// customers/MailAccountCheck.h), filled by the subsystems that own those tables.
#include "calls/CallCustomerCounts.h"
#include "mail/MailCustomerHooks.h"
#include "telephony/SmsCustomerCounts.h"

void registerAllWindows()
{
    registerTelephonyWindows();
    registerAppWindows();
    registerCustomersWindows();
    registerMailWindows();
    registerCardsWindows();
    registerSearchWindows();
    registerCallsWindows();

    // The customer editor's counts and the mail-account check, registered with the windows that show them.
    registerSmsCustomerCounts();
    registerCallCustomerCounts();
    registerMailCustomerHooks();
}
