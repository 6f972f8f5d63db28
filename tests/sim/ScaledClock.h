#pragma once

#include "common/Clock.h"

#include <QThread>
#include <QTimer>

// Real time run faster: every time limit and wait is multiplied by factor (0.05 turns 6 s into 300 ms), so
// start-up sequences run in full against simulated devices without the test waiting for them. A time limit
// is never cut below minLimitMs (nor above its own length): a simulated device that answers still answers in
// time on a busy machine, where a few tens of milliseconds are not enough.
class ScaledClock : public Clock
{
public:
    explicit ScaledClock(double factor, int minLimitMs = 0)
        : m_factor(factor)
        , m_minLimitMs(minLimitMs)
    {
    }
    void callAfter(int ms, QObject *context, std::function<void()> fn) override
    {
        QTimer::singleShot(qMax(scaled(ms), qMin(ms, m_minLimitMs)), context, std::move(fn));
    }
    void sleep(int ms) override
    {
        if (scaled(ms) > 0)
            QThread::msleep(scaled(ms));
    }

private:
    int scaled(int ms) const { return int(ms * m_factor); }
    double m_factor;
    int m_minLimitMs;
};
