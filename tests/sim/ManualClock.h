#pragma once

#include "telephony/ChannelClock.h"

#include <QList>
#include <QPointer>

// A clock that moves only when the test says so: time limits fire in advance(), deterministically.
// Used on one thread.
class ManualClock : public ChannelClock
{
public:
    void callAfter(int ms, QObject *context, std::function<void()> fn) override;
    void sleep(int ms) override { m_now += ms; }
    // Moves time on and runs every call that falls due, in order.
    void advance(int ms);
    qint64 now() const { return m_now; }
    int pending() const { return int(m_calls.size()); }

private:
    struct Call {
        qint64 due;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    qint64 m_now = 0;
    QList<Call> m_calls;
};
