#pragma once

#include <QString>
#include <QStringList>

// Port texts as the settings store them. A port is a device path (/dev/ttyUSB0, /dev/ttyACM0, a
// pseudo-terminal) or, from older settings, "COM" and a number 1 … 50, or "关闭" for a line not in use.
// "COMn" is opened through the alias in ComPorts.ini of the program home ([COM] COM3=/dev/ttyUSB0), else as
// the n-th standard serial port /dev/ttyS<n-1>.
namespace SerialPortNames {

QString closedText(); // "关闭"
// "关闭" or blank: the line is not used.
bool isClosed(const QString &text);
// 1 … 50 for "COMn" in any case, else 0.
int comNumber(const QString &text);
// A port the program can try to open: "COMn" or an absolute device path.
bool isPort(const QString &text);
// The device path to open; empty when the text names no port.
QString devicePath(const QString &text);
// How messages name the port: "COM3" for COM texts (upper case), the path otherwise.
QString label(const QString &text);
// Both texts name the same device (neither closed).
bool samePort(const QString &a, const QString &b);
// The port conflict message for the phone, caller-ID and card reader ports, or an empty text when they are
// distinct resources.
QString conflict(const QString &phonePort, const QString &telPort, const QString &cardPort);
// Device paths of the serial ports the system knows (what Qt reports, plus the USB serial adapters and
// modems under /dev), sorted; offered for choice in the settings.
QStringList available();
// The settings window's list: "关闭", the port in use (kept even when it is a "COMn" alias or a pseudo-terminal
// the system does not list), then the system's ports.
QStringList choices(const QString &current = QString());

} // namespace SerialPortNames
