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
// A sender claims a mail in S_EmailSending before it says anything about it to a server; only the one claim
// that takes the row wins, so two senders on one database never both send it. The claim is released when the
// server refused the mail or the data was never ended, and goes away in the same transaction that moves the
// row to the results. A claim left behind means the program stopped while the mail was on its way: such a
// mail is not sent again by itself but shown to the operator, who releases it (send again) or records it as
// delivered.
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
// Returns 0 and writes nothing when an address of a recipient is not safe (MailAddress::isSafe); *error
// then says which.
int enqueue(const Content &content, const QList<Recipient> &recipients, QString *error = nullptr);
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

// Still waiting and claimed by no one.
bool isSendable(qint64 id);
// Takes the mail for this sender: true when the row is still waiting and no sender had claimed it. One
// statement in one transaction, so of two senders claiming the same mail exactly one succeeds.
bool claim(qint64 id);
void release(qint64 id);
// The mails whose delivery is unknown (claimed and never settled).
QList<WaitingMail> unknownState();
// Delivered: stamps the customer's LastEmailDate and alarmDate, copies the row to S_EmailResult as "成功",
// deletes it from the queue and drops its claim, all in one transaction. False, and nothing changed, when the
// mail no longer holds its claim: the operator settled it meanwhile (settleUnknown), so the sender must neither
// record nor count it.
[[nodiscard]] bool markDelivered(qint64 id, const QDate &today = Clock::current().today());
// The operator's word on a mail whose delivery is unknown: it arrived (markDelivered) or it goes out again
// (release). False, and nothing changed, when the mail is not in that state: an unclaimed mail was never
// handed to a server and must not be recorded as sent.
bool settleUnknown(qint64 id, bool delivered, const QDate &today = Clock::current().today());

} // namespace MailQueue
