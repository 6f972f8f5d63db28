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
// Device paths of the serial ports the system knows, sorted; offered for choice in the settings.
QStringList available();
// The settings window's list: "关闭", the system's ports, then COM1 … COM50.
QStringList choices();

} // namespace SerialPortNames
