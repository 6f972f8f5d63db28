#pragma once

#include "app/BackupArchive.h"

#include <QDate>
#include <QString>

// The backup by e-mail, manual and timed alike: the zip goes to the home's TEMP folder and one mail carrying it
// into the mail queue, from the first mail account to the backup address of the company's details. Every
// function that reads the database throws DbError.
namespace MailBackup {

struct Addresses {
    bool hasAccount = false;
    QString sender;    // the first account's address
    QString recipient; // the backup address
    bool same() const { return !recipient.isEmpty() && sender.trimmed().compare(recipient, Qt::CaseInsensitive) == 0; }
};
Addresses addresses();

// "<home>/TEMP/<user>客户数据压缩备份<date>.zip"
QString archivePath(const QString &userName, const QDate &today);
// Creates TEMP when missing and writes the backup there. Blocking: run it on a worker thread.
BackupArchive::Result makeArchive(const QString &zipFile, const BackupArchive::Progress &progress = {});

struct Queued {
    int serialNo = 0; // 0: nothing queued, error says why
    qint64 waitId = 0;
    QString recipients; // as the sender reports the mail when it is finished
    QString error;
};
// Queues the mail: subject today's date + "备份", the recipient, the zip attached.
Queued enqueue(const QString &zipFile, const QString &recipient, const QDate &today);

} // namespace MailBackup
