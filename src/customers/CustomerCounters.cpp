/*
 * Registers the dashboard counters for new customers and for follow-up records with the registry.
 * Each of the two gets three period counters, one per label, that count rows whose date column
 * falls in the period, plus one total over the whole table. Every counter carries refresh flags,
 * combined with |, and the totals add CounterRefresh::Totals to their own kind.
 */
#include "customers/CustomerCounters.h"

#include "app/DashboardCounters.h"

using namespace DashboardCounters;

void registerCustomerCounters(Registry &registry)
{
    const int customers = CounterRefresh::Customers;
    registry.addPeriods(QStringLiteral("customers"),
                        {QStringLiteral("今天新增客户（%1）"), QStringLiteral("本周新增客户（%1）"),
                         QStringLiteral("本月新增客户（%1）")},
                        customers, [](const Period &p) {
                            // New customers are counted by their curDate column.
                            return countInRange(QStringLiteral("S_CustomInfo"), QStringLiteral("curDate"), p);
                        });
    registry.add({QStringLiteral("customers"), Kind::Total, QStringLiteral("客户%1人"),
                  customers | CounterRefresh::Totals,
                  [](const Period &) { return countAll(QStringLiteral("S_CustomInfo")); }});

    // Notices and remarks are not follow-ups.
    const int history = CounterRefresh::History;
    registry.addPeriods(QStringLiteral("history"),
                        {QStringLiteral("今天交流记录（%1）"), QStringLiteral("本周交流记录（%1）"),
                         QStringLiteral("本月交流记录（%1）")},
                        history, [](const Period &p) {
                            // The extra condition is appended to the range query; NULL recNo is
                            // kept explicitly because a <> comparison with NULL would drop those
                            // rows.
                            return countInRange(
                                QStringLiteral("S_CustomHistory"), QStringLiteral("recTime"), p,
                                QStringLiteral(" AND (recNo IS NULL OR (recNo <> 'notice' AND recNo <> 'remark'))"));
                        });
    // The total counts every history row, notices and remarks included, unlike the period
    // counters.
    registry.add({QStringLiteral("history"), Kind::Total, QStringLiteral("交流%1次"), history | CounterRefresh::Totals,
                  [](const Period &) { return countAll(QStringLiteral("S_CustomHistory")); }});
}
