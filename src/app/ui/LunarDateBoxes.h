#pragma once

#include "common/LunarCalendar.h"

#include <QDate>
#include <QWidget>

class QComboBox;

// The lunar year (1901 ... 2099), month (1 ... 12) and day (1 ... 30) boxes of the windows that take a date
// both ways. The owner shows a solar date in them; when the user picks another value in a box the three are
// converted back, or the user is told that they make no lunar date.
class LunarDateBoxes : public QWidget
{
    Q_OBJECT
public:
    explicit LunarDateBoxes(QWidget *parent = nullptr);

    // Shows the lunar date of the solar one; the boxes are emptied when it has none. Emits nothing.
    void setSolar(const QDate &date);

    QComboBox *yearBox() const { return m_year; }
    QComboBox *monthBox() const { return m_month; }
    QComboBox *dayBox() const { return m_day; }

signals:
    // The user changed a box and the three make a lunar date: its solar date.
    void solarChosen(const QDate &date);

private:
    void boxChosen();

    QComboBox *m_year;
    QComboBox *m_month;
    QComboBox *m_day;
    LunarDate m_shown; // what setSolar showed, to keep a leap month while only the day changes
};
