#pragma once

#include <QDateTime>
#include <QString>

// One reminder as the planner keeps it: the kind ("1" follow-up ... "5" yearly notice) and the key of the
// record it belongs to identify it; writing it replaces the record's earlier reminder of that kind.
struct ReminderEvent {
    QString kind;
    qint64 key = 0;
    QString title;     // Description of the event
    QString note;      // Notes
    QString lunarText; // UserField4: "year-month-day" of a lunar reminder
    QDateTime start;
    QDateTime end;
    bool create = true;   // false: only delete the record's reminder
    bool armed = true;    // false: the reminder is kept, with its alarm off
    int daysAhead = 0;    // alarm advance in days; 0 means 15 minutes
    bool leapDay = false; // a yearly date of 29 February: the 28th in common years, the 29th again in leap years
};
