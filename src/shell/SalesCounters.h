#pragma once

namespace DashboardCounters {
class Registry;
}

// The dashboard's counters of sales (S_SaleMaster) and the reward strip's month.
void registerSalesCounters(DashboardCounters::Registry &registry);
