#pragma once

#include <QObject>
#include <functional>

// Time as the device code sees it: command time limits and the settle waits of the start-up. The program
// uses real time; tests put in a clock that runs faster or only when told.
class ChannelClock
{
public:
    virtual ~ChannelClock() = default;

    // Runs fn on context's thread after ms milliseconds; nothing happens when context is gone by then.
    // Called on context's thread.
    virtual void callAfter(int ms, QObject *context, std::function<void()> fn) = 0;
    // Blocks the calling worker thread (never the user-interface thread) for ms milliseconds.
    virtual void sleep(int ms) = 0;

    static ChannelClock *system();
};
