#pragma once

namespace DashboardCounters {
class Registry;
}

// The dashboard's counters of sent, waiting and unread received SMS (S_SmsLog, Ready_sms, Receive_sms).
void registerSmsCounters(DashboardCounters::Registry &registry);
