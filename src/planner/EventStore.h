#pragma once

#include "customers/ReminderSink.h"
#include "planner/PlannerEvent.h"

#include <QList>
#include <functional>
#include <optional>

class QObject;

// The one owner of Events, Resources and RecordIDS. Every event of the program, the planner's own and the
// reminders of customers, follow-ups and notices, is written through here. Works on the "Admin" resource.
// Every write runs in one transaction (the caller's when there is one); throws DbError on failure.
class EventStore : public ReminderSink
{
public:
    enum class IdKind { Event, Resource };

    // Makes sure the counter row of RecordIDS and the "Admin" resource exist (an empty counter starts at
    // the largest RecordID and ResourceID in use); returns Admin's ResourceID. Cheap once they exist.
    static qint64 connect();
    // The next identifier, taken inside the caller's write transaction so that two stations never get the same.
    // With count > 1 it reserves that many consecutive identifiers and returns the first.
    static qint64 GetNextID(IdKind kind, int count = 1);

    // The events of Admin that may show in [from, to): those overlapping the range and the repeating ones
    // whose rule can place an occurrence there.
    static QList<PlannerEvent> load(const QDateTime &from, const QDateTime &to);
    // What a view shows for [from, to): every occurrence of the loaded events, ordered by start.
    static QList<PlannerOccurrence> occurrences(const QDateTime &from, const QDateTime &to);
    // What the month view draws for the days first ... last: per day how many occurrences touch it and the
    // first perDay of them in the order a cell lists them. Reads only those rows and only the columns a cell
    // shows (identifier, times, description, category, all-day, repeat fields); find() reads the rest.
    static QList<PlannerDaySummary> daySummaries(const QDate &first, const QDate &last, int perDay);
    static std::optional<PlannerEvent> find(qint64 id);

    // Stores a new event (Admin's when resourceId is 0) with a new identifier; returns it. Refuses (DbError)
    // an event whose end is not later than its start.
    static qint64 add(const PlannerEvent &event);
    // Rewrites every column of a stored event; the same refusal as add.
    static void update(const PlannerEvent &event);
    static void remove(qint64 id);

    // The alarm contract: every armed event whose alarm time (start less advance) is not later than now and
    // whose snooze time is not later than now, however far from any shown range. An alert shows and settles an
    // event by its id, so only what it shows is read: no notes, sound, category, range end or user fields but
    // the reminder's kind, key and leap-day mark. Read the whole event with find() before changing it.
    static QList<PlannerEvent> dueAt(const QDateTime &now);
    // Clears a due alarm: a repeating event moves to its first occurrence after now (within its range) and
    // stays armed; any other event is disarmed. An alarm cleared before its start (a birthday days ahead) moves
    // the event past that occurrence. A snooze is cleared with it.
    static void acknowledge(qint64 id, const QDateTime &now);
    // The alarm goes off again at `until`.
    static void snooze(qint64 id, const QDateTime &until);

    // ReminderSink: deletes the record's reminder events and, when asked, writes the new one.
    void DoMyEvent(const ReminderEvent &event) override;
    // The same for many records in one transaction, ending as DoMyEvent one after the other would: the old
    // reminders are deleted by slices of records, only each record's last reminder is written, and the new events
    // are numbered from one reserved range.
    void DoMyEvents(const QList<ReminderEvent> &events) override;
    void removeCustomerReminders(const QList<qint64> &customIds) override;
    // Runs fn after every DoMyEvent for as long as context lives: the planner window empties its notice list,
    // whose copies may be of the events just replaced.
    static void onRemindersRewritten(QObject *context, std::function<void()> fn);
};
