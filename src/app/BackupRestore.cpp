#include "app/BackupRestore.h"

#include "app/BackupSupport.h"
#include "common/AppHome.h"
#include "common/Clock.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/FileSync.h"
#include "data/RestoreJournal.h"
#include "data/SchemaUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <optional>
#include <sys/stat.h>
#include <zip.h>

using BackupSupport::ScratchDb;
using BackupSupport::Sha256;

namespace BackupRestore {
namespace {

constexpr qint64 kManifestLimit = 16 * 1024 * 1024;

RestoreJournal::Stage &stageHook()
{
    static RestoreJournal::Stage hook;
    return hook;
}

void reach(const QString &stage)
{
    if (stageHook())
        stageHook()(stage);
}

QString invalidArchive()
{
    return QStringLiteral("该压缩文件无效！");
}

QString invalidDatabase()
{
    return QStringLiteral("该数据库无效！");
}

enum class Kind { Zip, Rar, Other };

Kind kindOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Kind::Other;
    const QByteArray head = f.read(4);
    if (head.startsWith("PK"))
        return Kind::Zip;
    if (head == "Rar!")
        return Kind::Rar;
    return Kind::Other;
}

// What an archive entry may be unpacked as: the database, the manifest, or a file of Data or Record. The name is
// checked as a whole first; one bad entry makes the archive invalid.
struct Target {
    enum What { Skip, Database, Manifest, DataFile, Folder } what = Skip;
    QString relative; // inside the staging folder ("Data/a/b.ogg"), for DataFile and Folder
    QString folder;   // "Data" or "Record"
};

std::optional<Target> targetOf(QString name, bool isLink)
{
    if (isLink)
        return std::nullopt;
    name.replace(QLatin1Char('\\'), QLatin1Char('/')); // written by Windows tools
    const bool isDir = name.endsWith(QLatin1Char('/'));
    if (isDir)
        name.chop(1);
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':'))) // "C:..."
        return std::nullopt;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..") || p.contains(QChar(0)))
            return std::nullopt;
    Target t;
    if (parts.size() == 1 && !isDir) {
        if (parts.first().compare(BackupSupport::databaseEntry(), Qt::CaseInsensitive) == 0)
            t.what = Target::Database;
        else if (parts.first().compare(BackupSupport::manifestName(), Qt::CaseInsensitive) == 0)
            t.what = Target::Manifest;
        return t;
    }
    for (const QString &folder : BackupSupport::dataFolders()) {
        if (parts.first().compare(folder, Qt::CaseInsensitive) != 0)
            continue;
        t.folder = folder;
        t.relative = QStringList(QStringList{folder} + parts.mid(1)).join(QLatin1Char('/'));
        t.what = isDir ? Target::Folder : Target::DataFile;
    }
    return t;
}

struct Unpacked {
    QString message; // empty when unpacked
    bool cancelled = false;
    QStringList folders;
};

class ZipReader
{
public:
    explicit ZipReader(const QString &file)
    {
        int status = 0;
        m_zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &status);
    }
    ~ZipReader()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;
    zip_t *get() const { return m_zip; }

private:
    zip_t *m_zip = nullptr;
};

// Copies one entry into out (or into memory when out is null), hashing it. False on a read or write error,
// a wrong checksum or a cancel.
bool copyEntry(zip_t *zip, zip_uint64_t index, QIODevice *out, QByteArray *memory, Sha256 &hash, qint64 &done,
               qint64 total, const BackupArchive::Progress &progress, bool *cancelled)
{
    zip_file_t *f = zip_fopen_index(zip, index, 0);
    if (!f)
        return false;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) { // also a CRC that does not match
            ok = false;
            break;
        }
        if (n == 0)
            break;
        hash.add(buffer.constData(), n);
        if (memory) {
            if (memory->size() + n > kManifestLimit) {
                ok = false;
                break;
            }
            memory->append(buffer.constData(), qsizetype(n));
        } else if (out->write(buffer.constData(), n) != n) {
            ok = false;
            break;
        }
        done += n;
        if (progress && !progress(done, total)) {
            *cancelled = true;
            ok = false;
            break;
        }
    }
    zip_fclose(f);
    return ok;
}

// Checks a manifest against the checksums of what was unpacked: every listed file present with its sum, and
// nothing unpacked that it does not list.
QString checkManifest(const QByteArray &text, const QHash<QString, QByteArray> &sums)
{
    const QString damaged = QStringLiteral("备份文件已损坏，校验不符：");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return damaged + BackupSupport::manifestName();
    QHash<QString, QByteArray> listed;
    for (const QJsonValue &v : doc.object().value(QStringLiteral("files")).toArray()) {
        QString path = v.toObject().value(QStringLiteral("path")).toString();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        listed.insert(path.toLower(), v.toObject().value(QStringLiteral("sha256")).toString().toLatin1().toLower());
    }
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        if (listed.value(it.key().toLower()) != it.value())
            return damaged + it.key();
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        bool found = false;
        for (auto s = sums.cbegin(); s != sums.cend() && !found; ++s)
            found = s.key().toLower() == it.key();
        if (!found)
            return damaged + it.key();
    }
    return QString();
}

Unpacked unpack(const QString &file, const QDir &staging, const BackupArchive::Progress &progress)
{
    Unpacked u;
    ZipReader reader(file);
    zip_t *zip = reader.get();
    if (!zip) {
        u.message = invalidArchive();
        return u;
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    QList<QPair<zip_uint64_t, Target>> plan;
    qint64 total = 0;
    bool hasDatabase = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            u.message = invalidArchive();
            return u;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &opsys, &attributes);
        const bool isLink = opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
        const auto target = targetOf(QString::fromUtf8(st.name), isLink);
        if (!target) {
            u.message = invalidArchive();
            return u;
        }
        if (target->what == Target::Skip)
            continue;
        hasDatabase = hasDatabase || target->what == Target::Database;
        if (!target->folder.isEmpty() && !u.folders.contains(target->folder))
            u.folders << target->folder;
        if (st.valid & ZIP_STAT_SIZE)
            total += qint64(st.size);
        plan.append({zip_uint64_t(i), *target});
    }
    if (!hasDatabase) {
        u.message = QStringLiteral("该压缩文件不存在RivarUzu.mdb文件！");
        return u;
    }

    QHash<QString, QByteArray> sums;
    QByteArray manifest;
    bool hasManifest = false;
    qint64 done = 0;
    for (const auto &[index, t] : plan) {
        if (t.what == Target::Folder) {
            if (!staging.mkpath(t.relative)) {
                u.message = invalidArchive();
                return u;
            }
            continue;
        }
        Sha256 hash;
        QString key;
        bool ok = false;
        if (t.what == Target::Manifest) {
            if (hasManifest) {
                u.message = invalidArchive();
                return u;
            }
            hasManifest = true;
            ok = copyEntry(zip, index, nullptr, &manifest, hash, done, total, progress, &u.cancelled);
        } else {
            key = t.what == Target::Database ? BackupSupport::databaseEntry() : t.relative;
            const QString path = staging.filePath(key);
            // The staging folder is new and holds no links, and the name has no "..": the path is inside it.
            // NewOnly refuses a second entry of the same name.
            QFile out(path);
            ok = staging.mkpath(QFileInfo(key).path()) && out.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                 copyEntry(zip, index, &out, nullptr, hash, done, total, progress, &u.cancelled);
            ok = ok && out.flush();
        }
        if (u.cancelled)
            return u;
        if (!ok) {
            u.message = invalidArchive();
            return u;
        }
        if (!key.isEmpty())
            sums.insert(key, hash.hex());
    }
    if (hasManifest)
        u.message = checkManifest(manifest, sums);
    return u;
}

// The candidate must be a sound database of ours that the upgrade chain brings to the current version; it is
// left as one self-contained file, synced, ready to be renamed into the home.
QString checkCandidate(const QString &path, const QString &stagingDir)
{
    if (!Db::checkFile(path).isEmpty())
        return invalidDatabase();
    ScratchDb candidate(path);
    if (!candidate.isOpen())
        return invalidDatabase();
    {
        QSqlQuery q(candidate.db());
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() ||
            q.value(0).toString() != QLatin1String("ok"))
            return invalidDatabase();
    }
    {
        // The chain works on the candidate alone; files it tidies up are looked for in the staging folder.
        SchemaUpgrade upgrade(candidate.db(), stagingDir);
        if (const QString refusal = upgrade.openRefusal(); !refusal.isEmpty())
            return refusal;
        upgrade.run();
        if (upgrade.version() != SchemaUpgrade::currentVersion())
            return QStringLiteral("备份中的数据库无法升级到版本 %1，未恢复。").arg(SchemaUpgrade::currentVersion());
        QSqlQuery q(candidate.db());
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")))
            return invalidDatabase();
    }
    candidate.close();
    if (!FileSync::syncFile(path))
        return QStringLiteral("无法写入临时目录：") + stagingDir;
    return QString();
}

// Folds the home database's log into it and leaves it without one, which only succeeds when no other connection
// has it open; otherwise the log would be replayed into the restored file, or the other program would go on
// writing to a file that is no longer the home's.
QString releaseDatabase(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QString();
    const QString busy = QStringLiteral("数据库正在被使用，请先关闭其他正在运行的本程序，再恢复数据库。");
    ScratchDb db(path);
    QString mode;
    if (db.isOpen()) {
        QSqlQuery q(db.db());
        if (q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next())
            mode = q.value(0).toString().toLower();
    }
    db.close();
    // A damaged database may refuse the statement; what counts is that no log is left to replay.
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (mode == QLatin1String("wal") || (wal.exists() && wal.size() > 0))
        return busy;
    return QString();
}

QString safetyCopyPath(const QString &home)
{
    const QDir backLast(QDir(home).filePath(QStringLiteral("BackLast")));
    const QString stamp = Clock::current().now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString path = backLast.filePath(stamp);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = backLast.filePath(QStringLiteral("%1-%2").arg(stamp).arg(n));
    return path;
}

} // namespace

void setStageHook(RestoreJournal::Stage hook)
{
    stageHook() = std::move(hook);
}

bool looksLikeArchive(const QString &file)
{
    return kindOf(file) != Kind::Other;
}

Result restore(const QString &file, const BackupArchive::Progress &progress)
{
    Result r;
    const QString home = QDir(AppHome::path()).absolutePath();
    const QString homeDb = QDir(home).filePath(DataModule::databaseFileName());
    Db::closeConnection();
    if (const QString unfinished = RestoreJournal::recover(home); !unfinished.isEmpty()) {
        r.message = QStringLiteral("上次恢复数据库未能完成。") + unfinished;
        return r;
    }
    if (!QFileInfo(file).isFile()) {
        r.message = QStringLiteral("文件不存在：") + file;
        return r;
    }
    auto cancelled = [&r] {
        r.cancelled = true;
        r.message = QStringLiteral("恢复数据库已取消。");
        return r;
    };

    // 1. The safety copy: without it nothing is changed.
    if (QFileInfo::exists(homeDb)) {
        const QString backLast = QDir(home).filePath(QStringLiteral("BackLast"));
        if (!AppHome::makePrivateDir(backLast)) {
            r.message = QStringLiteral("Cannot create ") + backLast;
            return r;
        }
        BackupArchive::Options copy;
        copy.target = safetyCopyPath(home);
        copy.includeData = false;
        copy.database = homeDb;
        const BackupArchive::Result made = BackupArchive::create(copy, progress);
        if (made.cancelled)
            return cancelled();
        if (!made.ok) {
            r.message = QStringLiteral("无法备份当前的数据库，恢复已停止。") + made.detail;
            return r;
        }
        r.safetyCopy = made.file;
    }
    reach(QStringLiteral("safety-copy"));

    // 2. Unpacked (or copied) into a staging folder of the home, on the home's disk so that renames are atomic.
    QTemporaryDir staging(QDir(home).filePath(RestoreJournal::stagingPrefix() + QStringLiteral("XXXXXX")));
    if (!staging.isValid()) {
        r.message = QStringLiteral("Cannot create ") + staging.path();
        return r;
    }
    const QDir stagingDir(staging.path());
    const QString candidate = stagingDir.filePath(DataModule::databaseFileName());
    QStringList folders;
    switch (kindOf(file)) {
    case Kind::Rar: // no RAR reader: such a file is an archive we cannot open
        r.message = invalidArchive();
        return r;
    case Kind::Zip: {
        const Unpacked u = unpack(file, stagingDir, progress);
        if (u.cancelled)
            return cancelled();
        if (!u.message.isEmpty()) {
            r.message = u.message;
            return r;
        }
        folders = u.folders;
        break;
    }
    case Kind::Other: // a database file itself: the database alone is restored
        if (!Db::checkFile(file).isEmpty() || !QFile::copy(file, candidate)) {
            r.message = invalidDatabase();
            return r;
        }
        break;
    }
    reach(QStringLiteral("unpacked"));

    // 3. The candidate is checked and upgraded where it lies.
    if (const QString why = checkCandidate(candidate, staging.path()); !why.isEmpty()) {
        r.message = why;
        return r;
    }
    reach(QStringLiteral("checked"));
    if (progress && !progress(1, 1))
        return cancelled();

    // 4. From here on nothing is cancelled: the home database is released and the swap recorded.
    if (const QString why = releaseDatabase(homeDb); !why.isEmpty()) {
        r.message = why;
        return r;
    }
    reach(QStringLiteral("released"));
    for (const QString &folder : folders)
        AppHome::makePrivateDir(stagingDir.filePath(folder));
    staging.setAutoRemove(false);
    if (const QString why = RestoreJournal::begin(home, {QFileInfo(staging.path()).fileName(), folders});
        !why.isEmpty()) {
        staging.setAutoRemove(true);
        r.message = QStringLiteral("恢复数据库出错！") + why;
        return r;
    }
    reach(QStringLiteral("journal"));

    // 5. The swap; should it stop, the data module finishes it at the next start.
    if (const QString why = RestoreJournal::finish(home, stageHook()); !why.isEmpty()) {
        r.message = QStringLiteral("恢复数据库出错！") + why;
        return r;
    }
    r.ok = true;
    r.dataRestored = !folders.isEmpty();
    r.message = QStringLiteral("恢复数据库完成。请重新运行软件。");
    return r;
}

} // namespace BackupRestore
