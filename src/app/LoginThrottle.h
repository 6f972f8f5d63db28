#pragma once

#include <QtGlobal>

// Slows down guessing at the log-in window: after a few wrong passwords each further try must wait,
// doubling up to half a minute. Times are milliseconds of a clock the caller gives (tests inject one).
class LoginThrottle
{
public:
    static constexpr int kFreeAttempts = 3;
    static constexpr qint64 kMaxDelayMs = 30000;

    // Milliseconds until the next try is allowed; 0 when it is allowed now.
    qint64 waitMs(qint64 nowMs) const;
    void failed(qint64 nowMs);
    void succeeded();
    int failures() const { return m_failures; }

private:
    int m_failures = 0;
    qint64 m_blockedUntil = 0;
};
