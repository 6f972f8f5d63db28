#include "planner/Recurrence.h"

#include "common/Birthdays.h"
#include "planner/WallTime.h"

namespace Recurrence {
namespace {

// The zero date and anything before 1900 mean "no end".
bool endless(const PlannerEvent &e)
{
    return !e.repeatRangeEnd.isValid() || e.repeatRangeEnd.date().year() < 1900;
}

bool withinRange(const PlannerEvent &e, const QDateTime &occurrence)
{
    return occurrence.isValid() && (endless(e) || occurrence.date() <= e.repeatRangeEnd.date());
}

bool lunar(const PlannerEvent &e)
{
    return e.repeatCode == PlannerEvent::YearlyDate && !e.userFields.value(4).trimmed().isEmpty();
}

// The nth (1 ... 5) given weekday of a month; invalid when the month has no such day.
QDate nthWeekday(int year, int month, int n, int weekday)
{
    const QDate first(year, month, 1);
    const QDate day = first.addDays((weekday - first.dayOfWeek() + 7) % 7 + 7 * (n - 1));
    return day.month() == month ? day : QDate();
}

QDate dayOfYear(int year, int day)
{
    const QDate first(year, 1, 1);
    return first.addDays(qMin(day, first.daysInYear()) - 1);
}

// Occurrence number k of an event with a counted rule (every code but lunar yearly): the event's own start
// is number 0. Each is computed from the start, so a 31st stays the 31st in months that have one. Invalid
// when k names a month without such a day (code 3).
QDate nthDate(const PlannerEvent &e, qint64 k)
{
    const QDate a = e.start.date();
    switch (e.repeatCode) {
    case PlannerEvent::Daily:
        return a.addDays(k);
    case PlannerEvent::Weekly:
        return a.addDays(7 * k);
    case PlannerEvent::EveryNDays:
        return a.addDays(qint64(e.customInterval) * k);
    case PlannerEvent::MonthlyWeekday: {
        const QDate month = QDate(a.year(), a.month(), 1).addMonths(int(k));
        return nthWeekday(month.year(), month.month(), (a.day() - 1) / 7 + 1, a.dayOfWeek());
    }
    case PlannerEvent::MonthlyDate:
        return a.addMonths(int(k)); // clamps to the month's last day
    case PlannerEvent::YearlyDay:
        return dayOfYear(a.year() + int(k), a.dayOfYear());
    case PlannerEvent::YearlyDate:
        if (e.onLeapDay()) {
            // Counted from the year, not the stored day: a start moved to a 28th comes back to the 29th.
            const int year = a.year() + int(k);
            return QDate(year, 2, QDate::isLeapYear(year) ? 29 : 28);
        }
        return a.addYears(int(k)); // 29 February falls on the 28th in a common year
    default:
        return {};
    }
}

// A number of steps that does not pass the first occurrence after `moment` (moment at or after the start).
qint64 stepsBefore(const PlannerEvent &e, const QDateTime &moment)
{
    const QDate a = e.start.date();
    const QDate m = moment.date();
    switch (e.repeatCode) {
    case PlannerEvent::Daily:
        return qMax<qint64>(0, a.daysTo(m) - 1);
    case PlannerEvent::Weekly:
        return qMax<qint64>(0, a.daysTo(m) / 7 - 1);
    case PlannerEvent::EveryNDays:
        return qMax<qint64>(0, a.daysTo(m) / e.customInterval - 1);
    case PlannerEvent::MonthlyWeekday:
    case PlannerEvent::MonthlyDate:
        return qMax(0, (m.year() - a.year()) * 12 + m.month() - a.month() - 1);
    case PlannerEvent::YearlyDay:
    case PlannerEvent::YearlyDate:
        return qMax(0, m.year() - a.year() - 1);
    default:
        return 0;
    }
}

bool counted(const PlannerEvent &e)
{
    switch (e.repeatCode) {
    case PlannerEvent::Daily:
    case PlannerEvent::Weekly:
    case PlannerEvent::MonthlyWeekday:
    case PlannerEvent::MonthlyDate:
    case PlannerEvent::YearlyDay:
    case PlannerEvent::YearlyDate:
        return true;
    case PlannerEvent::EveryNDays:
        return e.customInterval > 0;
    default:
        return false;
    }
}

// The lunar date's next solar date after the given day, at the start's time of day.
QDateTime lunarAfter(const PlannerEvent &e, const QDateTime &moment)
{
    const QString text = e.userFields.value(4);
    QDate d = Birthdays::nextLunar(text, moment.date());
    if (d.isValid() && WallTime::key(WallTime::at(d, e.start.time())) <= WallTime::key(moment))
        d = Birthdays::nextLunar(text, moment.date().addDays(1));
    return d.isValid() ? WallTime::at(d, e.start.time()) : QDateTime();
}

QDateTime firstAfterUnbounded(const PlannerEvent &e, const QDateTime &moment)
{
    if (!e.start.isValid())
        return {};
    const qint64 after = WallTime::key(moment);
    if (WallTime::key(e.start) > after)
        return e.start;
    if (lunar(e))
        return lunarAfter(e, moment);
    if (!counted(e))
        return {};
    // A code 3 rule may meet months without its day; a year of them in a row means there is none.
    int misses = 0;
    for (qint64 k = stepsBefore(e, moment) + 1; misses < 12; ++k) {
        const QDate d = nthDate(e, k);
        if (!d.isValid()) {
            ++misses;
            continue;
        }
        const QDateTime occurrence = WallTime::at(d, e.start.time());
        if (WallTime::key(occurrence) > after)
            return occurrence;
    }
    return {};
}

} // namespace

QDateTime next(const PlannerEvent &event, const QDateTime &occurrence)
{
    if (!event.repeats() || !occurrence.isValid())
        return {};
    const QDateTime n =
        firstAfterUnbounded(event, WallTime::key(occurrence) > WallTime::key(event.start) ? occurrence : event.start);
    return withinRange(event, n) ? n : QDateTime();
}

QDateTime firstAfter(const PlannerEvent &event, const QDateTime &moment)
{
    const QDateTime n = firstAfterUnbounded(event, moment);
    if (!n.isValid())
        return {};
    // The event's own start is always an occurrence; the range end limits the repetitions.
    return WallTime::key(n) == WallTime::key(event.start) || withinRange(event, n) ? n : QDateTime();
}

QList<PlannerOccurrence> occurrences(const PlannerEvent &event, const QDateTime &from, const QDateTime &to)
{
    QList<PlannerOccurrence> out;
    if (!event.start.isValid() || !event.end.isValid())
        return out;
    const qint64 start = WallTime::key(event.start);
    const qint64 end = WallTime::key(event.end);
    const qint64 lo = WallTime::key(from);
    const qint64 hi = WallTime::key(to);
    if (!event.repeats()) {
        if (start < hi && end > lo)
            out.append({event, event.start, event.end});
        return out;
    }
    // Occurrences keep the event's wall-clock length, and so its times of day.
    const qint64 length = end - start;
    // The first occurrence that has not ended by `from`.
    QDateTime occurrence = end > lo ? event.start : firstAfter(event, WallTime::plus(from, -length));
    while (occurrence.isValid() && WallTime::key(occurrence) < hi) {
        out.append(
            {event, occurrence, WallTime::key(occurrence) == start ? event.end : WallTime::plus(occurrence, length)});
        occurrence = next(event, occurrence);
    }
    return out;
}

} // namespace Recurrence
