#pragma once

namespace DashboardCounters {
class Registry;
}

// The dashboard's counters of new customers and follow-ups (S_CustomInfo, S_CustomHistory).
void registerCustomerCounters(DashboardCounters::Registry &registry);
