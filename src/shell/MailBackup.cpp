/*
 * Provides the steps of the mail backup in the order callers chain them: addresses picks sender
 * and recipient, archivePath names the zip, makeArchive writes it with data included, and enqueue
 * queues one mail carrying it and looks up the queue id it waits under.
 */
#include "shell/MailBackup.h"

#include "app/CompanyInfo.h"
#include "common/AppHome.h"
#include "common/Dates.h"
#include "mail/MailAccountStore.h"
#include "mail/MailQueue.h"

#include <QDir>
#include <QFileInfo>

namespace MailBackup {

Addresses addresses()
{
    Addresses a;
    const QList<MailAccount> accounts = MailAccountStore::all();
    a.hasAccount = !accounts.isEmpty();
    // Only the first account is used, trimmed so same() compares without stray spaces.
    if (a.hasAccount)
        a.sender = accounts.first().emailAddress.trimmed();
    a.recipient = CompanyInfo::backupAddress().trimmed();
    return a;
}

QString archivePath(const QString &userName, const QDate &today)
{
    return QDir(AppHome::filePath(QStringLiteral("TEMP"))).filePath(BackupArchive::mailFileName(userName, today));
}

BackupArchive::Result makeArchive(const QString &zipFile, const BackupArchive::Progress &progress)
{
    const QString folder = QFileInfo(zipFile).absolutePath();
    // When the folder cannot be made, the result carries only this error and no archive is
    // attempted.
    if (!AppHome::makePrivateDir(folder)) {
        BackupArchive::Result r;
        r.error = QStringLiteral("Cannot create ") + folder;
        return r;
    }
    BackupArchive::Options options;
    options.target = zipFile;
    options.includeData = true;
    return BackupArchive::create(options, progress);
}

Queued enqueue(const QString &zipFile, const QString &recipient, const QDate &today)
{
    Queued q;
    const QString name = QFileInfo(zipFile).fileName();
    MailQueue::Content content;
    content.plainMsg = QStringLiteral("客户数据备份，见附件：") + name;
    content.sendMsg = QStringLiteral("<p>客户数据备份，见附件：") + name.toHtmlEscaped() + QStringLiteral("</p>");
    content.attachments << MailQueue::Attachment{zipFile, name};
    MailQueue::Recipient r;
    r.sendToList = recipient.trimmed();
    r.subject = Dates::display(today) + QStringLiteral("备份");
    q.serialNo = MailQueue::enqueue(content, {r}, &q.error);
    if (q.serialNo == 0)
        return q;
    // Every sendable mail is loaded to find the new serial; when none matches, waitId stays 0 and
    // there is nothing to watch.
    for (const qint64 id : MailQueue::sendableIds())
        if (const auto mail = MailQueue::load(id); mail && mail->serialNo == q.serialNo)
            q.waitId = id;
    // Trimmed here because TimedBackup compares it with the trimmed recipients of each finished
    // mail.
    q.recipients = (r.sendToList + QLatin1Char(' ') + r.ccList).trimmed();
    return q;
}

} // namespace MailBackup
