/*
 * Counts failed log-ins and keeps the time until which the next try is blocked, and a success
 * resets both.
 */
#include "app/LoginThrottle.h"

#include <algorithm>

qint64 LoginThrottle::waitMs(qint64 nowMs) const
{
    return std::max<qint64>(0, m_blockedUntil - nowMs);
}

void LoginThrottle::failed(qint64 nowMs)
{
    ++m_failures;
    const int over = m_failures - kFreeAttempts;
    if (over <= 0)
        return;
    // The 4th failure waits 1 s, the 5th 2 s, and so on to 16 s at the 8th, after which the wait
    // is 30 s. With over >= 16 the shift is skipped.
    const qint64 delay = over >= 16 ? kMaxDelayMs : std::min<qint64>(kMaxDelayMs, qint64(1000) << (over - 1));
    m_blockedUntil = nowMs + delay;
}

void LoginThrottle::succeeded()
{
    m_failures = 0;
    m_blockedUntil = 0;
}
