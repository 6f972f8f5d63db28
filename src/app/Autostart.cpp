/*
 * Writes, detects and deletes the per-user desktop autostart entry. entryPath picks the config
 * base folder, execLine builds the quoted Exec value, and setEnabled either removes the file or
 * writes the whole entry through QSaveFile.
 */
#include "app/Autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace Autostart {
namespace {
QString quoted(const QString &arg)
{
    // Desktop entry quoting: backslash before ", `, $ and \ inside double quotes; the file format then
    // doubles every backslash once more.
    QString out;
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    // Example: a"b becomes a\"b after the loop and "a\\"b" once backslashes are doubled; a lone
    // backslash ends up as four.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}
} // namespace

QString entryPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME is ignored, and ~/.config is used in its place.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/tangyue-crm.desktop");
}

bool enabled()
{
    return QFile::exists(entryPath());
}

QString execLine(const QString &executable, const QString &home)
{
    QString line = quoted(executable);
    if (!home.isEmpty())
        line += QStringLiteral(" --home ") + quoted(home);
    return line + QStringLiteral(" /install");
}

bool setEnabled(bool on, const QString &executable, const QString &home)
{
    const QString path = entryPath();
    // Turning off succeeds when there is no entry, so it can be called repeatedly.
    if (!on)
        return !QFile::exists(path) || QFile::remove(path);
    // The autostart folder may not exist yet on a fresh account.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=棠岳客户管理专家\nExec=") +
                         execLine(executable, home) +
                         QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    f.write(text.toUtf8());
    // commit() puts the file in place only if every write succeeded; otherwise any earlier entry
    // stays as it was.
    return f.commit();
}

} // namespace Autostart
