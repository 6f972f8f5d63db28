#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The timed backup by e-mail: its settings in "Autoback.ini" and the rule that says whether it is due. The
// rule is asked at every tick of the timer, so a program that stays in the tray for weeks backs up on every
// scheduled day, and a day that does not match only waits for the next one.
namespace BackupSchedule {

struct Settings {
    bool enabled = false; // [IsAuto] IsNeedAuto
    int day = 0;          // [AutoBackup] AutoDay: 0 every day, 1..7 Monday..Sunday, -1 no settings
    int hour = 3;         // [AutoBackup] AutoTime: 0..23, the hour from which it may run
    QDateTime lastTime;   // [LastBackup] LastTime: the last timed backup that reached the mailbox
};

enum class Verdict {
    Off,        // switched off or no usable settings
    OtherDay,   // not a scheduled day
    BeforeHour, // a scheduled day, before the hour
    Done,       // today's backup is done
    Due,
};

// "每天", "每星期一" ... "每星期日": the day box, index = AutoDay.
QStringList dayItems();

QString iniPath();
Settings read();
// Writes the switch, the day and the hour; LastTime is left as it is. False when the file cannot be written.
bool write(const Settings &settings);
// Records a backup that reached the mailbox.
bool writeLastTime(const QDateTime &when);

Verdict evaluate(const Settings &settings, const QDateTime &now);

} // namespace BackupSchedule
