/*
 * Polls an idle source on a repeating timer and emits idleTooLong when its idle seconds exceed the
 * limit that reload read; a source not set beforehand is made on the first tick.
 */
#include "shell/IdleLock.h"

#include "shell/IdleSource.h"

IdleLock::IdleLock(QObject *parent)
    : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("tmrIdle"));
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &IdleLock::check);
}

IdleLock::~IdleLock() = default;

void IdleLock::setSource(std::unique_ptr<IdleSource> source)
{
    m_source = std::move(source);
}

void IdleLock::reload()
{
    const LockSettings s = LockSettings::read();
    m_limit = s.limitSeconds();
    setRunning(s.enabled);
}

void IdleLock::setRunning(bool running)
{
    if (running)
        m_timer.start();
    else
        m_timer.stop();
}

void IdleLock::check()
{
    if (!m_source)
        m_source = IdleSource::system();
    // The comparison is strictly greater, and the signal repeats on every tick while the user
    // stays away.
    if (m_source->idleSeconds() > m_limit)
        emit idleTooLong();
}
