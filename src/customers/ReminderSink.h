#pragma once

#include "customers/ReminderEvent.h"

#include <QList>

// Where reminders go. The planner's store implements it once it exists; until then EventsReminderWriter
// writes the rows the store reads.
class ReminderSink
{
public:
    virtual ~ReminderSink() = default;
    // Deletes the record's reminder of that kind and, when event.create, writes the new one. Runs inside the
    // caller's transaction when there is one. Throws DbError.
    virtual void DoMyEvent(const ReminderEvent &event) = 0;
    // Deletes the birthday and service-expiry reminders of customers that are being deleted.
    virtual void removeCustomerReminders(const QList<qint64> &customIds);

    // The sink customer saves use; EventsReminderWriter unless another was installed (not owned).
    static ReminderSink &current();
    static void install(ReminderSink *sink);
};
