/*
 * Exercises the planner's event store on a real database, with a fresh TestHome built before every
 * test and dropped after it. The tests cover identifier allocation through the RecordIDS counter
 * and transactions, the refusal of events that do not end after they start, and the round-trip of
 * every column. They also cover loading and expanding events, including repeating, yearly,
 * day-of-year and lunar ones, for a shown range, and compare the month view's day summaries
 * against the layout applied to a full read. Further tests check the alarm due rule, acknowledging
 * and snoozing, the reminders that ReminderSink writes for customer records, and AlarmClock's
 * handing over of due events.
 */
#include "ManualClock.h"
#include "TestHome.h"
#include "common/Clock.h"
#include "customers/CustomerRepository.h"
#include "customers/ReminderSink.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "planner/AlarmClock.h"
#include "planner/EventStore.h"
#include "planner/PlannerLayout.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Text that does not match "yyyy-MM-dd HH:mm", including the empty string, gives an invalid
// QDateTime. The data rows use that to mean no end, no snooze or no range end.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The description carries the start text so that events can be told apart in failure output.
PlannerEvent makeEvent(const QString &start, const QString &end, int code = PlannerEvent::NoRepeat)
{
    PlannerEvent e;
    e.start = at(start);
    e.end = at(end);
    e.description = QStringLiteral("事件 ") + start;
    e.repeatCode = code;
    return e;
}

QList<qint64> ids(const QList<PlannerEvent> &events)
{
    QList<qint64> out;
    for (const PlannerEvent &e : events)
        out << e.id;
    return out;
}

// True when the event with this id is among those dueAt reports for the given moment.
bool isDue(qint64 id, const QDateTime &now)
{
    return ids(EventStore::dueAt(now)).contains(id);
}

// Reads the current value of the event counter in RecordIDS. The tests compare it with the ids
// that add and DoMyEvent hand out, and check it is not advanced by refused or rolled-back saves.
qint64 counter()
{
    return Sql::scalar(QStringLiteral("SELECT EventID FROM RecordIDS")).toLongLong();
}

// The reminder spans 30 minutes (1800 s) from its start, and its title carries the kind so the
// rows differ.
ReminderEvent reminder(const QString &kind, qint64 key, const QString &start = QStringLiteral("2024-05-01 09:30"))
{
    ReminderEvent r;
    r.kind = kind;
    r.key = key;
    r.title = QStringLiteral("提醒 ") + kind;
    r.note = QStringLiteral("内容");
    r.start = at(start);
    r.end = r.start.addSecs(1800);
    return r;
}

// Lists the kinds (UserField0) of all events whose key (UserField1) is the given text, sorted. A
// duplicate kind would show up as a repeated entry.
QStringList remindersOf(const QString &key)
{
    QStringList kinds;
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT UserField0 FROM Events WHERE UserField1 = ? ORDER BY UserField0"), {key});
    while (q.next())
        kinds << q.value(0).toString();
    return kinds;
}

} // namespace

// The planner's event store on a real database: identifiers, the loading filter, the alarm contract and the
// reminders written for other subsystems.
class TestEventStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test gets its own home and database, so ids and rows from one test never reach the
    // next.
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void emptyCounterStartsAtTheLargestIdInUse()
    {
        // The counter and resources are emptied while events with ids 40 and 7 remain under
        // resource 9. connect must then create the "Admin" resource as 9 + 1 = 10, and the next
        // event id must follow the largest id in use: 40 + 1 = 41.
        Sql::run(QStringLiteral("DELETE FROM RecordIDS"));
        Sql::run(QStringLiteral("DELETE FROM Resources"));
        Sql::run(QStringLiteral("INSERT INTO Resources(ResourceID, Description) VALUES(9, '前台')"));
        Sql::run(QStringLiteral("INSERT INTO Events(RecordID, StartTime, EndTime, ResourceID) VALUES "
                                "(40, '2024-01-01 09:00:00', '2024-01-01 10:00:00', 9), "
                                "(7, '2024-01-02 09:00:00', '2024-01-02 10:00:00', 9)"));
        // Without an "Admin" the store makes one, numbered after the largest resource.
        QCOMPARE(EventStore::connect(), 10);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT Description FROM Resources WHERE ResourceID = 10")).toString(),
                 QStringLiteral("Admin"));
        const qint64 id = EventStore::add(makeEvent("2024-03-01 09:00", "2024-03-01 10:00"));
        QCOMPARE(id, 41);
        QCOMPARE(EventStore::find(id)->resourceId, 10);
        QCOMPARE(EventStore::GetNextID(EventStore::IdKind::Event), 42);
        // A second connect finds the existing "Admin" rather than making another, and the counter
        // stays a single row.
        QCOMPARE(EventStore::connect(), 10); // once made, found again
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM RecordIDS")), 1);
    }

    // A Transaction destroyed without commit rolls back. Both the inserted row and the counter's
    // step are undone, so the next add gets first + 1 again.
    void idOfARolledBackSaveIsNotTaken()
    {
        const qint64 first = EventStore::add(makeEvent("2024-03-01 09:00", "2024-03-01 10:00"));
        {
            Transaction tx;
            QCOMPARE(EventStore::GetNextID(EventStore::IdKind::Event), first + 1);
            EventStore::add(makeEvent("2024-03-02 09:00", "2024-03-02 10:00"));
            // Left without commit: rolled back.
        }
        QCOMPARE(counter(), first);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Events")), 1);
        QCOMPARE(EventStore::add(makeEvent("2024-03-03 09:00", "2024-03-03 10:00")), first + 1);
    }

    void endNotAfterStartIsRefused_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("equal") << "2024-03-01 09:00"
                               << "2024-03-01 09:00";
        QTest::newRow("earlier") << "2024-03-01 09:00"
                                 << "2024-03-01 08:59";
        QTest::newRow("no end") << "2024-03-01 09:00"
                                << "";
    }

    // Each bad row must fail with DbError on add without inserting a row or moving the counter,
    // and also on update of an existing event, which must keep its stored start.
    void endNotAfterStartIsRefused()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        const qint64 kept = EventStore::add(makeEvent("2024-01-01 09:00", "2024-01-01 10:00"));
        const qint64 before = counter();
        QVERIFY_THROWS_EXCEPTION(DbError, EventStore::add(makeEvent(start, end)));
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Events")), 1);
        QCOMPARE(counter(), before);
        PlannerEvent changed = makeEvent(start, end);
        changed.id = kept;
        QVERIFY_THROWS_EXCEPTION(DbError, EventStore::update(changed));
        QCOMPARE(EventStore::find(kept)->start, at("2024-01-01 09:00"));
    }

    // Every column is written and read back, including quotes in the description, a CRLF in the
    // notes and all ten user fields. alarmSet is expected to read back true.
    void everyColumnReadsBack()
    {
        PlannerEvent e = makeEvent("2024-03-01 09:00", "2024-03-02 10:30", PlannerEvent::EveryNDays);
        e.description = QStringLiteral("O'Brien \"老王\"");
        e.notes = QStringLiteral("一行\r\n二行");
        e.category = 7;
        e.dingPath = QStringLiteral("/tmp/ding.wav");
        e.alarmAdvance = 2;
        e.alarmAdvanceType = PlannerEvent::Hours;
        e.snoozeTime = at("2024-03-01 08:00");
        e.repeatRangeEnd = at("2024-12-31 00:00");
        e.customInterval = 9;
        for (int i = 0; i < 10; ++i)
            e.userFields[i] = QStringLiteral("字段%1").arg(i);
        e.id = EventStore::add(e);
        const PlannerEvent back = *EventStore::find(e.id);
        QCOMPARE(back.start, e.start);
        QCOMPARE(back.end, e.end);
        QCOMPARE(back.description, e.description);
        QCOMPARE(back.notes, e.notes);
        QCOMPARE(back.category, 7);
        QCOMPARE(back.dingPath, e.dingPath);
        QVERIFY(back.alarmSet);
        QCOMPARE(back.alarmAdvance, 2);
        QCOMPARE(back.alarmAdvanceType, int(PlannerEvent::Hours));
        QCOMPARE(back.snoozeTime, e.snoozeTime);
        QCOMPARE(back.repeatCode, int(PlannerEvent::EveryNDays));
        QCOMPARE(back.repeatRangeEnd, e.repeatRangeEnd);
        QCOMPARE(back.customInterval, 9);
        QCOMPARE(back.userFields, e.userFields);

        // No snooze and no range end are kept as the zero date and read back as none.
        e.snoozeTime = QDateTime();
        e.repeatRangeEnd = QDateTime();
        EventStore::update(e);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT SnoozeTime FROM Events")).toString().left(10),
                 QStringLiteral("1899-12-30"));
        QVERIFY(!EventStore::find(e.id)->snoozeTime.isValid());
        QVERIFY(!EventStore::find(e.id)->repeatRangeEnd.isValid());
        EventStore::remove(e.id);
        QVERIFY(!EventStore::find(e.id));
    }

    // Shown range: March 2024.
    void loadFindsWhatTheRangeShows_data()
    {
        // Each row stores one event and says whether a load of March 2024, from 1 March 00:00 up
        // to 1 April 00:00, must return it. The range is half-open: an event ending exactly at its
        // start, or starting exactly at its end, is left out.
        QTest::addColumn<PlannerEvent>("stored");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("starts before, ends inside") << makeEvent("2024-02-28 09:00", "2024-03-02 09:00") << true;
        QTest::newRow("starts before, ends after") << makeEvent("2024-02-20 09:00", "2024-04-10 09:00") << true;
        QTest::newRow("inside") << makeEvent("2024-03-15 09:00", "2024-03-15 10:00") << true;
        QTest::newRow("entirely before") << makeEvent("2024-02-28 09:00", "2024-02-29 23:59") << false;
        QTest::newRow("ends as the range begins") << makeEvent("2024-02-29 23:00", "2024-03-01 00:00") << false;
        QTest::newRow("starts as the range ends") << makeEvent("2024-04-01 00:00", "2024-04-01 01:00") << false;
        PlannerEvent daily = makeEvent("2023-06-01 09:00", "2023-06-01 09:30", PlannerEvent::Daily);
        // A repeat range ending at 00:00 on the range's first day still brings the daily event in;
        // one ending the day before does not.
        daily.repeatRangeEnd = at("2024-03-01 00:00");
        QTest::newRow("earlier-started repeating, range end on the first day") << daily << true;
        daily.repeatRangeEnd = at("2024-02-29 00:00");
        QTest::newRow("earlier-started repeating, range ended before") << daily << false;
        PlannerEvent endless = makeEvent("2020-01-06 09:00", "2020-01-06 09:30", PlannerEvent::Weekly);
        QTest::newRow("repeating without a range end") << endless << true;
        // Yearly events are included by their month and day: 20 March falls in the range and 20
        // June does not, whatever the stored year.
        PlannerEvent birthday = makeEvent("2015-03-20 00:00", "2015-03-20 00:01", PlannerEvent::YearlyDate);
        birthday.repeatRangeEnd = at("2045-12-30 00:00");
        QTest::newRow("yearly on a date in the range") << birthday << true;
        birthday.start = at("2015-06-20 00:00");
        birthday.end = at("2015-06-20 00:01");
        QTest::newRow("yearly on a date outside") << birthday << false;
        PlannerEvent dayOfYear = makeEvent("2023-04-01 08:00", "2023-04-01 09:00", PlannerEvent::YearlyDay);
        // Day 91: 1 April in 2023, 31 March in the leap year 2024.
        QTest::newRow("yearly day of the year that moves into the range") << dayOfYear << true;
        // Lunar 2-1: 20 February 2023, 10 March 2024.
        PlannerEvent lunar = makeEvent("2023-02-20 00:00", "2023-02-20 00:01", PlannerEvent::YearlyDate);
        // The stored start in February lies outside March; only the lunar date in userFields[4]
        // brings this event into the range.
        lunar.userFields[4] = QStringLiteral("1990-2-1");
        lunar.repeatRangeEnd = at("2050-12-30 00:00");
        QTest::newRow("lunar date weeks from its stored one") << lunar << true;
        PlannerEvent monthly = makeEvent("2023-11-30 09:00", "2023-11-30 10:00", PlannerEvent::MonthlyDate);
        QTest::newRow("monthly") << monthly << true;
        // A non-repeating event is never carried into a later year just because its day of the
        // month matches.
        PlannerEvent longAgo = makeEvent("2019-03-10 09:00", "2019-03-10 10:00");
        QTest::newRow("same date years before, not repeating") << longAgo << false;
    }

    void loadFindsWhatTheRangeShows()
    {
        QFETCH(PlannerEvent, stored);
        QFETCH(bool, loaded);
        // Neighbours on both sides, so the filter has something to leave out.
        EventStore::add(makeEvent("2024-01-10 09:00", "2024-01-10 10:00"));
        EventStore::add(makeEvent("2024-05-10 09:00", "2024-05-10 10:00"));
        const qint64 id = EventStore::add(stored);
        const QDateTime from = at("2024-03-01 00:00");
        const QDateTime to = at("2024-04-01 00:00");
        QCOMPARE(ids(EventStore::load(from, to)).contains(id), loaded);
        bool shown = false;
        // Every expanded occurrence must overlap the range, and the event must appear among them
        // exactly when load returns it.
        for (const PlannerOccurrence &o : EventStore::occurrences(from, to)) {
            QVERIFY(o.start < to && o.end > from);
            shown = shown || o.event.id == id;
        }
        QCOMPARE(shown, loaded);
    }

    // Occurrences come sorted by start across events: the overnight event starting 29 February
    // comes first, then each day's 08:00 daily occurrence, and 12:00 on the 3rd after 08:00 that
    // day.
    void occurrencesAreOrderedByStart()
    {
        EventStore::add(makeEvent("2024-03-03 12:00", "2024-03-03 13:00"));
        EventStore::add(makeEvent("2024-03-01 08:00", "2024-03-01 08:30", PlannerEvent::Daily));
        EventStore::add(makeEvent("2024-02-29 22:00", "2024-03-01 07:00"));
        QStringList starts;
        for (const PlannerOccurrence &o : EventStore::occurrences(at("2024-03-01 00:00"), at("2024-03-04 00:00")))
            starts << o.start.toString(QStringLiteral("dd HH:mm"));
        QCOMPARE(starts, (QStringList{"29 22:00", "01 08:00", "02 08:00", "03 08:00", "03 12:00"}));
    }

    // The month view's read gives, for every day, the count and the first lines that the full read of the
    // range followed by the cells' layout gives: on a few hundred random events of every kind.
    void daySummariesAgreeWithTheFullRead_data()
    {
        // Each row gives the month shown, a fixed random seed so every run builds the same events,
        // and how many lines a day cell lists.
        QTest::addColumn<QDate>("month");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("perDay");
        QTest::newRow("leap February, 29 February shown") << QDate(2024, 3, 1) << 11u << 3;
        QTest::newRow("common February") << QDate(2025, 2, 1) << 12u << 4;
        QTest::newRow("across the year's end") << QDate(2024, 12, 1) << 13u << 2;
        QTest::newRow("one line a day") << QDate(2024, 8, 1) << 14u << 1;
    }

    void daySummariesAgreeWithTheFullRead()
    {
        QFETCH(QDate, month);
        QFETCH(quint32, seed);
        QFETCH(int, perDay);
        // Day indices up to 41 are picked below, so the test relies on monthDays returning at
        // least 42 days.
        const QList<QDate> days = PlannerLayout::monthDays(month);
        QRandomGenerator random(seed);
        const auto pick = [&](int n) { return int(random.bounded(n)); };
        const QDateTime base(days.first(), QTime(0, 0));
        const QList<QDate> yearlyDates{QDate(2020, 2, 29),  QDate(2016, 2, 29), QDate(2019, 2, 28),
                                       QDate(2021, 1, 31),  QDate(2022, 3, 31), QDate(2018, 12, 31),
                                       QDate(2023, 11, 30), QDate(2020, 8, 31)};
        {
            Transaction tx;
            // 320 random events are added in one transaction, committed once at the end. kind 1
            // spans days, kind 2 is all-day, kinds 3 to 5 repeat, kinds 6 and 7 are yearly
            // birthdays, and the rest are plain timed events.
            for (int i = 0; i < 320; ++i) {
                PlannerEvent e;
                const int kind = pick(10);
                // Quarter hours, so that some share a start and are told apart by identifier.
                e.start = base.addDays(pick(56) - 7).addSecs(qint64(pick(96)) * 900);
                e.end = e.start.addSecs(qint64(1 + pick(24)) * 900); // some run past midnight
                if (kind == 1) {
                    e.end = e.start.addDays(1 + pick(4)).addSecs(qint64(pick(48)) * 900);
                } else if (kind == 2) {
                    e.makeAllDay();
                    if (pick(3) == 0)
                        e.end = e.end.addDays(1 + pick(3));
                } else if (kind >= 3 && kind <= 5) {
                    // Repeat codes 1 to 7. The start is moved up to 399 days back, so repeats
                    // reach into the month from earlier dates.
                    e.repeatCode = 1 + pick(7);
                    e.start = e.start.addDays(-pick(400));
                    e.end = e.start.addSecs(qint64(1 + pick(40)) * 900);
                    if (e.repeatCode == PlannerEvent::EveryNDays)
                        e.customInterval = 2 + pick(9);
                    if (pick(3) == 0)
                        e.repeatRangeEnd = QDateTime(days.at(pick(42)), QTime(0, 0));
                    if (e.repeatCode == PlannerEvent::YearlyDate && pick(4) == 0)
                        e.userFields[4] = QStringLiteral("1980-%1-%2").arg(1 + pick(12)).arg(1 + pick(29));
                } else if (kind == 6 || kind == 7) {
                    // Birthdays: on the 29th of February, the 31st and the month's ends, all-day or at a time.
                    e.repeatCode = pick(4) == 0 ? PlannerEvent::YearlyDay : PlannerEvent::YearlyDate;
                    // Half of the birthdays use the awkward dates listed above; the rest use a
                    // shown day one to five years earlier.
                    const QDate date = pick(2) == 0 ? yearlyDates.at(pick(int(yearlyDates.size())))
                                                    : days.at(pick(42)).addYears(-1 - pick(5));
                    e.start = QDateTime(date, QTime(0, 0).addSecs(pick(96) * 900));
                    // A third end 29 seconds after they start; the rest last from 15 minutes to 10
                    // hours.
                    e.end = e.start.addSecs(pick(3) == 0 ? 29 : qint64(1 + pick(40)) * 900);
                    if (pick(3) == 0)
                        e.makeAllDay();
                    if (pick(8) == 0)
                        e.end = e.start.addDays(2); // a yearly event of days
                }
                e.category = pick(10);
                e.description = QStringLiteral("事件%1").arg(i);
                // Another resource's events show nowhere.
                e.resourceId = pick(20) == 0 ? 999 : 0;
                EventStore::add(e);
            }
            // 29 February events that a common year moved to the 28th: back on the 29th in leap years.
            for (const auto &[start, days] : {std::pair{"2025-02-28 00:00", 0}, std::pair{"2023-02-28 10:00", 0},
                                              std::pair{"2021-02-28 23:00", 0}, std::pair{"2019-02-28 08:00", 2}}) {
                PlannerEvent e = makeEvent(start, QString(), PlannerEvent::YearlyDate);
                e.end = days ? e.start.addDays(days) : e.start.addSecs(7200);
                e.userFields[PlannerEvent::kLeapDayField] = PlannerEvent::leapDayMark();
                e.description = QStringLiteral("闰日 ") + QLatin1String(start);
                EventStore::add(e);
            }
            tx.commit();
        }

        // The dedicated month read is compared, day by day, with the layout's summaries built from
        // a full occurrence read over all shown days.
        const QList<PlannerDaySummary> summaries = EventStore::daySummaries(days.first(), days.last(), perDay);
        const QList<PlannerDaySummary> expected = PlannerLayout::daySummaries(
            EventStore::occurrences(base, QDateTime(days.last().addDays(1), QTime(0, 0))), days, perDay);
        QCOMPARE(summaries.size(), days.size());
        bool overflow = false;
        for (qsizetype i = 0; i < days.size(); ++i) {
            const PlannerDaySummary &got = summaries.at(i);
            const PlannerDaySummary &want = expected.at(i);
            const QString day = days.at(i).toString(Qt::ISODate);
            QVERIFY2(got.date == days.at(i), qPrintable(day));
            QVERIFY2(got.total == want.total,
                     qPrintable(QStringLiteral("%1: %2 instead of %3").arg(day).arg(got.total).arg(want.total)));
            QStringList gotLines;
            QStringList wantLines;
            // Each line is written as id, start, end and description, so a difference in order, in
            // times or in which event was chosen shows in the failure message.
            for (const PlannerOccurrence &o : got.first)
                gotLines << QStringLiteral("%1 %2 %3 %4")
                                .arg(o.event.id)
                                .arg(o.start.toString(Qt::ISODate), o.end.toString(Qt::ISODate), o.event.description);
            for (const PlannerOccurrence &o : want.first)
                wantLines << QStringLiteral("%1 %2 %3 %4")
                                 .arg(o.event.id)
                                 .arg(o.start.toString(Qt::ISODate), o.end.toString(Qt::ISODate), o.event.description);
            QVERIFY2(gotLines == wantLines,
                     qPrintable(day + QLatin1String(": ") + gotLines.join(QLatin1String(", ")) +
                                QLatin1String(" instead of ") + wantLines.join(QLatin1String(", "))));
            overflow = overflow || want.total > perDay;
        }
        // At least one day must hold more than perDay events, or the truncation to the first lines
        // would go untested.
        QVERIFY(overflow); // the fixture fills the cells past their lines
    }

    // unit 0 is minutes, 1 hours and 2 days, as the row names show. With 15 minutes before 10:00
    // the alarm time is 09:45: due at 09:45, not at 09:44, and still due weeks later. A snooze
    // holds the alarm until the snooze time. A snooze set earlier than the alarm does not make the
    // event due before its alarm time.
    void dueRule_data()
    {
        QTest::addColumn<int>("advance");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("snooze");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("due");
        // The event starts 2024-03-10 10:00.
        QTest::newRow("15 minutes, a minute before") << 15 << 0 << true << ""
                                                     << "2024-03-10 09:44" << false;
        QTest::newRow("15 minutes, at") << 15 << 0 << true << ""
                                        << "2024-03-10 09:45" << true;
        QTest::newRow("2 hours, a minute before") << 2 << 1 << true << ""
                                                  << "2024-03-10 07:59" << false;
        QTest::newRow("2 hours, at") << 2 << 1 << true << ""
                                     << "2024-03-10 08:00" << true;
        QTest::newRow("3 days, a minute before") << 3 << 2 << true << ""
                                                 << "2024-03-07 09:59" << false;
        QTest::newRow("3 days, at") << 3 << 2 << true << ""
                                    << "2024-03-07 10:00" << true;
        QTest::newRow("overdue by weeks") << 15 << 0 << true << ""
                                          << "2024-04-20 10:00" << true;
        QTest::newRow("disarmed") << 15 << 0 << false << ""
                                  << "2024-03-10 10:00" << false;
        QTest::newRow("snoozed to later") << 15 << 0 << true << "2024-03-10 10:30"
                                          << "2024-03-10 10:29" << false;
        QTest::newRow("snooze over") << 15 << 0 << true << "2024-03-10 10:30"
                                     << "2024-03-10 10:30" << true;
        QTest::newRow("snoozed, alarm not yet come") << 15 << 0 << true << "2024-03-01 10:30"
                                                     << "2024-03-10 09:40" << false;
    }

    void dueRule()
    {
        QFETCH(int, advance);
        QFETCH(int, unit);
        QFETCH(bool, armed);
        QFETCH(QString, snooze);
        QFETCH(QString, now);
        QFETCH(bool, due);
        PlannerEvent e = makeEvent("2024-03-10 10:00", "2024-03-10 11:00");
        e.alarmAdvance = advance;
        e.alarmAdvanceType = unit;
        e.alarmSet = armed;
        e.snoozeTime = at(snooze);
        const qint64 id = EventStore::add(e);
        // This second event is never due at the tested times, so dueAt must report exactly one
        // event or none.
        EventStore::add(makeEvent("2024-09-10 10:00", "2024-09-10 11:00")); // not due at any of these times
        QCOMPARE(isDue(id, at(now)), due);
        QCOMPARE(EventStore::dueAt(at(now)).size(), due ? 1 : 0);
    }

    // Codes 1 to 7 are daily, weekly, n-th weekday of the month, monthly date, day of the year,
    // yearly date and every N days, with N = 10. Examples: 31 January 2024 is a fifth Wednesday,
    // and the next month with one is May (29th). 1 March 2024 is day 61 of a leap year, and day 61
    // of 2025 is 2 March. 29 February moves to 28 February in 2025.
    void acknowledgeMovesAlongTheRule_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("lunarText");
        QTest::addColumn<int>("advanceDays");
        QTest::addColumn<QString>("next");
        QTest::newRow("daily") << 1 << "2024-01-31 09:00"
                               << "" << 0 << "2024-02-01 09:00";
        QTest::newRow("weekly") << 2 << "2024-01-31 09:00"
                                << "" << 0 << "2024-02-07 09:00";
        QTest::newRow("5th Wednesday") << 3 << "2024-01-31 09:00"
                                       << "" << 0 << "2024-05-29 09:00";
        QTest::newRow("monthly 31st") << 4 << "2024-01-31 09:00"
                                      << "" << 0 << "2024-02-29 09:00";
        QTest::newRow("day of the year") << 5 << "2024-03-01 09:00"
                                         << "" << 0 << "2025-03-02 09:00";
        QTest::newRow("yearly 29 February") << 6 << "2024-02-29 00:00"
                                            << "" << 0 << "2025-02-28 00:00";
        // With a 3-day advance the alarm is on 28 April. Acknowledging it moves the event to its
        // next date, 1 May 2025, not to a date counted from the alarm.
        QTest::newRow("yearly, 3 days ahead") << 6 << "2024-05-01 00:00"
                                              << "" << 3 << "2025-05-01 00:00";
        QTest::newRow("lunar new year") << 6 << "2024-02-10 00:00"
                                        << "2000-1-1" << 0 << "2025-01-29 00:00";
        QTest::newRow("every 10 days") << 7 << "2024-01-31 09:00"
                                       << "" << 0 << "2024-02-10 09:00";
    }

    void acknowledgeMovesAlongTheRule()
    {
        QFETCH(int, code);
        QFETCH(QString, start);
        QFETCH(QString, lunarText);
        QFETCH(int, advanceDays);
        QFETCH(QString, next);
        PlannerEvent e = makeEvent(start, QString(), code);
        e.end = e.start.addSecs(30);
        e.customInterval = 10;
        e.userFields[4] = lunarText;
        e.repeatRangeEnd = at("2030-12-30 00:00");
        if (advanceDays > 0) {
            e.alarmAdvance = advanceDays;
            e.alarmAdvanceType = PlannerEvent::Days;
        }
        // A snooze an hour before the alarm time, already past, must not hold back the next
        // occurrence.
        e.snoozeTime = e.alarmTime().addSecs(-3600); // an old snooze does not hold the next occurrence back
        const qint64 id = EventStore::add(e);
        const QDateTime now = e.alarmTime();
        QVERIFY(isDue(id, now));

        EventStore::acknowledge(id, now);
        const PlannerEvent moved = *EventStore::find(id);
        QCOMPARE(moved.start, at(next));
        // The event keeps its 30-second length when moved.
        QCOMPARE(moved.start.secsTo(moved.end), 30);
        QVERIFY(moved.alarmSet);
        QVERIFY(!isDue(id, now));
        // After the move the event is due again exactly at its new alarm time and not a minute
        // earlier.
        QVERIFY(!isDue(id, moved.alarmTime().addSecs(-60)));
        QVERIFY(isDue(id, moved.alarmTime()));
    }

    // Clearing a reminder as the notices window does, at a time well past it: a repeating one moves to its first
    // date after now (so an overdue one does not come straight back) and stays armed while that date is within
    // its range; a one-off one is disarmed for good.
    void clearingReminders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("lunarText");
        QTest::addColumn<bool>("leapDay");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("next"); // empty: disarmed where it was

        // Kinds as written by ReminderSink: "2" birthday, "3" service expiry, "4" one-off notice,
        // "5" yearly notice. When two years overdue on 2026-06-01, the birthday moves to
        // 2027-05-01, the first date after now, not to 2025.
        QTest::newRow("solar birthday") << "2"
                                        << "2024-05-01 00:00"
                                        << "" << false << "2024-05-01 08:00"
                                        << "2025-05-01 00:00";
        QTest::newRow("solar birthday cleared days ahead") << "2"
                                                           << "2024-05-01 00:00"
                                                           << "" << false << "2024-04-28 08:00"
                                                           << "2025-05-01 00:00";
        QTest::newRow("solar birthday two years overdue") << "2"
                                                          << "2024-05-01 00:00"
                                                          << "" << false << "2026-06-01 08:00"
                                                          << "2027-05-01 00:00";
        // With the leap-day flag set, a 29 February birthday stored on 28 February 2027 returns to
        // 29 February in leap 2028 and to 28 February again in 2029.
        QTest::newRow("birthday of 29 February, leap year next") << "2"
                                                                 << "2027-02-28 00:00"
                                                                 << "" << true << "2027-02-28 09:00"
                                                                 << "2028-02-29 00:00";
        QTest::newRow("birthday of 29 February into a common year") << "2"
                                                                    << "2028-02-29 00:00"
                                                                    << "" << true << "2028-02-29 09:00"
                                                                    << "2029-02-28 00:00";
        // Lunar 1-30: the first month has 29 days in 2024 (1984-1-30 fell on 2024-03-09), 30 in 2025 and 2026.
        QTest::newRow("lunar birthday") << "2"
                                        << "2024-03-09 00:00"
                                        << "1984-1-30" << false << "2024-03-09 08:00"
                                        << "2025-02-27 00:00";
        // Cleared on 2025-03-01, after the 2025-02-27 date, the lunar birthday moves on to its
        // 2026 date.
        QTest::newRow("lunar birthday, a year overdue") << "2"
                                                        << "2024-03-09 00:00"
                                                        << "1984-1-30" << false << "2025-03-01 08:00"
                                                        << "2026-03-18 00:00";
        QTest::newRow("yearly notice") << "5"
                                       << "2024-07-01 00:00"
                                       << "" << false << "2024-07-01 00:10"
                                       << "2025-07-01 00:00";
        // The next yearly date, 2055-07-01, lies past the range end given at creation, so the
        // notice is disarmed where it stands.
        QTest::newRow("yearly notice past its range end") << "5"
                                                          << "2054-07-01 00:00"
                                                          << "" << false << "2054-07-01 00:10"
                                                          << "";
        QTest::newRow("one-off notice") << "4"
                                        << "2024-05-01 09:30"
                                        << "" << false << "2024-05-01 09:20"
                                        << "";
        QTest::newRow("service expiry") << "3"
                                        << "2024-05-01 00:00"
                                        << "" << false << "2024-06-01 00:00"
                                        << "";
    }

    void clearingReminders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, start);
        QFETCH(QString, lunarText);
        QFETCH(bool, leapDay);
        QFETCH(QString, now);
        QFETCH(QString, next);
        ManualClock clock(at("2024-04-01 12:00")); // range ends 2054-12-30
        ScopedClock scoped(clock);
        ReminderEvent r = reminder(kind, 21, start);
        // Shifting the start by 1 s and making the event 29 s long lets the test check that both
        // the offset within the day and the length carry into the moved event: next + 1 s and next
        // + 30 s.
        r.start = r.start.addSecs(1);
        r.end = r.start.addSecs(29);
        r.lunarText = lunarText;
        r.leapDay = leapDay;
        ReminderSink::current().DoMyEvent(r);
        // The reminder was numbered from the counter, so its current value is the new event's id.
        const qint64 id = counter();

        EventStore::acknowledge(id, at(now));
        const PlannerEvent after = *EventStore::find(id);
        QVERIFY(!isDue(id, at(now)));
        if (next.isEmpty()) {
            QVERIFY(!after.alarmSet);
            QCOMPARE(after.start, r.start);
            // A disarmed reminder must not become due at any later time.
            QVERIFY(!isDue(id, at("2060-01-01 00:00")));
            return;
        }
        QVERIFY(after.alarmSet);
        QCOMPARE(after.start, at(next).addSecs(1));
        QCOMPARE(after.end, at(next).addSecs(30));
        QCOMPARE(after.userFields.value(4), lunarText);
        QVERIFY(isDue(id, after.alarmTime()));
        QVERIFY(!isDue(id, after.alarmTime().addSecs(-60)));
    }

    // An event of every N days is re-armed N days on; an overdue one at its first date after now.
    void clearingEveryNDays_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("rangeEnd");
        QTest::addColumn<QString>("next");
        QTest::newRow("on time") << "2024-01-31 09:00"
                                 << ""
                                 << "2024-02-10 09:00";
        QTest::newRow("overdue") << "2024-03-05 12:00"
                                 << ""
                                 << "2024-03-11 09:00";
        QTest::newRow("next date on the range end") << "2024-01-31 09:00"
                                                    << "2024-02-10 00:00"
                                                    << "2024-02-10 09:00";
        QTest::newRow("next date past the range end") << "2024-01-31 09:00"
                                                      << "2024-02-09 00:00"
                                                      << "";
    }

    // Every 10 days from 31 January 09:00 the dates are 10 February, 20 February, 1 March and 11
    // March. On time, the event moves to 10 February. When overdue on 5 March 12:00, it moves to
    // 11 March, the first date after now. A range end at 00:00 on 10 February still admits that
    // day; one on 9 February disarms the event.
    void clearingEveryNDays()
    {
        QFETCH(QString, now);
        QFETCH(QString, rangeEnd);
        QFETCH(QString, next);
        PlannerEvent e = makeEvent("2024-01-31 09:00", "2024-01-31 10:00", PlannerEvent::EveryNDays);
        e.customInterval = 10;
        e.repeatRangeEnd = at(rangeEnd);
        const qint64 id = EventStore::add(e);
        EventStore::acknowledge(id, at(now));
        const PlannerEvent after = *EventStore::find(id);
        QCOMPARE(after.alarmSet, !next.isEmpty());
        QCOMPARE(after.start, next.isEmpty() ? e.start : at(next));
        QCOMPARE(after.start.secsTo(after.end), 3600);
    }

    // Each row has no next occurrence within its range after 10 March 2024: the event is not
    // repeating, the daily range ends that day, or the yearly range ends the day before 10 March
    // 2025.
    void acknowledgeDisarms_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("rangeEnd");
        QTest::newRow("not repeating") << 0 << "";
        QTest::newRow("daily, range ends that day") << 1 << "2024-03-10 00:00";
        QTest::newRow("yearly, range ends within the year") << 6 << "2025-03-09 00:00";
    }

    void acknowledgeDisarms()
    {
        QFETCH(int, code);
        QFETCH(QString, rangeEnd);
        PlannerEvent e = makeEvent("2024-03-10 10:00", "2024-03-10 11:00", code);
        e.repeatRangeEnd = at(rangeEnd);
        const qint64 id = EventStore::add(e);
        // Acknowledging must leave the start unchanged and clear alarmSet, so the event is never
        // due again.
        EventStore::acknowledge(id, at("2024-03-10 09:50"));
        const PlannerEvent after = *EventStore::find(id);
        QVERIFY(!after.alarmSet);
        QCOMPARE(after.start, e.start);
        QVERIFY(!isDue(id, at("2030-01-01 00:00")));
    }

    // A snooze a week after the event holds the alarm until exactly that moment.
    void snoozeHoldsTheAlarmUntilItsTime()
    {
        const qint64 id = EventStore::add(makeEvent("2024-03-10 10:00", "2024-03-10 11:00"));
        EventStore::snooze(id, at("2024-03-17 10:00"));
        QVERIFY(!isDue(id, at("2024-03-17 09:59")));
        QVERIFY(isDue(id, at("2024-03-17 10:00")));
    }

    // Each row gives the reminder's kind, start and days ahead, then what the stored event must
    // carry: the all-day flag, repeat code, alarm advance and unit. Only a follow-up with a time
    // of day is not all-day. Birthdays and yearly notices repeat yearly (code 6), with their days
    // ahead as an advance in days (unit 2). The others default to 15 minutes.
    void reminderKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("advance");
        QTest::addColumn<int>("unit");
        QTest::newRow("follow-up with a time") << "1"
                                               << "2024-05-01 09:30" << 0 << false << 0 << 15 << 0;
        QTest::newRow("follow-up at midnight") << "1"
                                               << "2024-05-01 00:00" << 0 << true << 0 << 15 << 0;
        QTest::newRow("birthday 3 days ahead") << "2"
                                               << "2024-05-01 00:00" << 3 << true << 6 << 3 << 2;
        QTest::newRow("service expiry") << "3"
                                        << "2024-05-01 00:00" << 0 << true << 0 << 15 << 0;
        QTest::newRow("one-off notice") << "4"
                                        << "2024-05-01 09:30" << 0 << true << 0 << 15 << 0;
        QTest::newRow("yearly notice") << "5"
                                       << "2024-05-01 00:00" << 5 << true << 6 << 5 << 2;
    }

    void reminderKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, start);
        QFETCH(int, daysAhead);
        QFETCH(bool, allDay);
        QFETCH(int, repeat);
        QFETCH(int, advance);
        QFETCH(int, unit);
        ManualClock clock(at("2024-04-01 12:00"));
        ScopedClock scoped(clock);
        ReminderEvent r = reminder(kind, 12, start);
        r.daysAhead = daysAhead;
        r.lunarText = QStringLiteral("1990-3-4");
        ReminderSink::current().DoMyEvent(r);
        // April and May together must hold exactly one row: the reminder just written.
        const QList<PlannerEvent> rows = EventStore::load(at("2024-04-01 00:00"), at("2024-06-01 00:00"));
        QCOMPARE(rows.size(), 1);
        const PlannerEvent &e = rows.first();
        QCOMPARE(e.id, counter()); // numbered by the counter
        QCOMPARE(e.start, r.start);
        QCOMPARE(e.end, r.end); // the flag only: reminders keep their times
        QCOMPARE(e.description, r.title);
        QCOMPARE(e.notes, r.note);
        QCOMPARE(e.allDay, allDay);
        QCOMPARE(e.repeatCode, repeat);
        // Repeating reminders get a range end of 2054-12-30 00:00; the others get none.
        QCOMPARE(e.repeatRangeEnd, repeat ? at("2054-12-30 00:00") : QDateTime());
        QCOMPARE(e.alarmAdvance, advance);
        QCOMPARE(e.alarmAdvanceType, unit);
        QVERIFY(e.alarmSet);
        QCOMPARE(e.category, 0);
        QVERIFY(e.dingPath.isEmpty());
        QVERIFY(!e.snoozeTime.isValid());
        QCOMPARE(e.userFields.value(0), kind);
        QCOMPARE(e.userFields.value(1), QStringLiteral("12"));
        QCOMPARE(e.userFields.value(4), r.lunarText);
    }

    // A reminder is identified by its kind in UserField0 and its key in UserField1. Writing the
    // same pair replaces the row, different kinds with the same key live side by side, and key 8
    // is never touched by changes to key 7.
    void reminderReplacesOnlyItsOwn()
    {
        ReminderSink &sink = ReminderSink::current();
        sink.DoMyEvent(reminder("2", 7)); // customer 7's birthday
        sink.DoMyEvent(reminder("3", 7)); // customer 7's service expiry
        sink.DoMyEvent(reminder("1", 7)); // follow-up record 7
        sink.DoMyEvent(reminder("4", 7)); // notice record 7, one-off
        sink.DoMyEvent(reminder("2", 8));
        QCOMPARE(remindersOf("7"), (QStringList{"1", "2", "3", "4"}));

        // Writing again replaces: still one of each.
        sink.DoMyEvent(reminder("2", 7, "2024-06-01 00:00"));
        QCOMPARE(remindersOf("7"), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(
            Sql::scalar("SELECT StartTime FROM Events WHERE UserField0 = '2' AND UserField1 = '7'").toString().left(10),
            QStringLiteral("2024-06-01"));

        // The notice becomes yearly: kinds 4 and 5 share the key, the customer's birthday of the same number stays.
        sink.DoMyEvent(reminder("5", 7));
        QCOMPARE(remindersOf("7"), (QStringList{"1", "2", "3", "5"}));

        // Deleting one kind leaves the rest.
        ReminderEvent off = reminder("3", 7);
        off.create = false;
        sink.DoMyEvent(off);
        QCOMPARE(remindersOf("7"), (QStringList{"1", "2", "5"}));
        // Deleting with kind "4" removes the stored kind 5 notice too.
        off.kind = QStringLiteral("4"); // deleting a notice deletes either kind
        sink.DoMyEvent(off);
        QCOMPARE(remindersOf("7"), (QStringList{"1", "2"}));
        QCOMPARE(remindersOf("8"), QStringList{"2"});

        // A follow-up whose next contact was cleared keeps its event, disarmed.
        ReminderEvent cleared = reminder("1", 7);
        cleared.armed = false;
        sink.DoMyEvent(cleared);
        QCOMPARE(Sql::scalar("SELECT AlarmSet FROM Events WHERE UserField0 = '1' AND UserField1 = '7'").toInt(), 0);

        // Removing the customers' reminders takes their birthday rows for keys 7 and 8 and leaves
        // the follow-up of kind "1".
        sink.removeCustomerReminders({7, 8});
        QCOMPARE(remindersOf("7"), QStringList{"1"});
        QCOMPARE(remindersOf("8"), QStringList{});
    }

    // The refused rewrite also removes the earlier valid reminder of the same kind and key, so
    // none is left.
    void reminderThatEndsBeforeItStartsIsNotWritten()
    {
        ReminderSink::current().DoMyEvent(reminder("1", 3));
        ReminderEvent bad = reminder("1", 3);
        bad.end = bad.start;
        ReminderSink::current().DoMyEvent(bad);
        QCOMPARE(remindersOf("3"), QStringList{});
    }

    // With no sink installed, saving a customer whose expiry changed must throw DbError. The whole
    // save is undone: no customer row and no event remain.
    void saveWithoutTheStoreFailsAndKeepsNothing()
    {
        ReminderSink::install(nullptr); // the next test's home installs the store again
        const qint64 node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('客户')"));
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", node}, {"CustomName", "甲"}, {"endDate", QDate(2030, 1, 2)}};
        r.expiryChanged = true;
        QVERIFY_THROWS_EXCEPTION(DbError, CustomerRepository::save(r));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo"), 0);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events"), 0);
    }

    // The event starting 08:10 has its alarm at 07:55, 15 minutes before, so the check at 07:50
    // finds nothing and the one at 07:55 finds it. The earlier load of March must not limit what
    // AlarmClock looks at.
    void alarmClockHandsOverDueEvents()
    {
        ManualClock clock(at("2024-06-15 07:50"));
        ScopedClock scoped(clock);
        // Due three months after anything a view could have loaded.
        EventStore::load(at("2024-03-01 00:00"), at("2024-04-01 00:00"));
        const qint64 due = EventStore::add(makeEvent("2024-06-15 08:10", "2024-06-15 09:00"));
        const qint64 later = EventStore::add(makeEvent("2024-06-15 09:00", "2024-06-15 10:00"));
        AlarmClock alarms;
        QSignalSpy spy(&alarms, &AlarmClock::due);
        alarms.check();
        QCOMPARE(spy.size(), 0);

        clock.setNow(at("2024-06-15 07:55"));
        alarms.check();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.takeFirst().at(0).value<PlannerEvent>().id, due);

        // While it is being shown it is passed over; afterwards it comes again until acknowledged.
        alarms.setDisplayed(due, true);
        alarms.check();
        QCOMPARE(spy.size(), 0);
        alarms.setDisplayed(due, false);
        alarms.check();
        QCOMPARE(spy.size(), 1);
        spy.clear();
        alarms.check();
        QCOMPARE(spy.size(), 1);
        spy.clear();

        // Acknowledging disarms this one-off event. At 08:45 only the 09:00 event, whose alarm is
        // 15 minutes before, is handed over.
        EventStore::acknowledge(due, clock.now());
        clock.setNow(at("2024-06-15 08:45"));
        alarms.check();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.takeFirst().at(0).value<PlannerEvent>().id, later);
    }

private:
    std::unique_ptr<TestHome> m_home;
};

QTEST_GUILESS_MAIN(TestEventStore)
#include "tst_EventStore.moc"
