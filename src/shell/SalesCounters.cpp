#include "shell/SalesCounters.h"

#include "app/DashboardCounters.h"

using namespace DashboardCounters;

// The sales tables have no subsystem of their own yet: their counters stay with the shell until one
// takes them over.
void registerSalesCounters(Registry &registry)
{
    const int sales = CounterRefresh::Sales;
    registry.addPeriods(QStringLiteral("sales"),
                        {QStringLiteral("今天销售记录（%1）"), QStringLiteral("本周销售记录（%1）"),
                         QStringLiteral("本月销售记录（%1）")},
                        sales, [](const Period &p) {
                            return countInRange(QStringLiteral("S_SaleMaster"), QStringLiteral("SaleDate"), p);
                        });
    registry.add({QStringLiteral("sales"), Kind::Total, QStringLiteral("销售%1笔"), sales | CounterRefresh::Totals,
                  [](const Period &) { return countAll(QStringLiteral("S_SaleMaster")); }});
}
