#pragma once

#include "common/Clock.h"
#include "mail/MailParts.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The mail queue: S_EmailWait (one row per mail to deliver), S_EmailBody, S_EMailAttach and S_EMailImage
// (one content shared by the rows of a serial number) and S_EmailResult (delivered mails).
//
// A mail is claimed in S_EmailSending just before its data is ended; the claim goes away in the same
// transaction that moves the row to the results. A claim left behind means the program stopped while the
// server was deciding: such a mail is not sent again by itself but shown to the operator, who releases it
// (send again) or records it as delivered.
// Every function throws DbError on a database failure.
namespace MailQueue {

struct Attachment {
    QString path;
    QString caption; // FileCap
};

// One content, written once for all its recipients.
struct Content {
    QString docSource;
    QString sendMsg;
    QString plainMsg;
    QString innerHtml;
    QList<Attachment> attachments;
    QList<InlineImage> images;
};

// One waiting row: a mail to one recipient list.
struct Recipient {
    QString sendToList;
    QString ccList;
    QString subject;
    QVariant customId;         // null for a single mail
    QString prefixWord;        // "?%?" in the bodies
    QString subjectSalutation; // userDefField1: "?%?" in the subject
    QString subjectCompany;    // userDefField2: "###" in the subject
    QString bodyCompany;       // userDefField3: "###" in the bodies
};

struct WaitingMail {
    qint64 id = 0; // EmailWaitID
    int serialNo = 0;
    Recipient recipient;
    QString plainMsg;
    QString sendMsg;
    bool isAttach = false;
    bool isImage = false;
};

// A content number no table has used: new mail never inherits another mail's files.
int nextSerialNo();
// Writes the content and one waiting row per recipient in one transaction; returns the serial number.
int enqueue(const Content &content, const QList<Recipient> &recipients);
qint64 waitingCount();

// Waiting rows with a body that are not claimed, in the order they were queued.
QList<qint64> sendableIds();
std::optional<WaitingMail> load(qint64 id);
QStringList attachments(int serialNo);
QList<InlineImage> images(int serialNo);

struct MissingFile {
    bool image = false;
    QString path;
};
// The first image or attachment file of a waiting mail that does not exist (images first).
std::optional<MissingFile> firstMissingFile();

void claim(qint64 id);
void release(qint64 id);
// The mails whose delivery is unknown (claimed and never settled).
QList<WaitingMail> unknownState();
// Delivered: stamps the customer's LastEmailDate and alarmDate, copies the row to S_EmailResult as "成功",
// deletes it from the queue and drops its claim, all in one transaction.
void markDelivered(qint64 id, const QDate &today = Clock::current().today());
// The operator's word on a mail whose delivery is unknown: it arrived (markDelivered) or it goes out again
// (release). False, and nothing changed, when the mail is not in that state: an unclaimed mail was never
// handed to a server and must not be recorded as sent.
bool settleUnknown(qint64 id, bool delivered, const QDate &today = Clock::current().today());

} // namespace MailQueue
