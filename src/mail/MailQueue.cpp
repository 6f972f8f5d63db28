/*
 * Functions over the mail queue tables, all through the Sql helpers. enqueue stores one content
 * under a fresh serial number, with one S_EmailWait row per recipient. A sender lists sendableIds,
 * loads each row with its attachments and images, claims it in S_EmailSending, and then either
 * markDelivered moves it to S_EmailResult or release frees it again. The claim rows are the state
 * every step reads: a row counts as sendable only while unclaimed. unknownState and settleUnknown
 * handle the claims left behind when a sender stopped mid-delivery.
 */
#include "mail/MailQueue.h"

#include "common/Dates.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "mail/MailAddress.h"

#include <QFileInfo>

namespace MailQueue {
namespace {

// Reads a single-value MAX query as an int.
int maxOf(const QString &sql)
{
    return Sql::scalar(sql).toInt();
}

// Maps one S_EmailWait row onto a WaitingMail; the three userDefField columns land in the named
// recipient fields. Body texts are not read here and stay empty.
WaitingMail readRow(const QSqlQuery &q)
{
    WaitingMail m;
    m.id = q.value(QStringLiteral("EmailWaitID")).toLongLong();
    m.serialNo = q.value(QStringLiteral("SerialNo")).toInt();
    m.isAttach = q.value(QStringLiteral("isAttach")).toBool();
    m.isImage = q.value(QStringLiteral("isImage")).toBool();
    Recipient &r = m.recipient;
    r.sendToList = q.value(QStringLiteral("SendToList")).toString();
    r.ccList = q.value(QStringLiteral("CCList")).toString();
    r.subject = q.value(QStringLiteral("EmailSubject")).toString();
    r.customId = q.value(QStringLiteral("CustomId"));
    r.prefixWord = q.value(QStringLiteral("prefixWord")).toString();
    r.subjectSalutation = q.value(QStringLiteral("userDefField1")).toString();
    r.subjectCompany = q.value(QStringLiteral("userDefField2")).toString();
    r.bodyCompany = q.value(QStringLiteral("userDefField3")).toString();
    return m;
}

// Null strings are stored as empty text rather than SQL NULL; a non-null empty string passes
// through unchanged.
QVariant textOrEmpty(const QString &s)
{
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

} // namespace

int nextSerialNo()
{
    // Every table that carries the number counts, so files of deleted mails are never picked up again.
    int top = 0;
    // Example: with maxima 12, 15, 9, 0 and 14 across the five tables, the next number is 16.
    for (const char *sql : {"SELECT MAX(SerialNo) FROM S_EmailWait", "SELECT MAX(serialNo) FROM S_EmailResult",
                            "SELECT MAX(serialNo) FROM S_EmailBody", "SELECT MAX(SerialNo) FROM S_EMailAttach",
                            "SELECT MAX(SerialNo) FROM S_EMailImage"})
        top = qMax(top, maxOf(QString::fromLatin1(sql)));
    return top + 1;
}

int enqueue(const Content &content, const QList<Recipient> &recipients, QString *error)
{
    // Every recipient is checked before anything is written, so one unsafe address refuses the
    // whole batch with no partial rows.
    for (const Recipient &r : recipients) {
        const QString bad = MailAddress::firstUnsafe({r.sendToList, r.ccList});
        if (!bad.isEmpty()) {
            if (error)
                *error = MailAddress::refusal(bad);
            return 0;
        }
    }
    Transaction tx;
    // Read inside the transaction so the number is chosen and used in the same unit of work.
    const int serial = nextSerialNo();
    Sql::run(QStringLiteral("INSERT INTO S_EmailBody (serialNo, Docsource, sendMsg, plainMsg, InnerHtml) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {serial, textOrEmpty(content.docSource), textOrEmpty(content.sendMsg), textOrEmpty(content.plainMsg),
              textOrEmpty(content.innerHtml)});
    // The attachment and image rows are written once, however many recipients share the content.
    for (const Attachment &a : content.attachments)
        Sql::run(QStringLiteral("INSERT INTO S_EMailAttach (SerialNo, FileName, FileCap) VALUES (?, ?, ?)"),
                 {serial, a.path, textOrEmpty(a.caption)});
    for (const InlineImage &i : content.images)
        Sql::run(QStringLiteral("INSERT INTO S_EMailImage (SerialNo, ImageFileName, CID) VALUES (?, ?, ?)"),
                 {serial, i.path, i.contentId});
    // Each row's isAttach and isImage come from the content, so every recipient of one serial
    // number gets the same flags. A null customId is written as a typed integer NULL. An empty
    // recipient list still stores the content and returns its serial number.
    for (const Recipient &r : recipients)
        Sql::run(QStringLiteral("INSERT INTO S_EmailWait (SerialNo, isAttach, isImage, SendToList, CCList, "
                                "EmailSubject, CustomId, prefixWord, userDefField1, userDefField2, userDefField3) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {serial, !content.attachments.isEmpty(), !content.images.isEmpty(), textOrEmpty(r.sendToList),
                  textOrEmpty(r.ccList), textOrEmpty(r.subject),
                  r.customId.isNull() ? QVariant(QMetaType(QMetaType::Int)) : r.customId, textOrEmpty(r.prefixWord),
                  textOrEmpty(r.subjectSalutation), textOrEmpty(r.subjectCompany), textOrEmpty(r.bodyCompany)});
    tx.commit();
    return serial;
}

qint64 waitingCount()
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailWait"));
}

QList<qint64> sendableIds()
{
    // Only rows that have at least one body row and no claim are listed, oldest id first.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT w.EmailWaitID FROM S_EmailWait w "
                                           "WHERE EXISTS (SELECT 1 FROM S_EmailBody b WHERE b.serialNo = w.SerialNo) "
                                           "AND NOT EXISTS (SELECT 1 FROM S_EmailSending c "
                                           "WHERE c.EmailWaitID = w.EmailWaitID) ORDER BY w.EmailWaitID"));
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

std::optional<WaitingMail> load(qint64 id)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_EmailWait WHERE EmailWaitID = ?"), {id});
    // nullopt when the row is gone, for example already delivered or deleted.
    if (!q.next())
        return std::nullopt;
    WaitingMail m = readRow(q);
    // The first body row of the number, as the join of the queue query would pair it.
    QSqlQuery b =
        Sql::exec(QStringLiteral("SELECT plainMsg, sendMsg FROM S_EmailBody WHERE serialNo = ?"), {m.serialNo});
    // A row whose content has no body row also yields nullopt.
    if (!b.next())
        return std::nullopt;
    m.plainMsg = b.value(0).toString();
    m.sendMsg = b.value(1).toString();
    return m;
}

QStringList attachments(int serialNo)
{
    // Attachments come back in insertion order (EmailAttachId); images below have no ORDER BY and
    // come in the order the database returns them.
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT FileName FROM S_EMailAttach WHERE SerialNo = ? ORDER BY EmailAttachId"), {serialNo});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QList<InlineImage> images(int serialNo)
{
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT ImageFileName, CID FROM S_EMailImage WHERE SerialNo = ?"), {serialNo});
    QList<InlineImage> out;
    while (q.next())
        out << InlineImage{q.value(0).toString(), q.value(1).toString()};
    return out;
}

std::optional<MissingFile> firstMissingFile()
{
    const struct {
        bool image;
        const char *sql;
    } checks[] = {
        {true, "SELECT DISTINCT i.ImageFileName FROM S_EmailWait w, S_EMailImage i WHERE w.SerialNo = i.SerialNo"},
        {false, "SELECT DISTINCT a.FileName FROM S_EmailWait w, S_EMailAttach a WHERE w.SerialNo = a.SerialNo"},
    };
    for (const auto &c : checks) {
        QSqlQuery q = Sql::exec(QString::fromLatin1(c.sql));
        while (q.next()) {
            const QString path = q.value(0).toString();
            // isFile is false both for a missing path and for a directory. Because the images
            // query runs first, a missing image is reported before any missing attachment.
            if (!QFileInfo(path).isFile())
                return MissingFile{c.image, path};
        }
    }
    return std::nullopt;
}

bool isSendable(qint64 id)
{
    // Unlike sendableIds, this does not require a body row; it only checks that the row exists and
    // is unclaimed.
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailWait w WHERE w.EmailWaitID = ? AND NOT EXISTS "
                                     "(SELECT 1 FROM S_EmailSending c WHERE c.EmailWaitID = w.EmailWaitID)"),
                      {id}) > 0;
}

bool claim(qint64 id)
{
    // The row must still be waiting (not delivered or deleted meanwhile); a claim another sender made first,
    // even one not yet committed on a server engine, makes the insert do nothing instead of failing.
    Transaction tx;
    // The insert copies the id from S_EmailWait, so a deleted row inserts nothing and n is 0, just
    // as for a claim that is already taken.
    const int n = Sql::run(QStringLiteral("INSERT INTO S_EmailSending (EmailWaitID) SELECT w.EmailWaitID "
                                          "FROM S_EmailWait w WHERE w.EmailWaitID = ? AND NOT EXISTS "
                                          "(SELECT 1 FROM S_EmailSending c WHERE c.EmailWaitID = w.EmailWaitID) "
                                          "ON CONFLICT (EmailWaitID) DO NOTHING"),
                           {id});
    // Committed in both cases; an insert that did nothing leaves nothing to roll back.
    tx.commit();
    return n == 1;
}

void release(qint64 id)
{
    // Removes the claim unconditionally, so the row becomes listed by sendableIds again on the
    // next pass.
    Sql::run(QStringLiteral("DELETE FROM S_EmailSending WHERE EmailWaitID = ?"), {id});
}

QList<WaitingMail> unknownState()
{
    // Claims whose row is gone were settled by hand; they are dropped here.
    Sql::run(QStringLiteral("DELETE FROM S_EmailSending WHERE NOT EXISTS "
                            "(SELECT 1 FROM S_EmailWait w WHERE w.EmailWaitID = S_EmailSending.EmailWaitID)"));
    // Rows come from readRow only, so plainMsg and sendMsg stay empty in the returned mails.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT w.* FROM S_EmailWait w, S_EmailSending c "
                                           "WHERE w.EmailWaitID = c.EmailWaitID ORDER BY w.EmailWaitID"));
    QList<WaitingMail> out;
    while (q.next())
        out << readRow(q);
    return out;
}

bool markDelivered(qint64 id, const QDate &today)
{
    Transaction tx;
    // The claim goes first: when it is already gone the operator settled the mail meanwhile, and recording it
    // here would give the one mail a second result row. A second settler waits on the delete and finds nothing.
    if (Sql::run(QStringLiteral("DELETE FROM S_EmailSending WHERE EmailWaitID = ?"), {id}) != 1) {
        tx.commit();
        return false;
    }
    const QVariant customId =
        Sql::scalar(QStringLiteral("SELECT CustomId FROM S_EmailWait WHERE EmailWaitID = ?"), {id});
    // A null or zero customer id (a single mail) leaves S_CustomInfo alone; otherwise both dates
    // get the same storage-form day.
    if (!customId.isNull() && customId.toLongLong() != 0) {
        const QString day = Dates::toStorage(today);
        Sql::run(QStringLiteral("UPDATE S_CustomInfo SET LastEmailDate = ?, alarmDate = ? WHERE CustomId = ?"),
                 {day, day, customId});
    }
    // The result row is copied from the waiting row before that row is deleted, and the insert
    // depends on the row still existing.
    Sql::run(QStringLiteral("INSERT INTO S_EmailResult (isOk, serialNo, SendToList, CCList, customId, EmailSubject, "
                            "prefixWord, isAttach, isImage) SELECT ?, SerialNo, SendToList, CCList, CustomId, "
                            "EmailSubject, prefixWord, isAttach, isImage FROM S_EmailWait WHERE EmailWaitID = ?"),
             {QStringLiteral("成功"), id});
    Sql::run(QStringLiteral("DELETE FROM S_EmailWait WHERE EmailWaitID = ?"), {id});
    tx.commit();
    return true;
}

bool settleUnknown(qint64 id, bool delivered, const QDate &today)
{
    Transaction tx;
    // Both the claim and its waiting row must exist; a claim whose row is gone, or a row nobody
    // claimed, returns false here.
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailSending c, S_EmailWait w "
                                  "WHERE c.EmailWaitID = ? AND w.EmailWaitID = c.EmailWaitID"),
                   {id}) == 0)
        return false;
    // On a server the sender may still settle the mail between the count and here; whoever drops the claim wins.
    if (delivered ? !markDelivered(id, today)
                  : Sql::run(QStringLiteral("DELETE FROM S_EmailSending WHERE EmailWaitID = ?"), {id}) != 1)
        return false;
    tx.commit();
    return true;
}

} // namespace MailQueue
