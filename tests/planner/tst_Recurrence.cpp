/*
 * Table-driven tests of the repeat rules: Recurrence::next, firstAfter and occurrences, plus
 * PlannerEvent::makeAllDay and alarmTime. makeEvent builds 30-minute events from a numeric repeat
 * code, with an optional range end and interval. As the rows show, codes 1 to 7 mean daily,
 * weekly, nth weekday of the month, monthly date, day of the year, yearly date and every N days.
 * Each test compares against a fixed expected moment, or a null QDateTime where no occurrence
 * exists.
 */
#include "planner/Recurrence.h"

#include <QtTest>

namespace {

QDateTime at(const char *text)
{
    // Parses "yyyy-MM-dd HH:mm"; other text gives an invalid QDateTime.
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A null rangeEnd leaves repeatRangeEnd unset. `interval` matters only in the rows using code 7.
PlannerEvent makeEvent(const char *start, int code, const char *rangeEnd = nullptr, int interval = 0)
{
    PlannerEvent e;
    e.start = at(start);
    e.end = e.start.addSecs(30 * 60);
    e.repeatCode = code;
    e.customInterval = interval;
    if (rangeEnd)
        e.repeatRangeEnd = at(rangeEnd);
    return e;
}

QStringList starts(const QList<PlannerOccurrence> &list)
{
    QStringList out;
    for (const PlannerOccurrence &o : list)
        out << o.start.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return out;
}

} // namespace

// The repeat rules: what follows an occurrence, the first one after a moment and those a range shows.
class TestRecurrence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void next_data()
    {
        QTest::addColumn<PlannerEvent>("event");
        QTest::addColumn<QDateTime>("occurrence");
        QTest::addColumn<QDateTime>("expected");
        const PlannerEvent none = makeEvent("2024-01-31 09:00", PlannerEvent::NoRepeat);
        // A non-repeating event has no next occurrence, which is a null QDateTime.
        QTest::newRow("no repeat") << none << none.start << QDateTime();
        QTest::newRow("daily") << makeEvent("2024-02-28 09:15", 1) << at("2024-02-28 09:15") << at("2024-02-29 09:15");
        QTest::newRow("weekly over a year end")
            << makeEvent("2024-12-27 18:00", 2) << at("2024-12-27 18:00") << at("2025-01-03 18:00");
        // 2024-01-29 is the 5th Monday; February and March 2024 have none, April does.
        QTest::newRow("5th Monday skips months without one")
            << makeEvent("2024-01-29 10:00", 3) << at("2024-01-29 10:00") << at("2024-04-29 10:00");
        QTest::newRow("2nd Tuesday") << makeEvent("2024-01-09 10:00", 3) << at("2024-01-09 10:00")
                                     << at("2024-02-13 10:00");
        QTest::newRow("31st in a 29-day February")
            << makeEvent("2024-01-31 08:00", 4) << at("2024-01-31 08:00") << at("2024-02-29 08:00");
        // The 31st is taken from the event's start, not from the occurrence passed in, so after 31
        // March comes 30 April.
        QTest::newRow("31st in a 30-day month")
            << makeEvent("2024-01-31 08:00", 4) << at("2024-03-31 08:00") << at("2024-04-30 08:00");
        QTest::newRow("31st in a 28-day February")
            << makeEvent("2025-01-31 08:00", 4) << at("2025-01-31 08:00") << at("2025-02-28 08:00");
        // After a clamped 28 February the date returns to the 31st.
        QTest::newRow("31st comes back after a short month")
            << makeEvent("2025-01-31 08:00", 4) << at("2025-02-28 08:00") << at("2025-03-31 08:00");
        // Day 61 is 2 March in a common year and 1 March in a leap year.
        QTest::newRow("same day of the year")
            << makeEvent("2023-03-02 07:00", 5) << at("2023-03-02 07:00") << at("2024-03-01 07:00");
        QTest::newRow("29 February in a common year")
            << makeEvent("2024-02-29 00:00", 6) << at("2024-02-29 00:00") << at("2025-02-28 00:00");
        // A 29 February event falls on the 28th in common years and returns to the 29th in a leap
        // year.
        QTest::newRow("29 February back in a leap year")
            << makeEvent("2024-02-29 00:00", 6) << at("2027-02-28 00:00") << at("2028-02-29 00:00");
        QTest::newRow("every 10 days") << makeEvent("2024-01-01 06:30", 7, nullptr, 10) << at("2024-01-21 06:30")
                                       << at("2024-01-31 06:30");
        // An interval of 0 gives no next occurrence rather than the same moment again.
        QTest::newRow("every 0 days never repeats")
            << makeEvent("2024-01-01 06:30", 7, nullptr, 0) << at("2024-01-01 06:30") << QDateTime();
        QTest::newRow("range end stops") << makeEvent("2024-01-01 09:00", 1, "2024-01-05 00:00")
                                         << at("2024-01-05 09:00") << QDateTime();
        // The range end compares by day: 5 January 09:00 is after 00:00 that day yet still
        // allowed.
        QTest::newRow("range end day itself may hold one")
            << makeEvent("2024-01-01 09:00", 1, "2024-01-05 00:00") << at("2024-01-04 09:00") << at("2024-01-05 09:00");
        PlannerEvent lunar = makeEvent("2024-02-10 00:00", 6); // lunar new year 2024
        lunar.userFields[4] = QStringLiteral("1980-1-1");
        // With userFields[4] set, the yearly-date rule follows the lunar calendar: after
        // 2024-02-10 comes 2025-01-29.
        QTest::newRow("lunar date follows the lunar calendar")
            << lunar << at("2024-02-10 00:00") << at("2025-01-29 00:00");
    }

    void next()
    {
        QFETCH(PlannerEvent, event);
        QFETCH(QDateTime, occurrence);
        QFETCH(QDateTime, expected);
        QCOMPARE(Recurrence::next(event, occurrence), expected);
    }

    void firstAfter_data()
    {
        QTest::addColumn<PlannerEvent>("event");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDateTime>("expected");
        // A moment before the first occurrence returns the start itself.
        QTest::newRow("before the start: the start")
            << makeEvent("2024-03-10 09:00", 1) << at("2020-01-01 00:00") << at("2024-03-10 09:00");
        QTest::newRow("no repeat, after the start")
            << makeEvent("2024-03-10 09:00", 0) << at("2024-03-10 09:00") << QDateTime();
        QTest::newRow("daily, same day before the time")
            << makeEvent("2024-03-10 09:00", 1) << at("2024-06-01 08:59") << at("2024-06-01 09:00");
        // The result must be strictly after the moment, so a moment equal to an occurrence gives
        // the following one.
        QTest::newRow("daily, exactly at one: the next")
            << makeEvent("2024-03-10 09:00", 1) << at("2024-06-01 09:00") << at("2024-06-02 09:00");
        // From Monday 6 January 2020, the first Monday occurrence after Saturday 1 June 2024 is
        // the 3rd.
        QTest::newRow("weekly years later")
            << makeEvent("2020-01-06 09:00", 2) << at("2024-06-01 12:00") << at("2024-06-03 09:00");
        QTest::newRow("monthly 31st from the middle of April")
            << makeEvent("2024-01-31 09:00", 4) << at("2024-04-15 00:00") << at("2024-04-30 09:00");
        // 29 March is the 5th Friday. April has none, so the result jumps to 31 May.
        QTest::newRow("5th Friday, none in April")
            << makeEvent("2024-03-29 09:00", 3) << at("2024-04-01 00:00") << at("2024-05-31 09:00");
        QTest::newRow("yearly day of year")
            << makeEvent("2020-12-31 09:00", 5) << at("2023-06-01 00:00") << at("2023-12-31 09:00");
        QTest::newRow("yearly date, past this year's")
            << makeEvent("2000-05-01 00:00", 6) << at("2024-05-02 00:00") << at("2025-05-01 00:00");
        // Every 3 days from 1 January gives 1, 4, 7, 10; after 8 January 10:00 that is the 10th.
        QTest::newRow("every 3 days") << makeEvent("2024-01-01 09:00", 7, nullptr, 3) << at("2024-01-08 10:00")
                                      << at("2024-01-10 09:00");
        // Weekly from 1 January, the next after the 30th would be 5 February, past the range end,
        // so none.
        QTest::newRow("past the range end")
            << makeEvent("2024-01-01 09:00", 2, "2024-02-01 00:00") << at("2024-01-30 00:00") << QDateTime();
    }

    void firstAfter()
    {
        QFETCH(PlannerEvent, event);
        QFETCH(QDateTime, moment);
        QFETCH(QDateTime, expected);
        QCOMPARE(Recurrence::firstAfter(event, moment), expected);
    }

    void occurrences_data()
    {
        QTest::addColumn<PlannerEvent>("event");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("expected");
        PlannerEvent overnight = makeEvent("2024-01-01 22:00", 1);
        overnight.end = at("2024-01-02 02:00");
        // The 4 March 22:00 occurrence runs until 02:00 on the 5th, so it overlaps the window and
        // is listed.
        QTest::newRow("one that began the day before still shows")
            << overnight << at("2024-03-05 00:00") << at("2024-03-06 00:00")
            << QStringList{"2024-03-04 22:00", "2024-03-05 22:00"};
        PlannerEvent single = overnight;
        single.repeatCode = 0;
        QTest::newRow("not repeating, overlapping")
            << single << at("2024-01-02 00:00") << at("2024-01-03 00:00") << QStringList{"2024-01-01 22:00"};
        // Ends exactly when the window opens; the end is exclusive, so the occurrence is not
        // listed.
        QTest::newRow("not repeating, ended before")
            << single << at("2024-01-02 02:00") << at("2024-01-03 00:00") << QStringList{};
        // The range end is 1 February 00:00, yet 1 February 09:00 is still listed, since the end
        // counts by day.
        QTest::newRow("range end stops the list")
            << makeEvent("2024-01-29 09:00", 1, "2024-02-01 00:00") << at("2024-01-01 00:00") << at("2024-03-01 00:00")
            << QStringList{"2024-01-29 09:00", "2024-01-30 09:00", "2024-01-31 09:00", "2024-02-01 09:00"};
        QTest::newRow("monthly 31st over half a year")
            << makeEvent("2024-01-31 09:00", 4) << at("2024-02-01 00:00") << at("2024-07-01 00:00")
            << QStringList{"2024-02-29 09:00", "2024-03-31 09:00", "2024-04-30 09:00", "2024-05-31 09:00",
                           "2024-06-30 09:00"};
        // Only January (31st) and May (29th) have a 5th Wednesday in this window.
        QTest::newRow("5th Wednesday over a quarter")
            << makeEvent("2024-01-31 09:00", 3) << at("2024-01-01 00:00") << at("2024-06-01 00:00")
            << QStringList{"2024-01-31 09:00", "2024-05-29 09:00"};
        // 25 December plus 15 days gives 9 and 24 January; 8 February is past the window.
        QTest::newRow("every 15 days across a month")
            << makeEvent("2023-12-25 08:00", 7, nullptr, 15) << at("2024-01-01 00:00") << at("2024-02-01 00:00")
            << QStringList{"2024-01-09 08:00", "2024-01-24 08:00"};
        // An occurrence starting exactly at `to` is left out.
        QTest::newRow("end of the range is open") << makeEvent("2024-01-01 09:00", 1) << at("2024-01-03 00:00")
                                                  << at("2024-01-04 09:00") << QStringList{"2024-01-03 09:00"};
        QTest::newRow("yearly 29 February over 5 years")
            << makeEvent("2024-02-29 12:00", 6) << at("2024-01-01 00:00") << at("2029-01-01 00:00")
            << QStringList{"2024-02-29 12:00", "2025-02-28 12:00", "2026-02-28 12:00", "2027-02-28 12:00",
                           "2028-02-29 12:00"};
    }

    void occurrences()
    {
        QFETCH(PlannerEvent, event);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, expected);
        const QList<PlannerOccurrence> list = Recurrence::occurrences(event, from, to);
        QCOMPARE(starts(list), expected);
        // Every occurrence keeps the event's length.
        for (const PlannerOccurrence &o : list)
            QCOMPARE(o.start.secsTo(o.end), event.start.secsTo(event.end));
    }

    void makeAllDayCoversTheDay()
    {
        PlannerEvent e = makeEvent("2024-05-06 13:45", 0);
        // Snaps the start to midnight and the end to 23:59:59 of the start's day, as checked
        // below.
        e.makeAllDay();
        QVERIFY(e.allDay);
        QCOMPARE(e.start, at("2024-05-06 00:00"));
        QCOMPARE(e.end, QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59)));
    }

    void alarmTimeByUnit_data()
    {
        QTest::addColumn<int>("advance");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QDateTime>("expected");
        // The advance is subtracted from the start in the chosen unit: 13:45 − 15 minutes is
        // 13:30, − 3 hours is 10:45, − 2 days is 4 May.
        QTest::newRow("minutes") << 15 << int(PlannerEvent::Minutes) << at("2024-05-06 13:30");
        QTest::newRow("hours") << 3 << int(PlannerEvent::Hours) << at("2024-05-06 10:45");
        QTest::newRow("days") << 2 << int(PlannerEvent::Days) << at("2024-05-04 13:45");
    }

    void alarmTimeByUnit()
    {
        QFETCH(int, advance);
        QFETCH(int, unit);
        QFETCH(QDateTime, expected);
        PlannerEvent e = makeEvent("2024-05-06 13:45", 0);
        e.alarmAdvance = advance;
        e.alarmAdvanceType = unit;
        QCOMPARE(e.alarmTime(), expected);
    }
};

QTEST_GUILESS_MAIN(TestRecurrence)
#include "tst_Recurrence.moc"
