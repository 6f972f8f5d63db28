#include "telephony/SmsCounters.h"

#include "app/DashboardCounters.h"
#include "telephony/ReceivedSms.h"
#include "telephony/SmsLog.h"

using namespace DashboardCounters;

void registerSmsCounters(Registry &registry)
{
    const int sms = CounterRefresh::Sms;
    registry.addPeriods(QStringLiteral("sms"),
                        {QStringLiteral("今天已发短信（%1）"), QStringLiteral("本周已发短信（%1）"),
                         QStringLiteral("本月已发短信（%1）")},
                        sms, [](const Period &p) { return SmsLog::count(p.from, p.to); });
    // A send moves a message from the queue to the log: the total follows every SMS refresh.
    registry.add({QStringLiteral("sms"), Kind::Total, QStringLiteral("发送短信%1条"), sms | CounterRefresh::Totals,
                  [](const Period &) { return SmsLog::count(); }});
    registry.add({QStringLiteral("sms"), Kind::Waiting, QStringLiteral("待发短信(%1)"), sms,
                  [](const Period &) { return countAll(QStringLiteral("Ready_sms")); }});
    // Downloaded messages nobody has looked at yet: a download and the received-message window change it.
    registry.add({QStringLiteral("sms.received"), Kind::Waiting, QStringLiteral("未读短信（%1）"), sms,
                  [](const Period &) { return ReceivedSms::unreadCount(); }});
}
