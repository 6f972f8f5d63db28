#pragma once

#include <QString>
#include <functional>

// What the main window needs from subsystems that own devices and queues (phone link, SMS download,
// phone book, mail queue). Each subsystem fills in its part when it starts; a command whose service is
// missing is shown as not available yet.
struct ShellServices {
    // Opens the phone link; true when the phone answers.
    std::function<bool()> openPhoneLink;
    // Downloads the stored SMS, deleting them from the phone when asked; false when the link fails.
    std::function<bool(bool deleteAfter, int *downloaded, int *duplicates)> downloadSms;
    // Downloads the phone book of memory "SM" or "ME" (quoted as the AT argument); true on success.
    std::function<bool(const QString &memory)> downloadPhoneBook;
    // Appends a line to the communication window's status memo.
    std::function<void(const QString &line)> appendStatus;
    // Shows the mail status window and starts the mail queue.
    std::function<void()> startMailRun;
    // The screen lock: lock now; true while locked.
    std::function<void()> lockScreen;
    // Starts the incoming-call handling on the phone and caller-ID lines (the communication window, once).
    std::function<void()> startCallHandling;

    // Filled in by the main window, so that no window needs to know it.
    // True while the screen is locked.
    std::function<bool()> isLocked;
    // Brings the main window to the front (a call pop-up); a maximised window stays maximised.
    std::function<void()> bringToFront;
    // The member-card dialog hands the number it read to the main window before it closes with OK.
    std::function<void(const QString &cardNo)> handCardNumber;

    static ShellServices &instance();
};
