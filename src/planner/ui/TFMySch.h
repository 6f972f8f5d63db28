#pragma once

#include "planner/NoticeList.h"
#include "planner/PlannerEvent.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class AlarmClock;
class LunarInfoPanel;
class TFNoticeWin;
class PlannerMonthView;
class PlannerTimeView;
class QCalendarWidget;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;

// "日历", the planner: built once after log-in and kept until the program ends (the close box hides it).
// Owns the alarm clock of the event store and the notice list of pending reminders, which the notices window
// shows.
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
    NoticeList &notices() { return m_notices; }
    // The notices window while it exists (built at an alert, destroyed when the user closes it).
    TFNoticeWin *noticeWindow() const;
    // Whether an alert is held back now: while notices are suppressed, while the user works in the planner or
    // its event dialog, and while the log-in window is up.
    bool noticesHeldBack() const;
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

public slots:
    // An event's alarm went off (again: a pending one comes every minute): it joins the notice list and the
    // notices window lists it.
    void alarmDue(const PlannerEvent &event);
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
    // One alert of a check: the event joins the notice list; showAlerts lists the list once the check is done,
    // so that many reminders due at once fill the window once, not once each.
    void takeAlert(const PlannerEvent &event);
    void showAlerts();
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
    NoticeList m_notices;
    QPointer<TFNoticeWin> m_noticeWin;
    QList<qint64> m_alertsTaken; // alerted since the window was last filled
};
