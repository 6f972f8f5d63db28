#pragma once

#include "common/Clock.h"

#include <QThread>
#include <QTimer>

// Real time run faster: every time limit and wait is multiplied by factor (0.05 turns 6 s into 300 ms), so
// start-up sequences run in full against simulated devices without the test waiting for them.
class ScaledClock : public Clock
{
public:
    explicit ScaledClock(double factor)
        : m_factor(factor)
    {
    }
    void callAfter(int ms, QObject *context, std::function<void()> fn) override
    {
        QTimer::singleShot(scaled(ms), context, std::move(fn));
    }
    void sleep(int ms) override
    {
        if (scaled(ms) > 0)
            QThread::msleep(scaled(ms));
    }

private:
    int scaled(int ms) const { return int(ms * m_factor); }
    double m_factor;
};
