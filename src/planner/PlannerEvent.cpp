/*
 * Derives values from a stored event: its alarm moment, the leap-day test for yearly dates, the
 * all-day reshape, and the key that orders a month cell.
 */
#include "planner/PlannerEvent.h"

#include "planner/WallTime.h"

QDateTime PlannerEvent::alarmTime() const
{
    // An unknown unit counts as minutes. Days moves by calendar days and keeps the clock time, so
    // 09:00 with 2 Days gives 09:00 two days earlier.
    switch (alarmAdvanceType) {
    case Hours:
        return start.addSecs(-qint64(alarmAdvance) * 3600);
    case Days:
        return start.addDays(-alarmAdvance);
    default:
        return start.addSecs(-qint64(alarmAdvance) * 60);
    }
}

bool PlannerEvent::onLeapDay() const
{
    // Needs a blank UserField4; a 28 February start counts only with the mark in UserField5.
    if (repeatCode != YearlyDate || !userFields.value(4).trimmed().isEmpty() || start.date().month() != 2)
        return false;
    const int day = start.date().day();
    return day == 29 || (day == 28 && userFields.value(kLeapDayField) == leapDayMark());
}

void PlannerEvent::makeAllDay()
{
    allDay = true;
    // Storage keeps whole seconds, so the day ends at 23:59:59.
    start = QDateTime(start.date(), QTime(0, 0));
    end = QDateTime(start.date(), QTime(23, 59, 59));
}

PlanListKey planListKey(const PlannerOccurrence &o)
{
    const qint64 start = WallTime::key(o.start);
    // Strip when the event is all-day or spans at least a full day of wall time (86400000 ms), the
    // same rule PlannerLayout applies.
    return {o.event.allDay || WallTime::key(o.end) - start >= qint64(86400000), start, o.event.id};
}
