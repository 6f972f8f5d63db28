#pragma once

#include "common/FestivalCalendar.h"

#include <QDate>
#include <QWidget>

class QLabel;

// What the lunar calendar tells about one solar date: constellation, lunar date, the stem-branch year,
// month and day, and the festivals and memorial days. The calendar window shows it under its calendar,
// the planner beside its navigation calendar.
class LunarInfoPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LunarInfoPanel(QWidget *parent = nullptr);

    // Shows the date; the labels keep only their captions for a date outside the lunar calendar.
    void setDate(const QDate &date);
    QDate date() const { return m_date; }

    QLabel *constellationLabel() const { return m_constellation; }
    QLabel *lunarLabel() const { return m_lunar; }
    QLabel *stemBranchLabel() const { return m_stemBranch; }
    QLabel *festivalLabel() const { return m_festival; }

private:
    FestivalCalendar m_festivals;
    QDate m_date;
    QLabel *m_constellation;
    QLabel *m_lunar;
    QLabel *m_stemBranch;
    QLabel *m_festival;
};
