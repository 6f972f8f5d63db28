/*
 * Turns occurrences into the geometry of the day, week and month views, and maps mouse positions
 * back to times. The occurrence-based layouts first convert occurrences to Spans of wall-clock
 * milliseconds, then work on those numbers. Their results refer to occurrences by index in the
 * input list, so a caller must keep that list as it passed it. layoutTimeGrid splits timed
 * occurrences into per-day pieces with lanes and stacks the all-day strip into rows. layoutMonth
 * fills day cells and leaves a "+N" remainder. The pixel helpers snap drags and resizes to slots
 * through a shared TimeGeometry.
 */
#include "planner/PlannerLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
bool isWeekend(const QDate &d)
{
    // dayOfWeek 6 and 7 are Saturday and Sunday.
    return d.dayOfWeek() >= 6;
}

constexpr qint64 DayMs = 24 * 3600 * 1000;

// An occurrence on the wall clock, in milliseconds from a fixed day, read once: comparing QDateTimes goes
// through the time zone every time, which dominates the layout of a busy month.
struct Span {
    qint64 start = 0;
    qint64 end = 0;
    qint64 firstDay = 0; // Julian day numbers
    qint64 lastDay = 0;  // an end at midnight belongs to the day before
    bool strip = false;
    qint64 id = 0;
};

qint64 wallMs(const QDateTime &t)
{
    // The Julian day times DayMs plus the milliseconds since midnight; no zone enters, so every
    // wall day is exactly DayMs long.
    return t.date().toJulianDay() * DayMs + t.time().msecsSinceStartOfDay();
}

// The end is clamped so it is never before the start. lastDay uses end - 1, so an event from 22:00
// to the next midnight stays on one day. The max keeps a zero-length event at midnight from
// landing on the day before.
QList<Span> spansOf(const QList<PlannerOccurrence> &occurrences)
{
    QList<Span> spans;
    spans.reserve(occurrences.size());
    for (const PlannerOccurrence &o : occurrences) {
        Span s;
        s.start = wallMs(o.start);
        s.end = std::max(wallMs(o.end), s.start);
        s.firstDay = s.start / DayMs;
        s.lastDay = std::max(s.firstDay, (s.end - 1) / DayMs);
        s.strip = o.event.allDay || s.end - s.start >= DayMs;
        s.id = o.event.id;
        spans.append(s);
    }
    return spans;
}
} // namespace

QDate PlannerLayout::weekStart(const QDate &date)
{
    // dayOfWeek runs Monday 1 to Sunday 7, so a Wednesday (3) goes back 2 days and a Monday stays.
    return date.addDays(1 - date.dayOfWeek());
}

QList<QDate> PlannerLayout::dayViewDays(const QDate &first, int count, bool includeWeekend)
{
    QList<QDate> days;
    // The count is held to 1..7, and weekend days are skipped unless included: a Friday with count
    // 3 and no weekend gives Friday, Monday, Tuesday.
    count = std::clamp(count, 1, 7);
    for (QDate d = first; days.size() < count; d = d.addDays(1))
        if (includeWeekend || !isWeekend(d))
            days.append(d);
    return days;
}

QList<QDate> PlannerLayout::weekDays(const QDate &date)
{
    QList<QDate> days;
    const QDate monday = weekStart(date);
    for (int i = 0; i < 7; ++i)
        days.append(monday.addDays(i));
    return days;
}

QList<QDate> PlannerLayout::monthDays(const QDate &date)
{
    QList<QDate> days;
    // Six weeks from the Monday on or before the 1st: at most 6 leading days plus 31 fit in 42.
    const QDate first = weekStart(QDate(date.year(), date.month(), 1));
    for (int i = 0; i < 42; ++i)
        days.append(first.addDays(i));
    return days;
}

bool PlannerLayout::inAllDayStrip(const PlannerOccurrence &occurrence)
{
    // The same rule as Span::strip and planListKey, so every view agrees on what goes to the
    // strip.
    return occurrence.event.allDay || wallMs(occurrence.end) - wallMs(occurrence.start) >= DayMs;
}

PlannerLayout::TimeGrid PlannerLayout::layoutTimeGrid(const QList<PlannerOccurrence> &occurrences,
                                                      const QList<QDate> &days)
{
    TimeGrid grid;
    // With no days there is nothing to place, and the grid stays empty.
    if (days.isEmpty())
        return grid;
    QList<QList<TimedItem>> perDay(days.size());
    QList<qint64> dayNumbers;
    for (const QDate &d : days)
        dayNumbers.append(d.toJulianDay());
    const QList<Span> spans = spansOf(occurrences);

    QList<int> stripOrder;
    for (int i = 0; i < spans.size(); ++i) {
        const Span &o = spans[i];
        if (o.strip) {
            stripOrder.append(i);
            continue;
        }
        // Each day is tested on its own because the columns need not be consecutive (dayViewDays
        // may skip weekends).
        for (int d = 0; d < days.size(); ++d) {
            const qint64 dayStart = dayNumbers[d] * DayMs;
            const qint64 dayEnd = dayStart + DayMs;
            if (o.end <= dayStart || o.start >= dayEnd)
                continue;
            TimedItem item;
            item.index = i;
            item.day = d;
            item.continuesBefore = o.start < dayStart;
            item.continuesAfter = o.end > dayEnd;
            // Pieces are clipped to their day: 23:30 to 01:00 gives minutes 1410 to 1440 marked
            // continuesAfter, then 0 to 60 on the next day marked continuesBefore.
            item.startMinute = int((std::max(o.start, dayStart) - dayStart) / 60000);
            item.endMinute = int((std::min(o.end, dayEnd) - dayStart) / 60000);
            if (item.endMinute <= item.startMinute) // shorter than a minute: still give it one
                item.endMinute = std::min(item.startMinute + 1, MinutesPerDay);
            perDay[d].append(item);
        }
    }

    for (QList<TimedItem> &items : perDay) {
        std::stable_sort(items.begin(), items.end(), [](const TimedItem &a, const TimedItem &b) {
            // Earlier starts first, and on a tie the longer piece first, so it takes the lower
            // lane.
            return a.startMinute != b.startMinute ? a.startMinute < b.startMinute : a.endMinute > b.endMinute;
        });
        // Groups of pieces overlapping each other; within a group each piece takes the first free lane.
        int groupStart = 0;
        int groupEnd = -1;
        QList<int> laneEnds;
        auto closeGroup = [&](int upTo) {
            for (int k = groupStart; k < upTo; ++k)
                items[k].lanes = int(laneEnds.size());
        };
        // A group closes when a piece starts at or after the latest end so far. laneEnds holds
        // each lane's last end, and a lane is free once that end is at or before the start. With A
        // 540–600, B 570–630 and C 600–660, C reuses lane 0, and all three get lanes = 2.
        for (int k = 0; k < items.size(); ++k) {
            TimedItem &it = items[k];
            if (it.startMinute >= groupEnd) {
                closeGroup(k);
                groupStart = k;
                laneEnds.clear();
            }
            int lane = 0;
            while (lane < laneEnds.size() && laneEnds[lane] > it.startMinute)
                ++lane;
            if (lane == laneEnds.size())
                laneEnds.append(it.endMinute);
            else
                laneEnds[lane] = it.endMinute;
            it.lane = lane;
            groupEnd = std::max(groupEnd, it.endMinute);
        }
        // Closes the last group of the day, which the loop never reaches.
        closeGroup(int(items.size()));
        // Pieces are appended day by day, in the order their columns appear.
        grid.timed += items;
    }

    // Longer bars first so that they keep the top rows.
    std::stable_sort(stripOrder.begin(), stripOrder.end(), [&](int a, int b) {
        // Earlier first day first, then the longer bar.
        if (spans[a].firstDay != spans[b].firstDay)
            return spans[a].firstDay < spans[b].firstDay;
        return spans[a].lastDay > spans[b].lastDay;
    });
    QList<QList<bool>> taken;
    for (int i : stripOrder) {
        // first and last are the column indices the bar covers; a bar outside every column is
        // skipped.
        int first = -1;
        int last = -1;
        for (int d = 0; d < days.size(); ++d) {
            if (dayNumbers[d] >= spans[i].firstDay && dayNumbers[d] <= spans[i].lastDay) {
                if (first < 0)
                    first = d;
                last = d;
            }
        }
        if (first < 0)
            continue;
        int row = 0;
        // Takes the lowest row free over all its columns; rows are added on demand, so allDayRows
        // is the count actually used.
        for (;; ++row) {
            if (row == taken.size())
                taken.append(QList<bool>(days.size(), false));
            bool free = true;
            for (int d = first; d <= last && free; ++d)
                free = !taken[row][d];
            if (free)
                break;
        }
        for (int d = first; d <= last; ++d)
            taken[row][d] = true;
        grid.allDay.append({i, first, last, row});
    }
    grid.allDayRows = int(taken.size());
    return grid;
}

QList<PlannerLayout::MonthCell> PlannerLayout::layoutMonth(const QList<PlannerOccurrence> &occurrences,
                                                           const QList<QDate> &days, int linesPerCell)
{
    QList<MonthCell> cells;
    cells.reserve(days.size());
    for (const QDate &d : days)
        cells.append({d, {}, 0});
    // Cells are still made for every day first, so an empty day list returns an empty list.
    if (days.isEmpty())
        return cells;
    const qint64 firstDay = days.first().toJulianDay();
    const qint64 lastDay = days.last().toJulianDay();
    const QList<Span> spans = spansOf(occurrences);
    QList<QList<int>> lists(days.size());
    for (int i = 0; i < spans.size(); ++i) {
        // The month's days are consecutive, so a day finds its cell by counting.
        const qint64 from = std::max(spans[i].firstDay, firstDay);
        const qint64 to = std::min(spans[i].lastDay, lastDay);
        for (qint64 d = from; d <= to; ++d)
            lists[d - firstDay].append(i);
    }
    for (int c = 0; c < cells.size(); ++c) {
        QList<int> &list = lists[c];
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
            return PlanListKey{spans[a].strip, spans[a].start, spans[a].id} <
                   PlanListKey{spans[b].strip, spans[b].start, spans[b].id};
        });
        // A line limit below 1 counts as 1. When the list overflows, one line is kept for "+N":
        // with 3 lines, 5 items show 2 and hide 3, while exactly 3 items show all 3.
        const int lines = std::max(linesPerCell, 1);
        const int shown = list.size() <= lines ? int(list.size()) : lines - 1;
        cells[c].shown = list.mid(0, shown);
        cells[c].hidden = int(list.size()) - shown;
    }
    return cells;
}

QRectF PlannerLayout::timedRect(const TimedItem &item, const TimeGeometry &g)
{
    // Lanes split the column width: with dayWidth 120 and 2 lanes, lane 1 is 60 wide and starts 60
    // into the column.
    const double laneWidth = g.dayWidth / std::max(item.lanes, 1);
    const double x = g.left + item.day * g.dayWidth + item.lane * laneWidth;
    const double perMinute = g.slotHeight / SlotMinutes;
    const double y = g.top + item.startMinute * perMinute;
    // Anything shorter than a third of a slot would be too thin to see or grab.
    const double h = std::max((item.endMinute - item.startMinute) * perMinute, g.slotHeight / 3);
    return QRectF(x, y, laneWidth, h);
}

int PlannerLayout::dayAt(double x, int dayCount, const TimeGeometry &g)
{
    // Gives -1 left of the grid, past the last column, or when columns have no width.
    if (x < g.left || g.dayWidth <= 0)
        return -1;
    const int d = int(std::floor((x - g.left) / g.dayWidth));
    return d < dayCount ? d : -1;
}

int PlannerLayout::minuteAt(double y, const TimeGeometry &g)
{
    const double m = (y - g.top) * SlotMinutes / g.slotHeight;
    // Clamped into the day, so points above or below the grid give its first or last minute.
    return std::clamp(int(std::floor(m)), 0, MinutesPerDay - 1);
}

QDateTime PlannerLayout::slotAt(const QPointF &point, const QList<QDate> &days, const TimeGeometry &g)
{
    const int d = dayAt(point.x(), int(days.size()), g);
    if (d < 0)
        return {};
    // Rounded down to the start of the slot under the point.
    const int m = minuteAt(point.y(), g) / SlotMinutes * SlotMinutes;
    return QDateTime(days[d], QTime(m / 60, m % 60));
}

QDateTime PlannerLayout::snapped(const QDateTime &time)
{
    const QDateTime dayStart(time.date(), QTime(0, 0));
    const qint64 secs = dayStart.secsTo(time);
    const qint64 slot = SlotMinutes * 60;
    // Rounds to the nearest slot boundary from midnight; exactly half a slot goes to the later
    // boundary.
    const qint64 rounded = (secs + slot / 2) / slot * slot;
    return dayStart.addSecs(rounded);
}

QDateTime PlannerLayout::movedStart(const QDateTime &start, const QPointF &from, const QPointF &to,
                                    const QList<QDate> &days, const TimeGeometry &g)
{
    const int n = int(days.size());
    const int fromDay = dayAt(from.x(), n, g);
    int toDay = dayAt(to.x(), n, g);
    // The shift is the distance between the columns' dates, not their indices, so skipped weekend
    // days count. A drag that starts outside the columns gets no day shift, and the minute shift
    // is rounded before the result is snapped.
    if (toDay < 0) // off the columns: stay on the nearest edge column
        toDay = to.x() < g.left ? 0 : n - 1;
    const int dayShift = fromDay < 0 || n == 0 ? 0 : int(days[fromDay].daysTo(days[toDay]));
    const double minuteShift = (to.y() - from.y()) * SlotMinutes / g.slotHeight;
    return snapped(start.addDays(dayShift).addSecs(qint64(std::lround(minuteShift)) * 60));
}

QDateTime PlannerLayout::resizedEnd(const QDateTime &start, const QPointF &to, const QList<QDate> &days,
                                    const TimeGeometry &g)
{
    const int n = int(days.size());
    int d = dayAt(to.x(), n, g);
    QDate date = start.date();
    // Only the start's own column or a later one can hold the end.
    if (d >= 0 && days[d] > date)
        date = days[d];
    const double minutes = std::clamp((to.y() - g.top) * SlotMinutes / g.slotHeight, 0.0, double(MinutesPerDay));
    QDateTime end = snapped(QDateTime(date, QTime(0, 0)).addSecs(qint64(std::lround(minutes)) * 60));
    const QDateTime least = start.addSecs(SlotMinutes * 60);
    return end < least ? least : end;
}

QList<PlannerDaySummary> PlannerLayout::daySummaries(const QList<PlannerOccurrence> &occurrences,
                                                     const QList<QDate> &days, int perDay)
{
    QList<PlannerDaySummary> out;
    // With no line limit, every occurrence of a cell is in shown, so total is the full count and
    // first takes up to perDay of them; a negative perDay takes none.
    const QList<MonthCell> cells = layoutMonth(occurrences, days, std::numeric_limits<int>::max());
    for (const MonthCell &c : cells) {
        PlannerDaySummary d;
        d.date = c.date;
        d.total = int(c.shown.size());
        for (qsizetype i = 0; i < std::min<qsizetype>(c.shown.size(), std::max(perDay, 0)); ++i)
            d.first.append(occurrences[c.shown[i]]);
        out.append(d);
    }
    return out;
}

QList<PlannerLayout::MonthCell> PlannerLayout::layoutMonth(const QList<PlannerDaySummary> &summaries, int linesPerCell)
{
    QList<MonthCell> cells;
    cells.reserve(summaries.size());
    // Indices point into the concatenation of all the summaries' first lists, in order, so the
    // caller must flatten them the same way. With 3 lines and a total of 5, a first list of 4
    // shows 2 and hides 3; a first list of 1 shows 1 and hides 4.
    int index = 0;
    const int lines = std::max(linesPerCell, 1);
    for (const PlannerDaySummary &d : summaries) {
        MonthCell c{d.date, {}, 0};
        // The summary holds at least as many as fit; when it holds fewer the rest still count in "+N".
        const int fit = d.total <= lines ? d.total : lines - 1;
        const int shown = std::min(fit, int(d.first.size()));
        for (int i = 0; i < shown; ++i)
            c.shown.append(index + i);
        c.hidden = d.total - shown;
        index += int(d.first.size());
        cells.append(c);
    }
    return cells;
}
