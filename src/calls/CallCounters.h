#pragma once

namespace DashboardCounters {
class Registry;
}

// The dashboard's counters of today's incoming and outgoing calls (S_TelRecord).
void registerCallCounters(DashboardCounters::Registry &registry);
