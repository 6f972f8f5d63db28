#pragma once

namespace DashboardCounters {
class Registry;
}

// The dashboard's counters of sent and waiting mail (S_EmailResult, S_EmailWait).
void registerMailCounters(DashboardCounters::Registry &registry);
