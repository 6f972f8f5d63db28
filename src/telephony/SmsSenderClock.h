#pragma once

#include <QtGlobal>

// Time as the SMS sender sees it: the pacing waits and the seconds an attempt took. Tests put in a clock
// that only counts, so a run with real intervals finishes at once.
class SmsSenderClock
{
public:
    virtual ~SmsSenderClock() = default;
    virtual qint64 nowMs() = 0;
    // Blocks the sender's thread.
    virtual void sleep(int ms) = 0;

    static SmsSenderClock *system();
};
