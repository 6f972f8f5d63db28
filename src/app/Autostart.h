#pragma once

#include <QString>

// "开机自动运行": an XDG autostart entry that starts the program with "/install" when the user logs in
// to the desktop, so that a remembered log-in completes by itself.
namespace Autostart {

QString entryPath(); // $XDG_CONFIG_HOME/autostart/tangyue-crm.desktop
bool enabled();
// Writes or removes the entry; false when the file cannot be written or removed.
bool setEnabled(bool on, const QString &executable, const QString &home);
// The Exec= value: each argument quoted as the desktop entry format asks.
QString execLine(const QString &executable, const QString &home);

} // namespace Autostart
