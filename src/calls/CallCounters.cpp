#include "calls/CallCounters.h"

#include "app/DashboardCounters.h"

using namespace DashboardCounters;

void registerCallCounters(Registry &registry)
{
    registry.add({QStringLiteral("calls.in"), Kind::Today, QStringLiteral("今日来电(%1)"), CounterRefresh::Calls,
                  [](const Period &p) {
                      return countInRange(QStringLiteral("S_TelRecord"), QStringLiteral("userDefField10"), p,
                                          QStringLiteral(" AND userDefField2 LIKE '%来电%'"));
                  }});
    registry.add({QStringLiteral("calls.out"), Kind::Today, QStringLiteral("今日去电(%1)"), CounterRefresh::Calls,
                  [](const Period &p) {
                      return countInRange(
                          QStringLiteral("S_TelRecord"), QStringLiteral("userDefField10"), p,
                          QStringLiteral(" AND (userDefField2 = '手机去电' OR userDefField2 = '座机去电')"));
                  }});
}
