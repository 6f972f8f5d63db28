#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <functional>

// Time as the core sees it: the wall clock for dates written to the database, a steady counter for the time
// an action took, blocking waits on worker threads and time limits on an object's thread. The program runs
// on the system clock; a test puts in its own (ScopedClock) so a rule can be tried at any date and time and
// long waits pass at once. Every function may be called from any thread unless said otherwise.
class Clock
{
public:
    virtual ~Clock() = default;

    // Local wall time.
    virtual QDateTime now();
    QDate today() { return now().date(); }
    // Milliseconds on a counter that never goes back; only differences mean anything.
    virtual qint64 steadyMs();
    // Blocks the calling worker thread (never the user-interface thread) for ms milliseconds.
    virtual void sleep(int ms);
    // Runs fn on context's thread after ms milliseconds; nothing happens when context is gone by then.
    // Called on context's thread.
    virtual void callAfter(int ms, QObject *context, std::function<void()> fn);

    // The real clock.
    static Clock &system();
    // The clock the core reads when it was given none: the system clock unless a ScopedClock is alive.
    static Clock &current();
    // clock, or the current one when clock is null.
    static Clock &orCurrent(Clock *clock) { return clock ? *clock : current(); }

private:
    friend class ScopedClock;
    static Clock *exchange(Clock *clock);
};

// Makes clock the current one for its lifetime. Set up before worker threads start and kept until they end.
class ScopedClock
{
public:
    explicit ScopedClock(Clock &clock)
        : m_previous(Clock::exchange(&clock))
    {
    }
    ~ScopedClock() { Clock::exchange(m_previous); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

private:
    Clock *m_previous;
};
