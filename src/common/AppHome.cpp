/*
 * Decides where the program home lives and creates it with owner-only permissions. Two
 * process-wide strings hold the state: choose records a directory without touching the disk, and
 * path creates the home on its first call, from the chosen directory or else from resolve. resolve
 * reads --home, then TANGYUE_HOME, then the default. setHome creates the home and its Data, Record
 * and TEMP folders through makePrivateDir, and the remaining helpers create or restrict single
 * files.
 */
#include "common/AppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppHome {
namespace {
// The created home; it is empty until setHome succeeds and is emptied again by choose.
QString g_home;
// Set by choose and read by path only while g_home is empty.
QString g_chosen;
} // namespace

QString resolve(QStringList *arguments)
{
    if (arguments) {
        for (qsizetype i = 0; i < arguments->size(); ++i) {
            const QString arg = arguments->at(i);
            if (arg == QLatin1String("--home")) {
                const QString dir = arguments->value(i + 1);
                // Removes the flag and its value, or only the flag when it is the last argument.
                // Only the first --home is read.
                arguments->remove(i, qMin<qsizetype>(2, arguments->size() - i));
                return dir.isEmpty() ? QString() : QDir(dir).absolutePath();
            }
            if (arg.startsWith(QLatin1String("--home="))) {
                arguments->removeAt(i);
                const QString dir = arg.mid(7);
                return dir.isEmpty() ? QString() : QDir(dir).absolutePath();
            }
        }
    }
    const QString env = qEnvironmentVariable("TANGYUE_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QDir::homePath() + QStringLiteral("/.local/share/tangyue-crm");
}

void choose(const QString &dir)
{
    g_chosen = QDir(dir).absolutePath();
    // Clearing it makes the next path() create the chosen directory instead of keeping the old
    // home.
    g_home.clear();
}

bool makePrivateDir(const QString &dir)
{
    const QString absolute = QDir(dir).absolutePath();
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).absolutePath();
    // Parents are made with the default permissions; only the final folder is private.
    if (parent != absolute && !QDir().mkpath(parent))
        return false;
    const QByteArray native = QFile::encodeName(absolute);
    if (::mkdir(native.constData(), 0700) != 0)
        return QFileInfo(absolute).isDir(); // made by someone else meanwhile
    // mkdir applies the umask, which can only take bits away; set the mode exactly.
    return ::chmod(native.constData(), 0700) == 0;
}

bool createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes this fail on any existing path, including one made after an earlier check.
    // fchmod then sets 0600 exactly, because the mode given to open is reduced by the umask.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

bool makePrivate(const QString &path)
{
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

bool setHome(const QString &dir)
{
    if (dir.isEmpty() || !makePrivateDir(dir))
        return false;
    QDir d(dir);
    // A sub folder that cannot be made does not make setHome fail.
    for (const char *sub : {"Data", "Record", "TEMP"})
        makePrivateDir(d.filePath(QLatin1String(sub)));
    g_home = d.absolutePath();
    return true;
}

QString path()
{
    if (g_home.isEmpty())
        setHome(g_chosen.isEmpty() ? resolve() : g_chosen);
    return g_home + QLatin1Char('/');
}

QString filePath(const QString &name)
{
    return path() + name;
}

QString shippedFile(const QString &name)
{
    const QString local = filePath(name);
    if (QFile::exists(local))
        return local;
    return QStringLiteral(":/shipped/") + name;
}

} // namespace AppHome
