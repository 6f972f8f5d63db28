#pragma once

#include "customers/ReminderSink.h"

#include <QSqlDatabase>

// Writes reminders straight into the planner's Events table, taking ids from the RecordIDS counter.
class EventsReminderWriter : public ReminderSink
{
public:
    void DoMyEvent(const ReminderEvent &event) override;
    void removeCustomerReminders(const QList<qint64> &customIds) override;

private:
    static qint64 nextEventId();
};
