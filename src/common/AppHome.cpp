#include "common/AppHome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace AppHome {
namespace {
QString g_home;
}

QString resolve(QStringList *arguments)
{
    if (arguments) {
        for (qsizetype i = 0; i < arguments->size(); ++i) {
            const QString arg = arguments->at(i);
            if (arg == QLatin1String("--home") && i + 1 < arguments->size()) {
                const QString dir = arguments->at(i + 1);
                arguments->remove(i, 2);
                return QDir(dir).absolutePath();
            }
            if (arg.startsWith(QLatin1String("--home="))) {
                arguments->removeAt(i);
                return QDir(arg.mid(7)).absolutePath();
            }
        }
    }
    const QString env = qEnvironmentVariable("TANGYUE_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QDir::homePath() + QStringLiteral("/.local/share/tangyue-crm");
}

bool setHome(const QString &dir)
{
    QDir d(dir);
    if (!d.mkpath(QStringLiteral(".")))
        return false;
    for (const char *sub : {"Data", "Record", "TEMP"})
        d.mkpath(QLatin1String(sub));
    g_home = d.absolutePath();
    return true;
}

QString path()
{
    if (g_home.isEmpty())
        setHome(resolve());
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
