/*
 * Keeps simulated time as a millisecond counter added to a wall-clock start. sleep() only bumps
 * the counter, and callAfter() queues calls that advance() runs in due order. The mutex is held by
 * every member, but advance() releases it around each call so that the call can queue more.
 */
#include "ManualClock.h"

QDateTime ManualClock::now()
{
    QMutexLocker lock(&m_mutex);
    return m_start.addMSecs(m_now);
}

qint64 ManualClock::steadyMs()
{
    QMutexLocker lock(&m_mutex);
    return m_now;
}

void ManualClock::sleep(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_now += qMax(ms, 0);
}

void ManualClock::callAfter(int ms, QObject *context, std::function<void()> fn)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({m_now + ms, context, std::move(fn)});
}

void ManualClock::setNow(const QDateTime &when)
{
    QMutexLocker lock(&m_mutex);
    // The start moves back by the counter so that now() returns when: with m_now at 500, the start
    // becomes when less 500 ms.
    m_start = when.addMSecs(-m_now);
}

void ManualClock::advance(int ms)
{
    qint64 until;
    {
        QMutexLocker lock(&m_mutex);
        until = m_now + ms;
    }
    for (;;) {
        Call call;
        {
            QMutexLocker lock(&m_mutex);
            qsizetype next = -1;
            // Picks the earliest due call; on equal due times the one queued first wins, since
            // only a strictly earlier time replaces it.
            for (qsizetype i = 0; i < m_calls.size(); ++i)
                if (m_calls[i].due <= until && (next < 0 || m_calls[i].due < m_calls[next].due))
                    next = i;
            if (next < 0)
                break;
            call = m_calls.takeAt(next);
            // The clock stands at the call's own due time while it runs; a call whose context
            // object was destroyed is dropped.
            m_now = call.due;
        }
        // Outside the lock: the call may set another time limit.
        if (call.context)
            call.fn();
    }
    QMutexLocker lock(&m_mutex);
    m_now = until;
}
