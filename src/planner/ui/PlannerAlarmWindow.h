#pragma once

#include "planner/PlannerEvent.h"

#include <QWidget>
#include <functional>

class AlarmClock;
class QPushButton;
class QTreeWidget;

// "提醒": the events whose alarm went off, until the user clears them or puts them off for five minutes.
// While an event is listed the alarm clock passes it over, so it is listed once however often it falls due.
class PlannerAlarmWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PlannerAlarmWindow(AlarmClock *clock, QWidget *parent = nullptr);
    ~PlannerAlarmWindow() override;

    QTreeWidget *list() const { return m_list; }
    QList<qint64> listedIds() const;

public slots:
    // Lists a due event (or refreshes its line) and shows the window.
    void addDue(const PlannerEvent &event);
    // Clear or put off the selected events (all listed ones when none is selected).
    void btnClearClick();
    void btnSnoozeClick();

signals:
    // The store changed under the planner's views.
    void eventsChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QList<qint64> chosenIds() const;
    // Runs settle on every chosen event, takes it off the list, and hides the window when none is left.
    void settleChosen(const std::function<void(qint64)> &settle);
    void unlist(qint64 id);

    AlarmClock *m_clock;
    QTreeWidget *m_list;
    QPushButton *m_clear;
    QPushButton *m_snooze;
};
