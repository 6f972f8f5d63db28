/*
 * Supplies the real-time clock: callAfter hands fn to a Qt single-shot timer tied to context, and
 * sleep blocks only for positive waits.
 */
#include "ChannelClock.h"

#include <QThread>
#include <QTimer>

namespace {

class SystemClock final : public ChannelClock
{
public:
    void callAfter(int ms, QObject *context, std::function<void()> fn) override
    {
        QTimer::singleShot(ms, context, std::move(fn));
    }
    void sleep(int ms) override
    {
        if (ms > 0)
            QThread::msleep(ms);
    }
};

} // namespace

ChannelClock *ChannelClock::system()
{
    static SystemClock clock;
    return &clock;
}
