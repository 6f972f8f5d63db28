/*
 * Provides the reminder sink, a global that can be replaced and that by default writes reminders
 * as rows of the planner's Events table. Each reminder is keyed by a kind code in UserField0 and
 * its owner's id, as text, in UserField1. DoMyEvent first deletes the rows under that key and
 * then, when create is set, inserts a new row whose id is drawn from the RecordIDS counter.
 */
#include "EventsReminderWriter.h"
#include "common/Clock.h"

#include "common/Dates.h"
#include "data/Sql.h"

namespace {
ReminderSink *g_sink = nullptr;

QString zeroDate()
{
    return QStringLiteral("1899-12-30 00:00:00");
}
} // namespace

// Returns the installed sink when one is set, and otherwise a writer created on first use;
// install(nullptr) returns to that writer.
ReminderSink &ReminderSink::current()
{
    static EventsReminderWriter writer;
    return g_sink ? *g_sink : writer;
}

// The base version deletes kinds 2 and 3 for each customer through DoMyEvent, one call at a time;
// EventsReminderWriter overrides it with a batched delete.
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

void ReminderSink::install(ReminderSink *sink)
{
    g_sink = sink;
}

// On first use RecordIDS is seeded with the highest ResourceID and RecordID. Each call then
// increments the counter and reads it back, so with Events holding ids up to 41 the first id
// handed out is 42.
qint64 EventsReminderWriter::nextEventId()
{
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM RecordIDS")) == 0) {
        const qint64 maxResource = Sql::scalar(QStringLiteral("SELECT MAX(ResourceID) FROM Resources")).toLongLong();
        const qint64 maxEvent = Sql::scalar(QStringLiteral("SELECT MAX(RecordID) FROM Events")).toLongLong();
        Sql::run(QStringLiteral("INSERT INTO RecordIDS(ResourceID, EventID) VALUES(?, ?)"), {maxResource, maxEvent});
    }
    Sql::run(QStringLiteral("UPDATE RecordIDS SET EventID = EventID + 1"));
    return Sql::scalar(QStringLiteral("SELECT EventID FROM RecordIDS")).toLongLong();
}

void EventsReminderWriter::DoMyEvent(const ReminderEvent &e)
{
    const QString key = QString::number(e.key);
    // Kinds 4 and 5 are cleared together for a key, so a notice that switches between a one-off
    // and a yearly reminder leaves no old row behind.
    if (e.kind == QLatin1String("4") || e.kind == QLatin1String("5"))
        Sql::run(QStringLiteral("DELETE FROM Events WHERE UserField0 IN ('4', '5') AND UserField1 = ?"), {key});
    else
        Sql::run(QStringLiteral("DELETE FROM Events WHERE UserField0 = ? AND UserField1 = ?"), {e.kind, key});
    if (!e.create)
        return;

    const qint64 resource =
        Sql::scalar(QStringLiteral("SELECT ResourceID FROM Resources WHERE Description = 'Admin'")).toLongLong();
    // Kinds 2 and 5 repeat yearly, with repeat code 6, until the end of the year thirty years
    // ahead; other kinds use zeroDate as the range end.
    const bool yearly = e.kind == QLatin1String("2") || e.kind == QLatin1String("5");
    // Only kind 1 can carry a time of day, and it is all-day only when it starts at midnight;
    // every other kind is all-day.
    const bool allDay = e.kind != QLatin1String("1") || (e.start.time().hour() == 0 && e.start.time().minute() == 0);
    const QString rangeEnd =
        yearly ? Dates::toStorage(QDateTime(QDate(Clock::current().today().year() + 30, 12, 30), {})) : zeroDate();
    // The description is cut to 255 characters. With no days ahead, the advance is 15 with type 0;
    // otherwise it is daysAhead with type 2. The key is bound as text.
    Sql::run(
        QStringLiteral("INSERT INTO Events(RecordID, StartTime, EndTime, ResourceID, Description, Notes, Category, "
                       "AllDayEvent, DingPath, AlarmSet, AlarmAdvance, AlarmAdvanceType, SnoozeTime, RepeatCode, "
                       "RepeatRangeEnd, CustomInterval, UserField0, UserField1, UserField4) "
                       "VALUES(?, ?, ?, ?, ?, ?, 0, ?, '', ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
        {nextEventId(), Dates::toStorage(e.start), Dates::toStorage(e.end), resource, e.title.left(255), e.note,
         allDay ? 1 : 0, e.armed ? 1 : 0, e.daysAhead > 0 ? e.daysAhead : 15, e.daysAhead > 0 ? 2 : 0, zeroDate(),
         yearly ? 6 : 0, rangeEnd, e.kind, key, e.lunarText});
}

void EventsReminderWriter::removeCustomerReminders(const QList<qint64> &customIds)
{
    // In slices, so that a list of any length stays under the engines' bound-value limits.
    for (qsizetype from = 0; from < customIds.size(); from += 500) {
        QVariantList keys;
        for (qint64 id : customIds.mid(from, 500))
            keys << QString::number(id);
        // One placeholder per key, so three keys give ?,?,?. Keys are bound as text to match
        // UserField1.
        const QString marks = QStringLiteral("?,").repeated(keys.size()).chopped(1);
        Sql::run(QStringLiteral("DELETE FROM Events WHERE UserField0 IN ('2', '3') AND UserField1 IN (%1)").arg(marks),
                 keys);
    }
}
