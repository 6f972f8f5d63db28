#include "customers/ReminderSink.h"

#include "data/DbError.h"
#include "data/Transaction.h"

namespace {

// Without the planner's store a reminder has nowhere to go: saying so rolls the save back instead of losing it.
class NoSink : public ReminderSink
{
public:
    void DoMyEvent(const ReminderEvent &) override
    {
        throw DbError(QStringLiteral("无法保存提醒：日程管理尚未启动。"));
    }
};

ReminderSink *g_sink = nullptr;

} // namespace

ReminderSink &ReminderSink::current()
{
    static NoSink none;
    return g_sink ? *g_sink : none;
}

void ReminderSink::install(ReminderSink *sink)
{
    g_sink = sink;
}

void ReminderSink::removeCustomerReminders(const QList<qint64> &customIds)
{
    for (qint64 id : customIds) {
        for (const char *kind : {"2", "3"}) {
            ReminderEvent e;
            e.kind = QLatin1String(kind);
            e.key = id;
            e.create = false;
            DoMyEvent(e);
        }
    }
}

void ReminderSink::DoMyEvents(const QList<ReminderEvent> &events)
{
    Transaction tx;
    for (const ReminderEvent &e : events)
        DoMyEvent(e);
    tx.commit();
}
