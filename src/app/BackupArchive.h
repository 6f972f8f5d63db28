#pragma once

#include <QDate>
#include <QString>
#include <functional>

// A backup of the program home: one zip file holding a consistent snapshot of the database in use (taken
// while the program runs, never a copy of a file being written), the home's Data and Record folders with
// their subfolders, and a manifest (schema version, program version, time, a checksum per file). The window,
// the exit question, the timed backup and `tangyue-cli backup` all make it here.
namespace BackupArchive {

// Reports done/total bytes; returning false cancels (the partial file is removed).
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct Options {
    QString target;          // the zip file to write; an existing file is replaced only when the zip is complete
    bool includeData = true; // Data and Record; false backs up the database alone
    QString database;        // the database file to back up; empty: the one in use
};

struct Result {
    bool ok = false;
    bool cancelled = false;
    QString error; // Chinese, for a message box or the command line
    QString file;
    qint64 bytes = 0;
    QString detail; // what went wrong underneath (a file, a database message), for a second line or the log
};

// "~/棠岳客户系统备份".
QString defaultFolder();
// "客户资料备份(" + user + date + ").zip", with the user's name made safe for a file name.
QString defaultFileName(const QString &userName, const QDate &today);
// A user's name as part of a file name: path separators, characters Windows refuses and control characters
// become "_", leading and trailing dots and spaces go; never empty.
QString safeFileNamePart(const QString &text);
// The mail backup's file in the home's TEMP folder: user + "客户数据压缩备份" + date + ".zip".
QString mailFileName(const QString &userName, const QDate &today);

// Writes the backup of the current database (the connection of this thread) and home. Blocking: run it on
// a worker thread (it opens its own connection there) and report progress through `progress`.
Result create(const Options &options, const Progress &progress = {});

} // namespace BackupArchive
