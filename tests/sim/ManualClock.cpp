#include "ManualClock.h"

void ManualClock::callAfter(int ms, QObject *context, std::function<void()> fn)
{
    m_calls.append({m_now + ms, context, std::move(fn)});
}

void ManualClock::advance(int ms)
{
    const qint64 until = m_now + ms;
    for (;;) {
        qsizetype next = -1;
        for (qsizetype i = 0; i < m_calls.size(); ++i)
            if (m_calls[i].due <= until && (next < 0 || m_calls[i].due < m_calls[next].due))
                next = i;
        if (next < 0)
            break;
        Call call = m_calls.takeAt(next);
        m_now = call.due;
        if (call.context)
            call.fn();
    }
    m_now = until;
}
