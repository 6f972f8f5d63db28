#include "data/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace FileSync {
namespace {

bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

bool syncFile(const QString &path)
{
    return syncPath(path, O_RDONLY);
}

bool syncFolder(const QString &path)
{
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

bool replace(const QString &from, const QString &to)
{
    // QFile::rename refuses to replace; rename(2) replaces in one step, so there is never a moment without a file.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    syncFolder(parentOf(to));
    if (parentOf(from) != parentOf(to))
        syncFolder(parentOf(from));
    return true;
}

bool move(const QString &from, const QString &to)
{
    return replace(from, to);
}

bool removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    // QDir::removeRecursively removes links it meets as links, never what they point to.
    return QDir(path).removeRecursively();
}

} // namespace FileSync
