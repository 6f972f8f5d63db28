#pragma once

#include "planner/PlannerEvent.h"

#include <QDate>
#include <QWidget>

class AlarmClock;
class LunarInfoPanel;
class PlannerAlarmWindow;
class PlannerMonthView;
class PlannerTimeView;
class QCalendarWidget;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;

// "日历", the planner: built once after log-in and kept until the program ends (the close box hides it).
// Owns the alarm clock of the event store; due events go out through alarmDue.
class TFMySch : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Day, Week, Month };

    explicit TFMySch(QWidget *parent = nullptr);
    ~TFMySch() override;

    Mode mode() const { return m_mode; }
    QDate date() const { return m_date; }
    // The days the current view shows.
    QList<QDate> shownDays() const;
    AlarmClock *alarmClock() const { return m_alarmClock; }
    PlannerAlarmWindow *alarmWindow() const { return m_alarmWindow; }
    PlannerTimeView *timeView() const { return m_timeView; }
    PlannerMonthView *monthView() const { return m_monthView; }

    QPushButton *btnToday = nullptr;
    QPushButton *btnDay = nullptr;
    QPushButton *btnWeek = nullptr;
    QPushButton *btnMonth = nullptr;
    QPushButton *btnPrev = nullptr;
    QPushButton *btnNext = nullptr;
    QSlider *sldDays = nullptr;
    QCheckBox *chkWeekend = nullptr;
    QLabel *lblRange = nullptr;
    QCalendarWidget *calNav = nullptr;
    QLabel *lblLunar = nullptr; // the lunar date line of lunarPanel
    LunarInfoPanel *lunarPanel = nullptr;
    QPushButton *btnCnCal = nullptr;

signals:
    // An event's alarm went off; the alarm window listens, a notices window may take its place.
    void alarmDue(const PlannerEvent &event);

public slots:
    void btnTodayClick();
    void btnDayClick();
    void btnWeekClick();
    void btnMonthClick();
    void btnPrevClick();
    void btnNextClick();
    void btnCnCalClick();
    // Shows the date in the current view.
    void setDate(const QDate &date);
    // Reads the shown range from the store again.
    void reload();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setMode(Mode mode);
    void refresh();
    void createEvent(const QDateTime &start, const QDateTime &end, bool allDay);
    void editOccurrence(const PlannerOccurrence &occurrence);
    void deleteOccurrence(const PlannerOccurrence &occurrence);
    void moveOccurrence(const PlannerOccurrence &occurrence, const QDateTime &start, const QDateTime &end);

    Mode m_mode = Mode::Day;
    QDate m_date;
    QStackedWidget *m_views = nullptr;
    PlannerTimeView *m_timeView = nullptr;
    PlannerMonthView *m_monthView = nullptr;
    AlarmClock *m_alarmClock = nullptr;
    PlannerAlarmWindow *m_alarmWindow = nullptr;
};
