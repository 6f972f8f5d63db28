#pragma once

#include <QString>

// The idle screen lock's settings in "AutoLock.ini".
struct LockSettings {
    bool enabled = false; // [IsLock] IsNeedLock
    int minutes = 1;      // [AutoLock] AutoMin, 1..9999

    static constexpr int MinMinutes = 1;
    static constexpr int MaxMinutes = 9999;
    // The idle limit when the automatic lock is off: longer than any run of the program.
    static constexpr qint64 OffLimitSeconds = 360000;

    // Seconds without input before the lock.
    qint64 limitSeconds() const { return enabled ? qint64(minutes) * 60 : OffLimitSeconds; }

    static QString iniPath();
    // A value outside 1..9999 in the file is taken as the nearest allowed one.
    static LockSettings read();
    bool write() const;
};
