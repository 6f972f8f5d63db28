/*
 * Writes a backup zip with libzip: a VACUUM INTO snapshot of the database, optionally every
 * regular file under the data folders, and a JSON manifest as the last entry. create lists Entry
 * records, then adds one callback source per entry. During zip_close, libzip pulls the bytes
 * through fileSource, which hashes each file and advances the shared Writing counter that can
 * cancel. manifestSource builds its text only when opened, after all checksums are set. The zip
 * goes to a randomly named .part file, which is synced and renamed over the target only on
 * success.
 */
#include "app/BackupArchive.h"

#include "app/BackupSupport.h"
#include "common/AppHome.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/FileSync.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <zip.h>

using BackupSupport::ScratchDb;
using BackupSupport::Sha256;

namespace BackupArchive {
namespace {

// Bytes read from the start of a file to judge whether it compresses.
constexpr qint64 kSampleBytes = 64 * 1024;

struct Entry {
    QString path; // on disk
    QString name; // in the archive
    qint64 size = 0;
    qint64 mtime = 0;
    bool store = false; // already compressed (recordings, pictures, archives): deflate would only cost time
    QByteArray sha256;  // filled while the archive reads the file
};

// What the sources share while libzip writes the archive.
struct Writing {
    Progress progress;
    // total is the sum of sizes as listed; done counts the bytes actually handed to libzip.
    qint64 total = 0;
    qint64 done = 0;
    // Once set it stays set: every later READ fails, so zip_close fails and the part file is
    // removed.
    bool cancelled = false;
    QString failedFile;

    // Adds n bytes and asks the callback; create calls advance(0) once before any file exists, to
    // allow an early cancel.
    bool advance(qint64 n)
    {
        done += n;
        if (progress && !progress(done, total))
            cancelled = true;
        return !cancelled;
    }
};

// One per entry, kept alive until after zip_close, because libzip holds its address as callback
// state.
struct FileSource {
    Writing *writing = nullptr;
    Entry *entry = nullptr;
    QFile file;
    Sha256 hash;
    // Bytes still to hand over, starting at the listed size, so a file that grew meanwhile adds
    // nothing beyond it.
    qint64 left = 0;
    zip_error_t error;
};

// Marks only size and mtime as valid in libzip's stat record and returns the record's size, as the
// STAT command expects.
zip_int64_t statOf(zip_error_t *error, void *data, zip_uint64_t len, qint64 size, qint64 mtime)
{
    zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, error);
    if (!st)
        return -1;
    zip_stat_init(st);
    st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    st->size = zip_uint64_t(size);
    st->mtime = time_t(mtime);
    return sizeof(zip_stat_t);
}

zip_int64_t supportedCommands()
{
    // Lists exactly the commands both callbacks handle; -1 ends the list.
    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                          ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
}

// Reads one file for libzip, hashing and counting as it goes, so each byte is read once and a cancel stops the
// write at the next piece. Exactly the size seen when the backup began is taken.
zip_int64_t fileSource(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *s = static_cast<FileSource *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->file.setFileName(s->entry->path);
        if (!s->file.open(QIODevice::ReadOnly)) {
            // The path is recorded so the result can name the unreadable file instead of libzip's
            // generic text.
            s->writing->failedFile = s->entry->path;
            zip_error_set(&s->error, ZIP_ER_OPEN, EACCES);
            return -1;
        }
        s->hash.reset();
        s->left = s->entry->size;
        return 0;
    case ZIP_SOURCE_READ: {
        if (s->writing->cancelled) {
            zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        const qint64 want = qMin(qint64(len), s->left);
        // Returning 0 at the listed size ends the data, even if the file is longer by now.
        if (want <= 0)
            return 0;
        const qint64 n = s->file.read(static_cast<char *>(data), want);
        if (n <= 0) { // a read error, or the file was cut short while we read it
            s->writing->failedFile = s->entry->path;
            zip_error_set(&s->error, ZIP_ER_READ, EIO);
            return -1;
        }
        // The hash covers exactly the bytes given to libzip, so the manifest sum matches the
        // archived content.
        s->hash.add(static_cast<const char *>(data), n);
        s->left -= n;
        // advance's result is ignored here; a cancel takes effect at the next READ command.
        s->writing->advance(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        s->file.close();
        // The checksum is stored at close, and so it is ready before the manifest source is
        // opened.
        s->entry->sha256 = s->hash.hex();
        return 0;
    case ZIP_SOURCE_STAT:
        return statOf(&s->error, data, len, s->entry->size, s->entry->mtime);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        return 0; // owned by create()
    case ZIP_SOURCE_SUPPORTS:
        return supportedCommands();
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The manifest is the last entry: libzip writes entries in order, so when it opens this one every file's checksum
// is known. Its length is fixed in advance (each checksum is 64 characters), as libzip asks for it first.
struct ManifestSource {
    std::function<QByteArray()> build;
    qint64 size = 0;
    qint64 mtime = 0;
    QByteArray text;
    qint64 pos = 0;
    zip_error_t error;
};

zip_int64_t manifestSource(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *s = static_cast<ManifestSource *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->text = s->build();
        s->pos = 0;
        // Placeholder and real sums are both 64 characters, so the lengths agree; any difference
        // means a checksum is missing, and the entry is refused.
        if (s->text.size() != s->size) {
            zip_error_set(&s->error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        // Returns 0 once pos reaches the end, which ends the entry.
        const qint64 n = qMin(qint64(len), s->text.size() - s->pos);
        memcpy(data, s->text.constData() + s->pos, size_t(n));
        s->pos += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT:
        return statOf(&s->error, data, len, s->size, s->mtime);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return supportedCommands();
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Whether deflate is worth it: a sample from the start that does not shrink is taken for compressed data.
bool looksCompressed(const QString &path, qint64 size)
{
    // Files under 4096 bytes, and files that cannot be opened, are always deflated; an open
    // failure shows up later in fileSource.
    if (size < 4096)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray sample = f.read(kSampleBytes);
    // Level 1 must shrink the sample to 95% or less: a 65536-byte sample that compresses to 63000
    // bytes (limit 62259) is stored.
    return qCompress(sample, 1).size() > sample.size() * 95 / 100;
}

QList<Entry> dataFiles(const QString &home)
{
    QList<Entry> entries;
    const QDir homeDir(home);
    for (const QString &folder : BackupSupport::dataFolders()) {
        // Links are left out: what they point to is not the shop's data, and may be anywhere.
        QDirIterator it(homeDir.filePath(folder), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // The iterator filter already drops links; this second check also skips anything that
            // is not a regular file.
            if (info.isSymLink() || !info.isFile())
                continue;
            Entry e;
            e.path = info.absoluteFilePath();
            // Names are relative to the home, so they start with the data folder's name, the form
            // the restore maps back into place.
            e.name = homeDir.relativeFilePath(e.path);
            e.size = info.size();
            e.mtime = info.lastModified().toSecsSinceEpoch();
            e.store = looksCompressed(e.path, e.size);
            entries << e;
        }
    }
    // Sorting by archive name makes the entry order and the manifest independent of directory
    // listing order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return entries;
}

// With placeholders every sha256 is 64 zeros, which gives the exact length of the real text, since
// names, sizes and time are the same in both calls.
QByteArray manifestText(const QList<Entry> &entries, const QString &schema, const QDateTime &time, bool data,
                        bool placeholders)
{
    QJsonArray files;
    for (const Entry &e : entries)
        files.append(QJsonObject{
            {QStringLiteral("path"), e.name},
            {QStringLiteral("size"), e.size},
            {QStringLiteral("sha256"), QString::fromLatin1(placeholders ? QByteArray(64, '0') : e.sha256)}});
    const QJsonObject root{{QStringLiteral("program"), DataModule::productName()},
                           {QStringLiteral("programVersion"), DataModule::programVersion()},
                           {QStringLiteral("schemaVersion"), schema},
                           {QStringLiteral("created"), time.toString(Qt::ISODate)},
                           {QStringLiteral("includesData"), data},
                           {QStringLiteral("files"), files}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Result failure(const QString &detail)
{
    Result r;
    r.error = QStringLiteral("压缩失败！");
    r.detail = detail;
    return r;
}

QString zipError(zip_t *zip)
{
    return QString::fromLocal8Bit(zip_strerror(zip));
}

} // namespace

QString safeFileNamePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Control characters, DEL and the characters Windows refuses in file names each become
        // "_".
        const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c);
        out += bad ? QLatin1Char('_') : c;
    }
    // Example: " ..a/b:c. " becomes " ..a_b_c. " and then "a_b_c" once the leading and trailing
    // dots and spaces are stripped.
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front().isSpace()))
        out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back().isSpace()))
        out.chop(1);
    // A name made only of dots and spaces becomes "_"; longer names are cut to 64 UTF-16 units.
    return out.isEmpty() ? QStringLiteral("_") : out.left(64);
}

QString defaultFolder()
{
    return QDir::home().filePath(QStringLiteral("棠岳客户系统备份"));
}

QString defaultFileName(const QString &userName, const QDate &today)
{
    return QStringLiteral("客户资料备份(") + safeFileNamePart(userName) + Dates::display(today) +
           QStringLiteral(").zip");
}

QString mailFileName(const QString &userName, const QDate &today)
{
    return QDir(AppHome::filePath(QStringLiteral("TEMP")))
        .filePath(safeFileNamePart(userName) + QStringLiteral("客户数据压缩备份") + Dates::display(today) +
                  QStringLiteral(".zip"));
}

Result create(const Options &options, const Progress &progress)
{
    if (options.target.isEmpty())
        return failure(QStringLiteral("没有备份文件名"));
    const QFileInfo target(options.target);
    if (target.isDir())
        return failure(QStringLiteral("备份文件名是一个文件夹：") + options.target);
    const QString folder = target.absolutePath();
    // This failure fills error only, without the common headline or a detail.
    if (!AppHome::makePrivateDir(folder)) {
        Result r;
        r.error = QStringLiteral("Cannot create ") + folder;
        return r;
    }
    const QString home = QDir(AppHome::path()).absolutePath();
    // The database is chosen in this order: the option, this thread's connection file, then the
    // default name in the home.
    QString database = options.database;
    if (database.isEmpty())
        database = Db::databaseFile();
    if (database.isEmpty())
        database = QDir(home).filePath(DataModule::databaseFileName());
    // Any text from checkFile stops the backup, with that text as the detail.
    if (const QString bad = Db::checkFile(database); !bad.isEmpty())
        return failure(bad);

    // The snapshot is made in the home's TEMP, on the database's own disk, and removed with the folder.
    const QString tempRoot = QDir(home).filePath(QStringLiteral("TEMP"));
    // Its result is not checked here; if this fails, the temporary folder below is invalid and
    // that is reported.
    AppHome::makePrivateDir(tempRoot);
    // QTemporaryDir fills in the XXXXXX, and it deletes the folder and snapshot when temp goes out
    // of scope, on every return path.
    QTemporaryDir temp(QDir(tempRoot).filePath(QStringLiteral("backup-XXXXXX")));
    if (!temp.isValid())
        return failure(QStringLiteral("无法建立临时目录：") + tempRoot);
    const QString snapshot = temp.filePath(BackupSupport::databaseEntry());
    QString schema;
    {
        // One statement reads the whole database inside one read transaction: a consistent copy even while other
        // connections write, and without their uncommitted work.
        ScratchDb source(database);
        if (!source.isOpen())
            return failure(source.error());
        QSqlQuery q(source.db());
        // VACUUM INTO refuses a target that already exists; the snapshot path is new because its
        // folder is new.
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(snapshot);
        if (!q.exec())
            return failure(q.lastError().text());
    }
    {
        // The source is closed before the copy opens; a missing table or row leaves schema empty
        // instead of failing.
        ScratchDb copy(snapshot);
        QSqlQuery q(copy.db());
        if (copy.isOpen() && q.exec(QStringLiteral("SELECT DBVersion FROM s_DBInfo")) && q.next())
            schema = q.value(0).toString().trimmed();
    }

    QList<Entry> entries;
    {
        Entry db;
        db.path = snapshot;
        db.name = BackupSupport::databaseEntry();
        db.size = QFileInfo(snapshot).size();
        // The snapshot is stamped with the current time rather than the file's own.
        db.mtime = Clock::current().now().toSecsSinceEpoch();
        entries << db;
    }
    if (options.includeData)
        entries << dataFiles(home);

    Writing writing;
    writing.progress = progress;
    for (const Entry &e : entries)
        writing.total += e.size;
    // An early cancel returns before any .part file is created.
    if (!writing.advance(0)) {
        Result r;
        r.cancelled = true;
        r.error = QStringLiteral("备份已取消。");
        return r;
    }

    // Written beside the target under a name of its own and renamed over it only when complete.
    QString part;
    do {
        // Example: target.zip.part-00a1b2c3; ZIP_EXCL below also refuses a name that appeared
        // after the check.
        part = options.target +
               QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    } while (QFileInfo::exists(part));
    int status = 0;
    zip_t *zip = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_EXCL, &status);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, status);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        return failure(why + QStringLiteral("：") + part);
    }

    const QDateTime now = Clock::current().now();
    // emplace_back on a std::list never moves earlier elements, so each FileSource keeps its
    // address.
    std::list<FileSource> sources; // stable addresses for libzip's callbacks
    ManifestSource manifest;
    manifest.mtime = now.toSecsSinceEpoch();
    // The length is measured with placeholders, because libzip asks for the size before any sum
    // exists.
    manifest.size = manifestText(entries, schema, now, options.includeData, true).size();
    // Captures entries by reference, so it sees the sha256 values that fileSource writes at each
    // CLOSE.
    manifest.build = [&] { return manifestText(entries, schema, now, options.includeData, false); };
    zip_error_init(&manifest.error);

    QString addError;
    // A null src means zip_source_function failed; when zip_file_add fails, the source is freed
    // here because libzip took no ownership of it.
    auto add = [&](zip_source_t *src, const QString &name, bool store, bool fast) {
        if (!src) {
            addError = zipError(zip);
            return false;
        }
        const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            addError = zipError(zip) + QStringLiteral("：") + name;
            return false;
        }
        // fast chooses level 1; otherwise level 6.
        zip_set_file_compression(zip, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, fast ? 1 : 6);
        return true;
    };
    bool added = true;
    // Explicit folder entries keep an empty data folder in the archive; a failure here stops any
    // file from being added.
    if (options.includeData)
        for (const QString &f : BackupSupport::dataFolders())
            if (zip_dir_add(zip, f.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0) {
                addError = zipError(zip);
                added = false;
            }
    for (Entry &e : entries) {
        if (!added)
            break;
        FileSource &s = sources.emplace_back();
        s.writing = &writing;
        // The pointer stays valid because entries is not resized after this point.
        s.entry = &e;
        zip_error_init(&s.error);
        // Large files get the fast level: the time goes into deflate, the size hardly changes.
        added = add(zip_source_function(zip, fileSource, &s), e.name, e.store, e.size > 64 * 1024 * 1024);
    }
    if (added)
        added = add(zip_source_function(zip, manifestSource, &manifest), BackupSupport::manifestName(), false, false);

    // The reading, hashing and compressing all happen inside zip_close; a failing or cancelled
    // source makes it return nonzero.
    const bool closed = added && zip_close(zip) == 0;
    QString closeError;
    if (!closed) {
        // After a failed close the handle still has to be freed with zip_discard; the message
        // comes from libzip, or from the add step if that stopped first.
        closeError = added ? zipError(zip) : addError;
        zip_discard(zip);
    }
    // The error records are finalized only once libzip is done with every source.
    for (FileSource &s : sources)
        zip_error_fini(&s.error);
    zip_error_fini(&manifest.error);

    Result r;
    // A cancel takes precedence over the error it caused, and an unreadable file is named ahead of
    // libzip's message.
    if (!closed || writing.cancelled) {
        QFile::remove(part);
        if (writing.cancelled) {
            r.cancelled = true;
            r.error = QStringLiteral("备份已取消。");
            return r;
        }
        return failure(writing.failedFile.isEmpty() ? closeError
                                                    : QStringLiteral("无法读取文件：") + writing.failedFile);
    }
    // The backup holds every customer: readable by this user only, like the database itself.
    AppHome::makePrivate(part);
    // The part file is synced and then put in the target's place; if either step fails, it is
    // removed and a failure is returned.
    if (!FileSync::syncFile(part) || !FileSync::replace(part, options.target)) {
        QFile::remove(part);
        return failure(QStringLiteral("无法写入备份文件：") + options.target);
    }
    r.ok = true;
    // file is the absolute target path; bytes is its size after the replace.
    r.file = target.absoluteFilePath();
    r.bytes = QFileInfo(r.file).size();
    return r;
}

} // namespace BackupArchive
