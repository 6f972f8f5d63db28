/*
 * Supplies the real clock: milliseconds since the first call to system(), and sleeps that block
 * the calling thread and return at once for zero or less.
 */
#include "telephony/SmsSenderClock.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

class SystemClock : public SmsSenderClock
{
public:
    SystemClock() { m_timer.start(); }
    qint64 nowMs() override { return m_timer.elapsed(); }
    void sleep(int ms) override
    {
        if (ms > 0)
            QThread::msleep(ulong(ms));
    }

private:
    QElapsedTimer m_timer;
};

} // namespace

SmsSenderClock *SmsSenderClock::system()
{
    static SystemClock clock;
    return &clock;
}
