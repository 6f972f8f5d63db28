#include "planner/PlannerLayout.h"

#include <algorithm>
#include <cmath>

namespace {
bool isWeekend(const QDate &d)
{
    return d.dayOfWeek() >= 6;
}

// The last day an occurrence covers: an end at midnight belongs to the day before.
QDate lastDate(const PlannerOccurrence &o)
{
    const QDateTime last = o.end.addMSecs(-1);
    return last < o.start ? o.start.date() : last.date();
}

int minuteOfDay(const QTime &t)
{
    return t.hour() * 60 + t.minute();
}
} // namespace

QDate PlannerLayout::weekStart(const QDate &date)
{
    return date.addDays(1 - date.dayOfWeek());
}

QList<QDate> PlannerLayout::dayViewDays(const QDate &first, int count, bool includeWeekend)
{
    QList<QDate> days;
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
    const QDate first = weekStart(QDate(date.year(), date.month(), 1));
    for (int i = 0; i < 42; ++i)
        days.append(first.addDays(i));
    return days;
}

bool PlannerLayout::inAllDayStrip(const PlannerOccurrence &occurrence)
{
    return occurrence.event.allDay || occurrence.start.secsTo(occurrence.end) >= 24 * 3600;
}

PlannerLayout::TimeGrid PlannerLayout::layoutTimeGrid(const QList<PlannerOccurrence> &occurrences,
                                                      const QList<QDate> &days)
{
    TimeGrid grid;
    if (days.isEmpty())
        return grid;
    QList<QList<TimedItem>> perDay(days.size());

    QList<int> stripOrder;
    for (int i = 0; i < occurrences.size(); ++i) {
        const PlannerOccurrence &o = occurrences[i];
        if (inAllDayStrip(o)) {
            stripOrder.append(i);
            continue;
        }
        for (int d = 0; d < days.size(); ++d) {
            const QDateTime dayStart(days[d], QTime(0, 0));
            const QDateTime dayEnd(days[d].addDays(1), QTime(0, 0));
            if (o.end <= dayStart || o.start >= dayEnd)
                continue;
            TimedItem item;
            item.index = i;
            item.day = d;
            item.continuesBefore = o.start < dayStart;
            item.continuesAfter = o.end > dayEnd;
            item.startMinute = item.continuesBefore ? 0 : minuteOfDay(o.start.time());
            item.endMinute = item.continuesAfter || o.end == dayEnd ? MinutesPerDay : minuteOfDay(o.end.time());
            if (item.endMinute <= item.startMinute) // shorter than a minute: still give it one
                item.endMinute = std::min(item.startMinute + 1, MinutesPerDay);
            perDay[d].append(item);
        }
    }

    for (QList<TimedItem> &items : perDay) {
        std::stable_sort(items.begin(), items.end(), [](const TimedItem &a, const TimedItem &b) {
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
        closeGroup(int(items.size()));
        grid.timed += items;
    }

    // Longer bars first so that they keep the top rows.
    std::stable_sort(stripOrder.begin(), stripOrder.end(), [&](int a, int b) {
        const PlannerOccurrence &x = occurrences[a];
        const PlannerOccurrence &y = occurrences[b];
        if (x.start.date() != y.start.date())
            return x.start.date() < y.start.date();
        return lastDate(x) > lastDate(y);
    });
    QList<QList<bool>> taken;
    for (int i : stripOrder) {
        const PlannerOccurrence &o = occurrences[i];
        const QDate from = o.start.date();
        const QDate to = lastDate(o);
        int first = -1;
        int last = -1;
        for (int d = 0; d < days.size(); ++d) {
            if (days[d] >= from && days[d] <= to) {
                if (first < 0)
                    first = d;
                last = d;
            }
        }
        if (first < 0)
            continue;
        int row = 0;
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
    if (days.isEmpty())
        return cells;
    const QDate firstDay = days.first();
    const QDate lastDay = days.last();
    QList<QList<int>> lists(days.size());
    for (int i = 0; i < occurrences.size(); ++i) {
        const PlannerOccurrence &o = occurrences[i];
        const QDate from = std::max(o.start.date(), firstDay);
        const QDate to = std::min(lastDate(o), lastDay);
        // The month's days are consecutive, so a date finds its cell by counting.
        for (QDate d = from; d <= to; d = d.addDays(1))
            lists[firstDay.daysTo(d)].append(i);
    }
    for (int c = 0; c < cells.size(); ++c) {
        QList<int> &list = lists[c];
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
            const bool aAll = inAllDayStrip(occurrences[a]);
            const bool bAll = inAllDayStrip(occurrences[b]);
            if (aAll != bAll)
                return aAll;
            return occurrences[a].start < occurrences[b].start;
        });
        const int lines = std::max(linesPerCell, 1);
        const int shown = list.size() <= lines ? int(list.size()) : lines - 1;
        cells[c].shown = list.mid(0, shown);
        cells[c].hidden = int(list.size()) - shown;
    }
    return cells;
}

QRectF PlannerLayout::timedRect(const TimedItem &item, const TimeGeometry &g)
{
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
    if (x < g.left || g.dayWidth <= 0)
        return -1;
    const int d = int(std::floor((x - g.left) / g.dayWidth));
    return d < dayCount ? d : -1;
}

int PlannerLayout::minuteAt(double y, const TimeGeometry &g)
{
    const double m = (y - g.top) * SlotMinutes / g.slotHeight;
    return std::clamp(int(std::floor(m)), 0, MinutesPerDay - 1);
}

QDateTime PlannerLayout::slotAt(const QPointF &point, const QList<QDate> &days, const TimeGeometry &g)
{
    const int d = dayAt(point.x(), int(days.size()), g);
    if (d < 0)
        return {};
    const int m = minuteAt(point.y(), g) / SlotMinutes * SlotMinutes;
    return QDateTime(days[d], QTime(m / 60, m % 60));
}

QDateTime PlannerLayout::snapped(const QDateTime &time)
{
    const QDateTime dayStart(time.date(), QTime(0, 0));
    const qint64 secs = dayStart.secsTo(time);
    const qint64 slot = SlotMinutes * 60;
    const qint64 rounded = (secs + slot / 2) / slot * slot;
    return dayStart.addSecs(rounded);
}

QDateTime PlannerLayout::movedStart(const QDateTime &start, const QPointF &from, const QPointF &to,
                                    const QList<QDate> &days, const TimeGeometry &g)
{
    const int n = int(days.size());
    const int fromDay = dayAt(from.x(), n, g);
    int toDay = dayAt(to.x(), n, g);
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
