/*
 * Interprets the port texts kept in the settings: it decides whether a text means an unused line,
 * an older COM number or an absolute device path, and maps it to the path to open. samePort builds
 * on devicePath and falls back first to comparing texts and then to canonical file paths. conflict
 * uses samePort to keep the phone, caller-ID and card reader lines on distinct devices. available
 * gathers the ports the system offers, and choices merges them with the current setting for the
 * settings window.
 */
#include "SerialPortNames.h"

#include "common/AppHome.h"
#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace SerialPortNames {

QString closedText()
{
    return QStringLiteral("关闭");
}

bool isClosed(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == closedText();
}

int comNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    // Only the exact texts COM1 … COM50 match, so "COM0", "COM51" and texts with trailing
    // characters such as "COM3x" return 0.
    for (int n = 1; n <= 50; ++n)
        if (t.compare(QStringLiteral("COM%1").arg(n), Qt::CaseInsensitive) == 0)
            return n;
    return 0;
}

bool isPort(const QString &text)
{
    const QString t = text.trimmed();
    return comNumber(t) > 0 || (t.startsWith(QLatin1Char('/')) && !t.contains(QLatin1String("/../")));
}

QString devicePath(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('/')))
        return isPort(t) ? QDir::cleanPath(t) : QString();
    const int n = comNumber(t);
    if (n == 0)
        return {};
    const QString name = QStringLiteral("COM%1").arg(n);
    // ComPorts.ini is read on every call, so an edited alias takes effect at the next lookup.
    const QString alias =
        IniFile(AppHome::filePath(QStringLiteral("ComPorts.ini"))).readString(QStringLiteral("COM"), name).trimmed();
    if (alias.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(alias);
    // Without an absolute alias, COMn maps to the standard port n-1. For example, COM3 gives
    // /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QString label(const QString &text)
{
    const int n = comNumber(text);
    return n > 0 ? QStringLiteral("COM%1").arg(n) : text.trimmed();
}

bool samePort(const QString &a, const QString &b)
{
    // A closed line never conflicts, so any number of lines may be unused at once.
    if (isClosed(a) || isClosed(b))
        return false;
    const QString pa = devicePath(a), pb = devicePath(b);
    // When either text names no port, the trimmed texts are compared without regard to case.
    if (pa.isEmpty() || pb.isEmpty())
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    if (pa == pb)
        return true;
    // Symbolic names (/dev/serial/by-id/...) of one device are one resource too.
    const QString ca = QFileInfo(pa).canonicalFilePath(), cb = QFileInfo(pb).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist. Two missing devices therefore
    // count as one port only when their cleaned paths were already equal.
    return !ca.isEmpty() && ca == cb;
}

QString conflict(const QString &phonePort, const QString &telPort, const QString &cardPort)
{
    if (samePort(phonePort, telPort))
        return QStringLiteral("手机连接端口和座机来电端口是不同的资源，不能相同。");
    if (samePort(phonePort, cardPort))
        return QStringLiteral("手机连接端口和会员卡端口是不同的资源，不能相同。");
    if (samePort(cardPort, telPort))
        return QStringLiteral("会员卡连接端口和座机来电端口是不同的资源，不能相同。");
    return {};
}

QStringList available()
{
    QStringList paths;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        paths.append(info.systemLocation());
    // Qt skips some adapters (no sysfs driver link in a container); the device nodes are there all the same.
    const QDir dev(QStringLiteral("/dev"));
    for (const QString &name : dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, QDir::System))
        paths.append(dev.filePath(name));
    paths.sort();
    // A node that Qt reports and that is also found under /dev appears only once.
    paths.removeDuplicates();
    return paths;
}

QStringList choices(const QString &current)
{
    QStringList list{closedText()};
    // The current port comes right after the closed entry, and the contains check in the loop
    // keeps a system port equal to it from appearing twice.
    if (!isClosed(current))
        list.append(current.trimmed());
    for (const QString &path : available())
        if (!list.contains(path))
            list.append(path);
    return list;
}

} // namespace SerialPortNames
