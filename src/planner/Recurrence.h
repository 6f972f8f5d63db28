#pragma once

#include "planner/PlannerEvent.h"

#include <QList>

// The repeat rules of events (PlannerEvent::RepeatCode). Pure arithmetic on local dates and times.
namespace Recurrence {

// The occurrence that follows the one starting at `occurrence` (the event's own start is the first);
// invalid when the event does not repeat or the next one would begin after repeatRangeEnd.
QDateTime next(const PlannerEvent &event, const QDateTime &occurrence);

// The first occurrence starting after `moment`, at or after the event's start; invalid when none.
QDateTime firstAfter(const PlannerEvent &event, const QDateTime &moment);

// The occurrences that overlap [from, to): each with its start and end (the event's length kept).
QList<PlannerOccurrence> occurrences(const PlannerEvent &event, const QDateTime &from, const QDateTime &to);

} // namespace Recurrence
