#pragma once

#include "planner/PlannerEvent.h"

#include <QObject>
#include <QSet>
#include <QTimer>

// Checks for due alarms at the start of every minute (reading the current Clock) and hands each due event
// that is not being handled already to whoever listens. A due event is handed again at every check until it
// is acknowledged, moved or snoozed.
class AlarmClock : public QObject
{
    Q_OBJECT
public:
    explicit AlarmClock(QObject *parent = nullptr);

    void start();
    void stop();
    // One check now; also what the timer runs.
    void check();
    // While an event is marked displayed, checks pass it over.
    void setDisplayed(qint64 eventId, bool displayed);

signals:
    void due(const PlannerEvent &event);
    // A check handed out everything due (or found nothing): what was handed can be shown in one go.
    void checked();

private:
    void scheduleNext();

    QTimer m_timer;
    QSet<qint64> m_displayed;
};
