#pragma once

#include "customers/ReminderEvent.h"

#include <QList>

// Where reminders go: the planner's event store, installed at start-up (registerCoreModules). Customers do not
// depend on the planner, so they reach it through this.
class ReminderSink
{
public:
    virtual ~ReminderSink() = default;
    // Deletes the record's reminder of that kind and, when event.create, writes the new one. Runs inside the
    // caller's transaction when there is one. Throws DbError.
    virtual void DoMyEvent(const ReminderEvent &event) = 0;
    // DoMyEvent for every event in order, in one transaction (a batch of customers saved at once).
    virtual void DoMyEvents(const QList<ReminderEvent> &events);
    // Deletes the birthday and service-expiry reminders of customers that are being deleted.
    virtual void removeCustomerReminders(const QList<qint64> &customIds);

    // The sink customer saves use (not owned). With none installed every write throws DbError, so a save that
    // cannot keep its reminder rolls back instead of dropping it.
    static ReminderSink &current();
    static void install(ReminderSink *sink);
};
