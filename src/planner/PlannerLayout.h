#pragma once

#include "planner/PlannerEvent.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>

// Where the planner views put things: which days a view shows, which occurrence goes in which day column,
// lane and rectangle, what a month cell lists and how many it leaves out. Pure arithmetic, so that it can be
// checked and timed without a screen; the views only paint what it says.
class PlannerLayout
{
public:
    static constexpr int SlotMinutes = 30; // the day views' grid and what dragging snaps to
    static constexpr int MinutesPerDay = 24 * 60;

    // The Monday of the week holding date.
    static QDate weekStart(const QDate &date);
    // The day view: count days (1 ... 7) from first on, leaving out Saturdays and Sundays unless asked to keep
    // them; a first day on a weekend that is left out moves on to the Monday.
    static QList<QDate> dayViewDays(const QDate &first, int count, bool includeWeekend);
    static QList<QDate> weekDays(const QDate &date);
    // Six Monday-first weeks starting with the week of the month's first day.
    static QList<QDate> monthDays(const QDate &date);

    // An occurrence shown in the all-day strip rather than in the time grid: all-day events and anything a
    // day or longer.
    static bool inAllDayStrip(const PlannerOccurrence &occurrence);

    // A piece of a timed occurrence in one day column. Overlapping pieces of a day share its width: lane of
    // lanes, counted over the group of pieces that overlap each other directly or through others.
    struct TimedItem {
        int index = 0; // into the occurrence list
        int day = 0;   // column
        int startMinute = 0;
        int endMinute = 0; // up to MinutesPerDay
        int lane = 0;
        int lanes = 1;
        bool continuesBefore = false; // began on an earlier day
        bool continuesAfter = false;  // goes on past this day
    };
    // A bar of the all-day strip over the visible columns firstDay ... lastDay, in strip row `row`.
    struct AllDayItem {
        int index = 0;
        int firstDay = 0;
        int lastDay = 0;
        int row = 0;
    };
    struct TimeGrid {
        QList<TimedItem> timed;
        QList<AllDayItem> allDay;
        int allDayRows = 0;
    };
    static TimeGrid layoutTimeGrid(const QList<PlannerOccurrence> &occurrences, const QList<QDate> &days);

    // One day of the month view: the occurrences it lists (indices, all-day ones first, then by start) and how
    // many it leaves out for lack of room. When they do not all fit, the last line says "+N" instead.
    struct MonthCell {
        QDate date;
        QList<int> shown;
        int hidden = 0;
    };
    static QList<MonthCell> layoutMonth(const QList<PlannerOccurrence> &occurrences, const QList<QDate> &days,
                                        int linesPerCell);
    // The same cells from per-day summaries; shown indexes the summaries' `first` lists laid end to end.
    static QList<MonthCell> layoutMonth(const QList<PlannerDaySummary> &summaries, int linesPerCell);
    // The summaries of days from a full list of occurrences: what a month cell of perDay lines needs.
    static QList<PlannerDaySummary> daySummaries(const QList<PlannerOccurrence> &occurrences, const QList<QDate> &days,
                                                 int perDay);

    // The time grid on the screen: day columns of dayWidth from left, slots of slotHeight from top (minute 0).
    struct TimeGeometry {
        double left = 0;
        double top = 0;
        double dayWidth = 100;
        double slotHeight = 20;
    };
    static QRectF timedRect(const TimedItem &item, const TimeGeometry &geometry);
    // The column under x (-1 outside the columns) and the minute of the day under y, clamped to the day.
    static int dayAt(double x, int dayCount, const TimeGeometry &geometry);
    static int minuteAt(double y, const TimeGeometry &geometry);
    // The start of the slot under a point; invalid outside the columns.
    static QDateTime slotAt(const QPointF &point, const QList<QDate> &days, const TimeGeometry &geometry);

    // A time put on the nearest multiple of SlotMinutes of its day.
    static QDateTime snapped(const QDateTime &time);
    // Where a drag from `from` to `to` puts an occurrence that started at start: moved by the days between the
    // columns and the minutes between the rows, then snapped.
    static QDateTime movedStart(const QDateTime &start, const QPointF &from, const QPointF &to,
                                const QList<QDate> &days, const TimeGeometry &geometry);
    // The end that dragging the bottom edge of an occurrence starting at start to `to` gives: snapped, and at
    // least one slot after the start.
    static QDateTime resizedEnd(const QDateTime &start, const QPointF &to, const QList<QDate> &days,
                                const TimeGeometry &geometry);
};
