/*
 * Tests PlannerLayout's screen-free geometry. It checks how overlapping timed occurrences share
 * lanes in a day column, how occurrences split at midnight, and which rows all-day bars take. It
 * also covers how month cells fold extra events into a "+N" line, which days the day view shows,
 * and how drag and click points map to times. Helpers build PlannerOccurrences whose event and
 * occurrence times are equal, as for a single non-repeating event. Results come back keyed by each
 * occurrence's index in the input list, so tests compare by index rather than by output order.
 */
#include "planner/PlannerLayout.h"

#include <QtTest>

namespace {
// A Wednesday; weekDays on it gives Monday 4 to Sunday 10 March 2024.
const QDate Wednesday(2024, 3, 6);

// Copies the same start and end into both the event and the occurrence, which is what a
// non-repeating event's only occurrence looks like.
PlannerOccurrence occurrence(const QDateTime &start, const QDateTime &end, bool allDay = false)
{
    PlannerOccurrence o;
    o.event.start = start;
    o.event.end = end;
    o.event.allDay = allDay;
    o.start = start;
    o.end = end;
    return o;
}

QDateTime at(const QDate &date, const QString &hhmm)
{
    // Joins a date with an "HH:mm" time; onDay uses it for both ends of a span.
    return QDateTime(date, QTime::fromString(hhmm, QStringLiteral("HH:mm")));
}

// "09:00-10:00,09:30-10:30" as occurrences on one day.
QList<PlannerOccurrence> onDay(const QDate &date, const QString &spans)
{
    QList<PlannerOccurrence> list;
    for (const QString &span : spans.split(QLatin1Char(','))) {
        const QStringList ends = span.split(QLatin1Char('-'));
        list.append(occurrence(at(date, ends[0]), at(date, ends[1])));
    }
    return list;
}
} // namespace

// Where the planner's views put occurrences, without a screen.
class tst_PlannerLayout : public QObject
{
    Q_OBJECT
private slots:
    void overlapsShareTheColumn_data();
    void overlapsShareTheColumn();
    void midnightSplitsAcrossColumns();
    void allDayStripRows();
    void monthCellsOverflow_data();
    void monthCellsOverflow();
    void shownDays_data();
    void shownDays();
    void dragging_data();
    void dragging();
};

void tst_PlannerLayout::overlapsShareTheColumn_data()
{
    QTest::addColumn<QString>("spans");
    // Lanes are listed in input order, and `lanes` is the lane count of the occurrence's overlap
    // group.
    QTest::addColumn<QString>("lanes"); // per occurrence "lane/lanes"
    QTest::newRow("two overlapping") << "09:00-10:00,09:30-10:30"
                                     << "0/2 1/2";
    // End times are exclusive, so a meeting that ends at 10:00 and one that starts at 10:00 each
    // form a single-lane group.
    QTest::newRow("touching ends do not overlap") << "09:00-10:00,10:00-11:00"
                                                  << "0/1 0/1";
    QTest::newRow("three at once") << "09:00-10:00,09:00-10:00,09:00-10:00"
                                   << "0/3 1/3 2/3";
    // C overlaps only B, yet it is in A and B's group and takes the lane A has left.
    QTest::newRow("chain reuses a lane") << "09:00-10:00,09:30-11:00,10:30-11:30"
                                         << "0/2 1/2 0/2";
    // The 14:00 event overlaps nothing, so its group has one lane even though the morning group
    // needs two.
    QTest::newRow("separate groups") << "09:00-10:00,09:15-09:45,14:00-15:00"
                                     << "0/2 1/2 0/1";
    // The two short ones do not overlap each other, so both take lane 1 beside the long one, and
    // the group still needs only 2 lanes.
    QTest::newRow("long one beside short ones") << "08:00-12:00,09:00-09:30,10:00-10:30"
                                                << "0/2 1/2 1/2";
    // The chain's spans reversed: lanes still go by start time, so the 09:00 event (input index 2)
    // gets lane 0 and the 10:30 one reuses it.
    QTest::newRow("input order does not matter") << "10:30-11:30,09:30-11:00,09:00-10:00"
                                                 << "0/2 1/2 0/2";
}

void tst_PlannerLayout::overlapsShareTheColumn()
{
    QFETCH(QString, spans);
    QFETCH(QString, lanes);
    const QList<PlannerOccurrence> list = onDay(Wednesday, spans);
    // Tuesday and Wednesday are shown, so every occurrence lands in day column 1.
    const auto grid = PlannerLayout::layoutTimeGrid(list, {Wednesday.addDays(-1), Wednesday});
    QCOMPARE(grid.timed.size(), list.size());
    QCOMPARE(grid.allDayRows, 0);
    // Filled by item.index, so the joined string reads in input order whatever order grid.timed
    // has.
    QStringList got(list.size());
    PlannerLayout::TimeGeometry g;
    g.left = 50;
    g.dayWidth = 120;
    g.slotHeight = 20;
    for (const auto &item : grid.timed) {
        QCOMPARE(item.day, 1);
        got[item.index] = QStringLiteral("%1/%2").arg(item.lane).arg(item.lanes);
        // Side by side in the day's column, from the slot of its start to the slot of its end.
        const QRectF r = PlannerLayout::timedRect(item, g);
        // Worked case: lane 1 of 2 at 09:00-10:00 is 120/2 = 60 wide, starting at 50 + 120 + 60 =
        // 230. Its top is 540 min / 30 × 20 = 360, its height 60 / 30 × 20 = 40. The expected top
        // adds no g.top offset.
        QCOMPARE(r.width(), 120.0 / item.lanes);
        QCOMPARE(r.left(), 50 + 120 + item.lane * r.width());
        QCOMPARE(r.top(), list[item.index].start.time().msecsSinceStartOfDay() / 60000.0 * 20 / 30);
        QCOMPARE(r.height(), list[item.index].start.secsTo(list[item.index].end) / 60.0 * 20 / 30);
    }
    QCOMPARE(got.join(QLatin1Char(' ')), lanes);
    // No two pieces of a group may cover each other.
    for (const auto &a : grid.timed)
        for (const auto &b : grid.timed)
            if (a.index < b.index && a.startMinute < b.endMinute && b.startMinute < a.endMinute)
                QVERIFY(a.lane != b.lane);
}

void tst_PlannerLayout::midnightSplitsAcrossColumns()
{
    const QDate thursday = Wednesday.addDays(1);
    // The first runs Wednesday 22:00 to Thursday 01:30; the second Thursday 23:00 to exactly
    // Friday midnight.
    const QList<PlannerOccurrence> list = {occurrence(at(Wednesday, "22:00"), at(thursday, "01:30")),
                                           occurrence(at(thursday, "23:00"), at(thursday.addDays(1), "00:00"))};
    const auto grid = PlannerLayout::layoutTimeGrid(list, {Wednesday, thursday});
    QCOMPARE(grid.timed.size(), 3); // the second one ends at midnight: nothing on the day after
    QCOMPARE(grid.allDay.size(), 0);
    QList<QString> pieces;
    for (const auto &item : grid.timed)
        pieces.append(QStringLiteral("%1:%2 d%3 %4-%5 %6%7")
                          .arg(item.index)
                          .arg(item.lane)
                          .arg(item.day)
                          .arg(item.startMinute)
                          .arg(item.endMinute)
                          .arg(QLatin1String(item.continuesBefore ? "<" : ""))
                          .arg(QLatin1String(item.continuesAfter ? ">" : "")));
    std::sort(pieces.begin(), pieces.end());
    // Pieces read "index:lane dDay startMinute-endMinute" plus "<"/">" for continuing before or
    // after. 22:00 is minute 1320, so the first splits into 1320-1440 on day 0 and 0-90 on day 1.
    // The strings are sorted so the order of grid.timed does not matter.
    QCOMPARE(pieces, (QList<QString>{"0:0 d0 1320-1440 >", "0:0 d1 0-90 <", "1:0 d1 1380-1440 "}));
}

void tst_PlannerLayout::allDayStripRows()
{
    const QList<QDate> week = PlannerLayout::weekDays(Wednesday); // 4 ... 10 March
    // An all-day event as the store keeps it: the start day's first moment to its last.
    const PlannerOccurrence holiday =
        occurrence(at(Wednesday, "00:00"), QDateTime(Wednesday, QTime(23, 59, 59, 999)), true);
    const QList<PlannerOccurrence> list = {
        holiday,
        occurrence(at(week[1], "09:00"), at(week[3], "09:00")),             // two days long: a bar Tue ... Thu
        occurrence(at(week[0].addDays(-3), "08:00"), at(week[0], "12:00")), // began last week: Monday only
        occurrence(at(week[5], "00:00"), at(week[6].addDays(1), "00:00")),  // Saturday and Sunday, midnight end
        occurrence(at(week[2], "10:00"), at(week[2], "11:00")),             // timed: not in the strip
        occurrence(at(week[6].addDays(1), "00:00"), at(week[6].addDays(3), "00:00")), // after the week
    };
    // Timed occurrences spanning more than one day go to the all-day strip as bars clipped to the
    // week. Only the same-day 10:00-11:00 one (index 4) stays in the timed grid.
    const auto grid = PlannerLayout::layoutTimeGrid(list, week);
    QCOMPARE(grid.timed.size(), 1);
    QCOMPARE(grid.timed.first().index, 4);
    QMap<int, QString> bars;
    for (const auto &b : grid.allDay)
        bars[b.index] = QStringLiteral("%1-%2 r%3").arg(b.firstDay).arg(b.lastDay).arg(b.row);
    QCOMPARE(bars.value(0).left(3), QStringLiteral("2-2"));
    QCOMPARE(bars.value(1).left(3), QStringLiteral("1-3"));
    // Began the Friday before the week, so the bar is clipped to Monday (day 0).
    QCOMPARE(bars.value(2), QStringLiteral("0-0 r0"));
    // Ends at Monday midnight after the week, so the bar stops at Sunday (day 6) rather than
    // running past it.
    QCOMPARE(bars.value(3), QStringLiteral("5-6 r0"));
    QVERIFY(!bars.contains(5));
    // The holiday and the two-day bar meet on Wednesday, so they take different rows.
    QVERIFY(bars.value(0).right(2) != bars.value(1).right(2));
    // Two rows are needed because the holiday and the Tuesday-Thursday bar meet on Wednesday.
    QCOMPARE(grid.allDayRows, 2);
}

void tst_PlannerLayout::monthCellsOverflow_data()
{
    // Each event is 30 minutes long, starting 10 minutes after the previous one.
    QTest::addColumn<int>("events"); // on 14 March, 08:00, 08:10, ...
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("hidden");
    QTest::newRow("all fit") << 3 << 3 << 3 << 0;
    // When the events do not all fit, the last line becomes the "+N" line: 4 events in 3 lines
    // show 2 and hide 2.
    QTest::newRow("one too many: the last line says +2") << 4 << 3 << 2 << 2;
    QTest::newRow("many") << 9 << 4 << 3 << 6;
    // With a single line, that line is the "+N" line, so nothing is listed.
    QTest::newRow("one line") << 2 << 1 << 0 << 2;
    QTest::newRow("none") << 0 << 3 << 0 << 0;
}

void tst_PlannerLayout::monthCellsOverflow()
{
    QFETCH(int, events);
    QFETCH(int, lines);
    QFETCH(int, shown);
    QFETCH(int, hidden);
    const QDate day(2024, 3, 14);
    QList<PlannerOccurrence> list;
    // Added latest first: the cell must list them by time.
    for (int i = events - 1; i >= 0; --i)
        list.append(
            occurrence(QDateTime(day, QTime(8, 0)).addSecs(600 * i), QDateTime(day, QTime(8, 30)).addSecs(600 * i)));
    // 42 days from a Monday, so 14 March falls in exactly one cell.
    const QList<QDate> days = PlannerLayout::monthDays(day);
    const auto cells = PlannerLayout::layoutMonth(list, days, lines);
    QCOMPARE(cells.size(), 42);
    for (const auto &cell : cells) {
        if (cell.date != day) {
            QVERIFY(cell.shown.isEmpty());
            QCOMPARE(cell.hidden, 0);
            continue;
        }
        QCOMPARE(cell.shown.size(), shown);
        QCOMPARE(cell.hidden, hidden);
        // Strictly increasing starts prove the cell sorts by time, since the list was built latest
        // first.
        for (int k = 1; k < cell.shown.size(); ++k)
            QVERIFY(list[cell.shown[k - 1]].start < list[cell.shown[k]].start);
    }
    // The same cells from per-day summaries holding as many as fit; summaries holding fewer (the view grew
    // since they were read) list what they hold and count the rest in "+N".
    for (const int perDay : {lines, lines - 1}) {
        // Each summary's `first` holds at most perDay occurrences. The loop tries perDay equal to
        // lines, and one less, as if the view had grown by a line.
        const auto summaries = PlannerLayout::daySummaries(list, days, perDay);
        QList<PlannerOccurrence> flat;
        // Concatenated in day order; fromSummaries' shown indices point into this flat list, not
        // into `list`.
        for (const PlannerDaySummary &d : summaries)
            flat += d.first;
        const auto fromSummaries = PlannerLayout::layoutMonth(summaries, lines);
        QCOMPARE(fromSummaries.size(), 42);
        for (int c = 0; c < 42; ++c) {
            // Worked case: 3 events in 3 lines with perDay 2 lists min(3, 2) = 2 and hides 3 + 0 −
            // 2 = 1. With perDay 3 it lists all 3 and hides 0.
            const int listed = std::min(int(cells[c].shown.size()), std::max(perDay, 0));
            QCOMPARE(fromSummaries[c].date, cells[c].date);
            QCOMPARE(fromSummaries[c].shown.size(), listed);
            QCOMPARE(fromSummaries[c].hidden, int(cells[c].shown.size()) + cells[c].hidden - listed);
            for (int k = 0; k < listed; ++k)
                QCOMPARE(flat[fromSummaries[c].shown[k]].start, list[cells[c].shown[k]].start);
        }
    }
}

void tst_PlannerLayout::shownDays_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("weekend");
    QTest::addColumn<QString>("days");
    // Friday 8 March 2024; the next two days are the weekend.
    const QDate friday(2024, 3, 8);
    QTest::newRow("one day") << friday << 1 << true << "3-8";
    QTest::newRow("weekend kept") << friday << 3 << true << "3-8 3-9 3-10";
    QTest::newRow("weekend skipped") << friday << 3 << false << "3-8 3-11 3-12";
    // Asked for a Saturday with weekends skipped, the view starts on the following Monday.
    QTest::newRow("starting on Saturday, skipped") << friday.addDays(1) << 1 << false << "3-11";
    QTest::newRow("seven working days") << friday << 7 << false << "3-8 3-11 3-12 3-13 3-14 3-15 3-18";
    // The count is capped at seven days.
    QTest::newRow("more than seven is seven") << friday << 9 << true << "3-8 3-9 3-10 3-11 3-12 3-13 3-14";
}

void tst_PlannerLayout::shownDays()
{
    QFETCH(QDate, first);
    QFETCH(int, count);
    QFETCH(bool, weekend);
    QFETCH(QString, days);
    QStringList got;
    for (const QDate &d : PlannerLayout::dayViewDays(first, count, weekend))
        got.append(d.toString(QStringLiteral("M-d")));
    QCOMPARE(got.join(QLatin1Char(' ')), days);

    // The week and the month begin on a Monday whatever the day asked about.
    const QList<QDate> week = PlannerLayout::weekDays(first);
    QCOMPARE(week.size(), 7);
    // Both 8 March (Friday) and 9 March (Saturday) give a week starting Monday 4 March.
    QCOMPARE(week.first(), QDate(2024, 3, 4));
    const QList<QDate> month = PlannerLayout::monthDays(QDate(2024, 9, 30));
    QCOMPARE(month.first(), QDate(2024, 8, 26)); // 1 September 2024 is a Sunday
    QCOMPARE(month.size(), 42);
    // 42 days from Monday 26 August end on Sunday 6 October.
    QCOMPARE(month.last(), QDate(2024, 10, 6));
}

void tst_PlannerLayout::dragging_data()
{
    // The week of 4 March 2024 without its weekend, columns of 100 from x = 50, slots of 20 from y = -140 (the
    // grid scrolled down to 03:30).
    QTest::addColumn<QString>("start");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("resized"); // the end when the bottom edge is dragged to `to`
    QTest::newRow("same place") << "3-6 10:00" << QPointF(260, 270) << QPointF(260, 270) << "3-6 10:00"
                                << "3-6 10:30";
    // The point moves 100 right and 40 down, one column and two 30-minute slots, so the start
    // moves to Thursday 11:00.
    QTest::newRow("a day on, an hour down") << "3-6 10:00" << QPointF(260, 270) << QPointF(360, 310) << "3-7 11:00"
                                            << "3-7 11:30";
    // A 12-pixel move is 0.6 of a slot and lands on the next half hour.
    QTest::newRow("snaps to the half hour") << "3-6 10:00" << QPointF(260, 270) << QPointF(260, 282) << "3-6 10:30"
                                            << "3-6 10:30";
    QTest::newRow("two hours down") << "3-6 10:00" << QPointF(260, 270) << QPointF(260, 390) << "3-6 13:00"
                                    << "3-6 13:30";
    // For the resize, an end that would fall before the start's first slot stays one slot after
    // the start: 10:10 gives 10:40.
    QTest::newRow("off-grid start lands on the grid")
        << "3-6 10:10" << QPointF(260, 270) << QPointF(262, 271) << "3-6 10:00"
        << "3-6 10:40";
    // The point moves 200 left and 40 up, so the start lands on Monday at 09:00. The resize cannot
    // go back before the start, so the end stays one slot after it.
    QTest::newRow("back across columns") << "3-6 10:00" << QPointF(260, 270) << QPointF(60, 230) << "3-4 09:00"
                                         << "3-6 10:30";
    // Columns beyond the last shown day clamp to Friday when moving.
    QTest::newRow("off the right edge stays on Friday")
        << "3-6 10:00" << QPointF(260, 270) << QPointF(900, 270) << "3-8 10:00"
        << "3-6 10:30";
}

void tst_PlannerLayout::dragging()
{
    QFETCH(QString, start);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QString, moved);
    QFETCH(QString, resized);
    // Monday to Friday of 4 March, weekend skipped.
    const QList<QDate> days = PlannerLayout::dayViewDays(QDate(2024, 3, 4), 5, false);
    PlannerLayout::TimeGeometry g;
    g.left = 50;
    g.top = -140;
    g.dayWidth = 100;
    g.slotHeight = 20;
    const QString format = QStringLiteral("yyyy-M-d HH:mm");
    const QDateTime s = QDateTime::fromString(QStringLiteral("2024-") + start, format);
    QVERIFY(s.isValid());
    QCOMPARE(PlannerLayout::movedStart(s, from, to, days, g).toString(QStringLiteral("M-d HH:mm")), moved);
    QCOMPARE(PlannerLayout::resizedEnd(s, to, days, g).toString(QStringLiteral("M-d HH:mm")), resized);
    // The slot under a point is the one a double-click creates in.
    const QDateTime slot = PlannerLayout::slotAt(from, days, g);
    // Worked case: from (260, 270) gives column (260 − 50) / 100 = 2.1, so Wednesday. The slot is
    // (270 + 140) / 20 = 20.5, so the 20th half hour, 10:00.
    QCOMPARE(slot, QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
}

QTEST_GUILESS_MAIN(tst_PlannerLayout)
#include "tst_PlannerLayout.moc"
