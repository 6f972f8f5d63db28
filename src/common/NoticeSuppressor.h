#pragma once

#include "common/Prompt.h"

// Holds the reminder notices back for as long as it lives: a window at work (the notices window running a
// command, a main-window dialog) raises it so that an alert does not pop up over it. It counts on the same
// hold a message box raises, so either keeps the notices back; the alarm clock hands the event again later.
class NoticeSuppressor
{
public:
    NoticeSuppressor() { ReminderHold::acquire(); }
    ~NoticeSuppressor() { ReminderHold::release(); }
    NoticeSuppressor(const NoticeSuppressor &) = delete;
    NoticeSuppressor &operator=(const NoticeSuppressor &) = delete;

    static bool active() { return ReminderHold::active(); }
};
