#include "planner/AlarmClock.h"

#include "common/Clock.h"
#include "data/DbError.h"
#include "planner/EventStore.h"

AlarmClock::AlarmClock(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        check();
        scheduleNext();
    });
}

void AlarmClock::start()
{
    scheduleNext();
}

void AlarmClock::stop()
{
    m_timer.stop();
}

void AlarmClock::check()
{
    QList<PlannerEvent> pending;
    try {
        pending = EventStore::dueAt(Clock::current().now());
    } catch (const DbError &e) {
        // A busy or unreachable database skips this minute; the next check finds the same events.
        qWarning("alarm check: %s", qPrintable(e.message()));
        return;
    }
    for (const PlannerEvent &event : pending)
        if (!m_displayed.contains(event.id))
            emit due(event);
    emit checked();
}

void AlarmClock::setDisplayed(qint64 eventId, bool displayed)
{
    if (displayed)
        m_displayed.insert(eventId);
    else
        m_displayed.remove(eventId);
}

// At the start of the next minute: 60 seconds less the current second.
void AlarmClock::scheduleNext()
{
    m_timer.start((60 - Clock::current().now().time().second()) * 1000);
}
