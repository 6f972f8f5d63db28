#pragma once

namespace DashboardCounters {
class Registry;
}

// The dashboard's counters of sent and waiting SMS (S_SmsLog, Ready_sms).
void registerSmsCounters(DashboardCounters::Registry &registry);
