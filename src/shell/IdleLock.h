#pragma once

#include "app/LockSettings.h"

#include <QObject>
#include <QTimer>
#include <memory>

class IdleSource;

// The idle timer of the screen lock (tmrIdle): every 70 seconds it asks the idle source and reports when the
// user has been away longer than the limit of "AutoLock.ini". The lock itself is the main window's.
class IdleLock : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 70000;

    explicit IdleLock(QObject *parent = nullptr);
    ~IdleLock() override;

    // Replaces the source (tests); takes ownership.
    void setSource(std::unique_ptr<IdleSource> source);
    // Reads "AutoLock.ini": with the lock on the timer runs with its limit, otherwise it stops.
    void reload();
    qint64 limitSeconds() const { return m_limit; }

    bool isRunning() const { return m_timer.isActive(); }
    void setRunning(bool running);

public slots:
    // One tick of the timer.
    void check();

signals:
    void idleTooLong();

private:
    QTimer m_timer;
    std::unique_ptr<IdleSource> m_source;
    qint64 m_limit = LockSettings::OffLimitSeconds;
};
