#pragma once

#include <QDate>
#include <QHash>
#include <QStringList>

// The festivals and memorial days of a date from three lists of "KEY=name" entries: solar ones keyed by
// month and day (MMDD), lunar ones keyed by lunar month and day (0100 is the eve of the lunar new year),
// and weekday ones keyed MMWD, the W-th weekday D of month MM (D = 0 for Sunday, W = 5 for the last one).
class FestivalCalendar
{
public:
    FestivalCalendar(); // the default lists
    FestivalCalendar(const QStringList &solar, const QStringList &lunar, const QStringList &weekday);

    // The lists of festivals-solar.txt, festivals-lunar.txt and festivals-weekday.txt: the program home's copy
    // when there is one, else the shipped file.
    static QStringList defaultSolarList();
    static QStringList defaultLunarList();
    static QStringList defaultWeekdayList();

    // Solar names first, then lunar, then weekday; empty when the date has none or lies outside the calendar.
    QStringList festivals(const QDate &date) const;

private:
    static QMultiHash<int, QString> parse(const QStringList &entries);

    QMultiHash<int, QString> m_solar;
    QMultiHash<int, QString> m_lunar;
    QMultiHash<int, QString> m_weekday;
};
