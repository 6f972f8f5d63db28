#pragma once

#include "common/Clock.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QPointer>

// A clock that moves only when the test says so: time limits fire in advance(), deterministically, and
// sleep() returns at once after moving the time on, so long waits are counted, not slept. The wall time
// starts where the test puts it (setNow) and moves with the counter. now(), steadyMs() and sleep() may be
// called from any thread; callAfter() and advance() on the test's thread.
class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2024, 1, 1), QTime(9, 0)))
        : m_start(start)
    {
    }
    QDateTime now() override;
    qint64 steadyMs() override;
    void sleep(int ms) override;
    void callAfter(int ms, QObject *context, std::function<void()> fn) override;

    // Puts the wall time at when; the steady counter is left alone.
    void setNow(const QDateTime &when);
    // Moves time on and runs every call that falls due, in order.
    void advance(int ms);
    // Total milliseconds moved on since the start (advances and sleeps).
    qint64 elapsed() { return steadyMs(); }
    int pending() const { return int(m_calls.size()); }

private:
    struct Call {
        qint64 due = 0;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    QMutex m_mutex;
    QDateTime m_start;
    qint64 m_now = 0;
    QList<Call> m_calls;
};
