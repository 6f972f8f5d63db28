/*
 * Keeps the timed backup's switch, day, hour and last delivery time in Autoback.ini in the home,
 * and decides from them and the current time whether a backup is due. write stores only the first
 * three, so LastTime moves only through writeLastTime after a delivered backup. evaluate tests in
 * a fixed order: unusable settings, weekday, hour, then whether a run already happened today at or
 * after the hour.
 */
#include "app/BackupSchedule.h"

#include "common/AppHome.h"
#include "common/Dates.h"
#include "common/IniFile.h"

namespace BackupSchedule {

namespace {
const QString kIsAuto = QStringLiteral("IsAuto");
const QString kAutoBackup = QStringLiteral("AutoBackup");
const QString kLastBackup = QStringLiteral("LastBackup");
} // namespace

QStringList dayItems()
{
    return {QStringLiteral("每天"),     QStringLiteral("每星期一"), QStringLiteral("每星期二"),
            QStringLiteral("每星期三"), QStringLiteral("每星期四"), QStringLiteral("每星期五"),
            QStringLiteral("每星期六"), QStringLiteral("每星期日")};
}

QString iniPath()
{
    return AppHome::filePath(QStringLiteral("Autoback.ini"));
}

Settings read()
{
    const IniFile ini(iniPath());
    Settings s;
    s.enabled = ini.readBool(kIsAuto, QStringLiteral("IsNeedAuto"), false);
    s.day = ini.readInteger(kAutoBackup, QStringLiteral("AutoDay"), 0);
    s.hour = ini.readInteger(kAutoBackup, QStringLiteral("AutoTime"), 3);
    s.lastTime =
        Dates::parseDateTime(ini.readString(kLastBackup, QStringLiteral("LastTime"), QStringLiteral("1970-1-1")));
    // An unparsable time becomes the start of 1970, which evaluate treats as long past.
    if (!s.lastTime.isValid())
        s.lastTime = QDateTime(QDate(1970, 1, 1), QTime(0, 0));
    return s;
}

bool write(const Settings &settings)
{
    IniFile ini(iniPath());
    return ini.writeBool(kIsAuto, QStringLiteral("IsNeedAuto"), settings.enabled) &&
           ini.writeInteger(kAutoBackup, QStringLiteral("AutoDay"), settings.day) &&
           ini.writeInteger(kAutoBackup, QStringLiteral("AutoTime"), settings.hour);
}

bool writeLastTime(const QDateTime &when)
{
    return IniFile(iniPath()).writeString(kLastBackup, QStringLiteral("LastTime"), Dates::display(when));
}

Verdict evaluate(const Settings &settings, const QDateTime &now)
{
    if (!settings.enabled || settings.day < 0 || settings.day > 7 || settings.hour < 0 || settings.hour > 23)
        return Verdict::Off;
    // Day 0 skips this test; Qt numbers Monday 1 to Sunday 7, the same as AutoDay.
    if (settings.day >= 1 && now.date().dayOfWeek() != settings.day)
        return Verdict::OtherDay;
    if (now.time().hour() < settings.hour)
        return Verdict::BeforeHour;
    const QDateTime &last = settings.lastTime;
    // Example with hour 3: a last run yesterday gives Due at 03:20 today; a run today at 03:25
    // gives Done until tomorrow.
    if (!last.isValid() || last.date() != now.date() || last.time().hour() < settings.hour)
        return Verdict::Due;
    return Verdict::Done;
}

} // namespace BackupSchedule
