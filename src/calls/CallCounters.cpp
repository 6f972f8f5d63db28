/*
 * Registers two dashboard counters, today's incoming and outgoing calls. Each counts the
 * S_TelRecord rows whose call-time column falls in the period and whose kind column matches, and
 * both refresh on CounterRefresh::Calls.
 */
#include "calls/CallCounters.h"

#include "app/DashboardCounters.h"
#include "calls/CallLog.h"

using namespace DashboardCounters;

void registerCallCounters(Registry &registry)
{
    registry.add({QStringLiteral("calls.in"), Kind::Today, QStringLiteral("今日来电(%1)"), CounterRefresh::Calls,
                  [](const Period &p) {
                      // The % signs around 来电 are LIKE wildcards, which arg() leaves alone because
                      // it replaces only %1. The pattern matches both 手机来电 and 座机来电.
                      return countInRange(
                          QStringLiteral("S_TelRecord"), QLatin1String(CallLog::kCallTimeColumn), p,
                          QStringLiteral(" AND %1 LIKE '%来电%'").arg(QLatin1String(CallLog::kCallKindColumn)));
                  }});
    registry.add({QStringLiteral("calls.out"), Kind::Today, QStringLiteral("今日去电(%1)"), CounterRefresh::Calls,
                  [](const Period &p) {
                      // Outgoing kinds are matched exactly, both through the same %1.
                      return countInRange(QStringLiteral("S_TelRecord"), QLatin1String(CallLog::kCallTimeColumn), p,
                                          QStringLiteral(" AND (%1 = '手机去电' OR %1 = '座机去电')")
                                              .arg(QLatin1String(CallLog::kCallKindColumn)));
                  }});
}
