/*
 * Chooses the session's idle source: the X11 one when it can be made, otherwise an event filter on
 * the whole application that stamps each user input with the injectable steady clock.
 */
#include "shell/IdleSource.h"

#include "common/Clock.h"

#include <QCoreApplication>
#include <QEvent>

std::unique_ptr<IdleSource> createX11IdleSource(); // X11IdleSource.cpp; null when X11 cannot tell

std::unique_ptr<IdleSource> IdleSource::system()
{
    if (std::unique_ptr<IdleSource> x11 = createX11IdleSource())
        return x11;
    return std::make_unique<InputIdleSource>();
}

InputIdleSource::InputIdleSource()
    : m_lastInputMs(Clock::current().steadyMs())
{
    // With no application object no input is ever seen, and idle time just counts from
    // construction.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

InputIdleSource::~InputIdleSource()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

qint64 InputIdleSource::idleSeconds()
{
    // Truncated to whole seconds, so 2999 ms gives 2; qMax keeps the result from going below zero.
    return qMax<qint64>(0, (Clock::current().steadyMs() - m_lastInputMs) / 1000);
}

bool InputIdleSource::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        m_lastInputMs = Clock::current().steadyMs();
        break;
    default:
        break;
    }
    // The base filter is called, so the input is never swallowed.
    return QObject::eventFilter(watched, event);
}
