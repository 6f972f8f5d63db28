/*
 * Reads and writes the idle-lock settings in AutoLock.ini in the program home. Minutes are clamped
 * to 1..9999 both when read and when written, so neither path yields a value outside that range.
 */
#include "app/LockSettings.h"

#include "common/AppHome.h"
#include "common/IniFile.h"

#include <QtGlobal>

QString LockSettings::iniPath()
{
    return AppHome::filePath(QStringLiteral("AutoLock.ini"));
}

LockSettings LockSettings::read()
{
    const IniFile ini(iniPath());
    LockSettings s;
    s.enabled = ini.readBool(QStringLiteral("IsLock"), QStringLiteral("IsNeedLock"), false);
    s.minutes =
        qBound(MinMinutes, ini.readInteger(QStringLiteral("AutoLock"), QStringLiteral("AutoMin"), 1), MaxMinutes);
    return s;
}

bool LockSettings::write() const
{
    IniFile ini(iniPath());
    // The && stops at the first failed write, so when the flag cannot be written the minutes are
    // not written either.
    return ini.writeBool(QStringLiteral("IsLock"), QStringLiteral("IsNeedLock"), enabled) &&
           ini.writeInteger(QStringLiteral("AutoLock"), QStringLiteral("AutoMin"),
                            qBound(MinMinutes, minutes, MaxMinutes));
}
