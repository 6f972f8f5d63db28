#pragma once

#include <QDate>
#include <QDialog>
#include <QVariantMap>

class LunarDateBoxes;
class LunarInfoPanel;
class QCalendarWidget;
class QLineEdit;
class QPushButton;

// "万年历": a solar date box, the lunar boxes and a calendar that follow each other, and what the lunar
// calendar says about the date. Arguments: date (shown first; today when absent) and pick (true: the window
// returns a date, Accepted with pickedDate() set, through "返回日期" or a double-click on the calendar).
class TFCnCal : public QDialog
{
    Q_OBJECT
public:
    explicit TFCnCal(const QVariantMap &args = {}, QWidget *parent = nullptr);

    bool isPickMode() const { return m_pick; }
    QDate pickedDate() const { return m_picked; }

    QLineEdit *solarEdit() const { return m_solar; }
    LunarDateBoxes *lunarBoxes() const { return m_lunar; }
    QCalendarWidget *calendar() const { return m_calendar; }
    LunarInfoPanel *infoPanel() const { return m_info; }
    QPushButton *returnButton() const { return m_return; }

public slots:
    void BB_returnClick();

private:
    // Shows the date everywhere but in the control it came from.
    void showDate(const QDate &date, const QObject *from);

    bool m_pick = false;
    QDate m_picked;
    QLineEdit *m_solar;
    LunarDateBoxes *m_lunar;
    QCalendarWidget *m_calendar;
    LunarInfoPanel *m_info;
    QPushButton *m_return = nullptr;
};
