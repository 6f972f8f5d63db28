#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One row of Events as the planner and the reminders use it. Dates are local wall time; an invalid
// snoozeTime or repeatRangeEnd is stored as the zero date 1899-12-30.
struct PlannerEvent {
    enum AdvanceUnit { Minutes = 0, Hours = 1, Days = 2 };
    enum RepeatCode {
        NoRepeat = 0,
        Daily = 1,
        Weekly = 2,
        MonthlyWeekday = 3, // the same weekday of the same week of the month
        MonthlyDate = 4,    // the same date; 31 falls on the month's last day
        YearlyDay = 5,      // the same day of the year
        YearlyDate = 6,     // the same date; 29 February falls on the 28th in a common year
        EveryNDays = 7,     // every customInterval days
    };

    qint64 id = 0; // RecordID; 0 for an event not yet stored
    QDateTime start;
    QDateTime end;
    qint64 resourceId = 0;
    QString description;
    QString notes;
    int category = 0; // 0 ... 9
    bool allDay = false;
    QString dingPath;
    bool alarmSet = true;
    int alarmAdvance = 15;
    int alarmAdvanceType = Minutes;
    QDateTime snoozeTime;
    int repeatCode = NoRepeat;
    QDateTime repeatRangeEnd;
    int customInterval = 0;
    QStringList userFields = QStringList(10); // UserField0 ... UserField9

    // When the alarm of the pending occurrence (start) goes off: start less the advance.
    QDateTime alarmTime() const;
    // Moves the start to the start of its day and the end to the last moment of that day.
    void makeAllDay();
    bool repeats() const { return repeatCode != NoRepeat; }

    // A yearly event of 29 February that a common year moved to the 28th remembers its day in UserField5, so
    // that it falls on the 29th again in leap years.
    static constexpr int kLeapDayField = 5;
    static QString leapDayMark() { return QStringLiteral("0229"); }
    // A yearly solar-date event whose day is 29 February: on that day, or on 28 February with the mark.
    bool onLeapDay() const;
};

// One showing of an event in a view: the event and the start and end of this occurrence.
struct PlannerOccurrence {
    PlannerEvent event;
    QDateTime start;
    QDateTime end;
};

// A day of the month view: how many occurrences touch it and the first of them in the order a cell lists them.
struct PlannerDaySummary {
    QDate date;
    int total = 0;
    QList<PlannerOccurrence> first;
};

// The order a month cell lists a day's occurrences in: those of the all-day strip (all-day events and anything
// a day or longer) first, then by start (wall-clock milliseconds), then by identifier. The store's month read
// orders its rows the same way.
struct PlanListKey {
    bool strip = false;
    qint64 start = 0;
    qint64 id = 0;
    bool operator<(const PlanListKey &o) const
    {
        if (strip != o.strip)
            return strip;
        return start != o.start ? start < o.start : id < o.id;
    }
};
PlanListKey planListKey(const PlannerOccurrence &occurrence);
