/*
 * Registers the dashboard's mail counters under the key "mail": today, this week and this month
 * count S_EmailResult rows whose SendDate falls in the period, and the other two counters count
 * whole tables. The refresh flags decide which refresh events recompute each counter.
 */
#include "mail/MailCounters.h"

#include "app/DashboardCounters.h"

using namespace DashboardCounters;

void registerMailCounters(Registry &registry)
{
    const int mail = CounterRefresh::Mail;
    registry.addPeriods(QStringLiteral("mail"),
                        {QStringLiteral("今天已发邮件（%1）"), QStringLiteral("本周已发邮件（%1）"),
                         QStringLiteral("本月已发邮件（%1）")},
                        mail, [](const Period &p) {
                            return countInRange(QStringLiteral("S_EmailResult"), QStringLiteral("SendDate"), p);
                        });
    // The total is also recomputed on a Totals refresh, not only on a Mail refresh.
    registry.add({QStringLiteral("mail"), Kind::Total, QStringLiteral("发送邮件%1封"), mail | CounterRefresh::Totals,
                  [](const Period &) { return countAll(QStringLiteral("S_EmailResult")); }});
    registry.add({QStringLiteral("mail"), Kind::Waiting, QStringLiteral("待发邮件(%1)"), CounterRefresh::WaitingMail,
                  [](const Period &) { return countAll(QStringLiteral("S_EmailWait")); }});
}
