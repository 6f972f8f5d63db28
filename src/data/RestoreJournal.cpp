#include "data/RestoreJournal.h"

#include "data/DataModule.h"
#include "data/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace RestoreJournal {
namespace {

const QStringList &knownFolders()
{
    static const QStringList folders{QStringLiteral("Data"), QStringLiteral("Record")};
    return folders;
}

// The journal is a file in the home anyone with the home can edit: it may only ever name a staging folder of
// ours and the two data folders, so that no journal can make us move or remove anything else.
bool validStaging(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("\\AtempUnzip-[A-Za-z0-9]{1,32}\\z"));
    return re.match(name).hasMatch();
}

QString journalPath(const QString &home)
{
    return QDir(home).filePath(fileName());
}

// nullopt-like: an empty staging means the journal is missing or unreadable.
Plan readPlan(const QString &home, bool *damaged)
{
    *damaged = false;
    Plan plan;
    QFile f(journalPath(home));
    if (!f.open(QIODevice::ReadOnly))
        return plan;
    const QStringList lines = QString::fromUtf8(f.read(4096)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("staging"))
            plan.staging = value;
        else if (key == QLatin1String("folders"))
            plan.folders = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    bool ok = validStaging(plan.staging);
    for (const QString &folder : plan.folders)
        ok = ok && knownFolders().contains(folder);
    if (!ok) {
        *damaged = true;
        return Plan{};
    }
    return plan;
}

void reach(const Stage &stage, const QString &name)
{
    if (stage)
        stage(name);
}

QString failed(const QString &what, const QString &path)
{
    return QStringLiteral("%1：%2").arg(what, QDir::toNativeSeparators(path));
}

} // namespace

QString fileName()
{
    return QStringLiteral("restore.journal");
}

QString stagingPrefix()
{
    return QStringLiteral("tempUnzip-");
}

QString begin(const QString &home, const Plan &plan)
{
    if (!validStaging(plan.staging))
        return failed(QStringLiteral("无效的临时目录"), plan.staging);
    QSaveFile f(journalPath(home));
    if (!f.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("无法写入恢复记录"), f.fileName());
    f.write("staging=" + plan.staging.toUtf8() + "\nfolders=" + plan.folders.join(QLatin1Char(',')).toUtf8() + '\n');
    // QSaveFile syncs the content before its rename; the folder entry is synced here.
    if (!f.commit())
        return failed(QStringLiteral("无法写入恢复记录"), journalPath(home));
    FileSync::syncFolder(home);
    return QString();
}

QString finish(const QString &home, const Stage &stage)
{
    bool damaged = false;
    const Plan plan = readPlan(home, &damaged);
    if (damaged)
        return failed(QStringLiteral("恢复记录已损坏"), journalPath(home));
    if (plan.staging.isEmpty())
        return QString(); // nothing to finish
    const QDir homeDir(home);
    const QDir staging(homeDir.filePath(plan.staging));
    const QString db = homeDir.filePath(DataModule::databaseFileName());
    const QString newDb = staging.filePath(DataModule::databaseFileName());

    if (QFileInfo::exists(newDb)) {
        // A log beside the old database would be replayed into the new one; the restore released it before.
        for (const char *suffix : {"-wal", "-journal"}) {
            const QFileInfo log(db + QLatin1String(suffix));
            if (log.exists() && log.size() > 0)
                return failed(QStringLiteral("数据库正在被使用"), db);
        }
        if (!FileSync::replace(newDb, db))
            return failed(QStringLiteral("无法替换数据库文件"), db);
        QFile::remove(db + QStringLiteral("-shm"));
    }
    reach(stage, QStringLiteral("swapped"));

    for (const QString &folder : plan.folders) {
        const QString incoming = staging.filePath(folder);
        const QString current = homeDir.filePath(folder);
        const QString aside = staging.filePath(QStringLiteral("old-") + folder);
        if (!QFileInfo::exists(incoming))
            continue; // moved in before a kill
        if (QFileInfo::exists(current) || QFileInfo(current).isSymLink()) {
            if (QFileInfo::exists(aside) && !FileSync::removeTree(aside))
                return failed(QStringLiteral("无法删除旧目录"), aside);
            if (!FileSync::move(current, aside))
                return failed(QStringLiteral("无法移开目录"), current);
        }
        reach(stage, folder + QStringLiteral(":aside"));
        if (!FileSync::move(incoming, current))
            return failed(QStringLiteral("无法放入目录"), current);
        reach(stage, folder + QStringLiteral(":in"));
    }

    if (!FileSync::removeTree(staging.path()))
        return failed(QStringLiteral("无法删除临时目录"), staging.path());
    reach(stage, QStringLiteral("cleaned"));
    if (!QFile::remove(journalPath(home)))
        return failed(QStringLiteral("无法删除恢复记录"), journalPath(home));
    FileSync::syncFolder(home);
    reach(stage, QStringLiteral("done"));
    return QString();
}

QString recover(const QString &home)
{
    const QDir homeDir(home);
    bool damaged = false;
    const Plan plan = readPlan(home, &damaged);
    QString error;
    if (damaged) {
        // Nothing it names can be trusted: leave the home as it is and let the user see why.
        error = failed(QStringLiteral("恢复记录已损坏，已忽略"), journalPath(home));
        QFile::remove(journalPath(home));
    } else if (!plan.staging.isEmpty()) {
        if (QFileInfo::exists(homeDir.filePath(plan.staging + QLatin1Char('/') + DataModule::databaseFileName()))) {
            // Stopped before the database moved: the home is still the old one as a whole.
            if (!QFile::remove(journalPath(home)))
                error = failed(QStringLiteral("无法删除恢复记录"), journalPath(home));
            FileSync::syncFolder(home);
        } else {
            error = finish(home);
        }
    }
    // Staging folders of restores that stopped before writing their journal (or were rolled back above).
    const QString active = QFileInfo::exists(journalPath(home)) ? plan.staging : QString();
    const QStringList stale =
        homeDir.entryList({stagingPrefix() + QLatin1Char('*')},
                          QDir::Dirs | QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : stale)
        if (name != active)
            FileSync::removeTree(homeDir.filePath(name));
    return error;
}

} // namespace RestoreJournal
