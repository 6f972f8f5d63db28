/*
 * Implements the system clock and resolves current() through one atomic pointer that ScopedClock
 * swaps; null means the system clock.
 */
#include "common/Clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

std::atomic<Clock *> g_current{nullptr};

} // namespace

QDateTime Clock::now()
{
    return QDateTime::currentDateTime();
}

qint64 Clock::steadyMs()
{
    // Started on the first call, so readings count from then; the static is initialised once even
    // under concurrent first calls.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

void Clock::sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

void Clock::callAfter(int ms, QObject *context, std::function<void()> fn)
{
    QTimer::singleShot(ms, context, std::move(fn));
}

Clock &Clock::system()
{
    static Clock clock;
    return clock;
}

Clock &Clock::current()
{
    Clock *clock = g_current.load();
    return clock ? *clock : system();
}

Clock *Clock::exchange(Clock *clock)
{
    return g_current.exchange(clock);
}
