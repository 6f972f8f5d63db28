#pragma once

#include "common/Clock.h"
#include "data/PagedQueryModel.h"
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>

class Transaction;

// The SMS queue: Ready_sms (one row per message to send, in key order), the log S_SmsLog (one row per
// attempt) and the claims table S_SmsSending.
//
// The log rows themselves are written, read and deleted by SmsLog; settle() hands it the attempt.
//
// A row is claimed in its own transaction before the phone hears of it, so two copies of the program on one
// database never send the same row. The claim goes away in the same transaction that writes the log row and
// deletes the queue row. A claim left behind means the program stopped in the middle of a message: the row
// stays queued, shown as "发送状态未知", and is not sent again until the operator releases it.
// Every function throws DbError on a database failure.
namespace SmsQueue {

enum class Carrier { All, Unicom, Mobile }; // the view filter: 全部, 联通, 移动

struct NewSms {
    QString smsInfo;
    QString mobileNo;
    QString nodeName;
    QString customName;
    QString mobileType;
    bool single = false; // priorType 0
};

struct QueuedSms {
    qint64 id = 0;
    QString smsInfo;
    QString mobileNo;
    QString nodeName;
    QString customName;
    QString mobileType;
};

struct Rejected {
    QString mobileNo;
    QString customName;
    QString reason;
};

struct EnqueueResult {
    int queued = 0;
    QList<Rejected> rejected;
    // One message box text for the rejected rows (empty when none).
    QString message() const;
};

QString sendLabel(); // 默认

// Why a number cannot be queued (empty when it can): "+" then digits, at least three of them.
QString numberProblem(const QString &mobileNo);
// Why a text cannot be queued (empty when it can).
QString textProblem(const QString &smsInfo);

// The queue-insert every producer uses: checks each row, writes the good ones in one transaction, then
// setAddFlag().
EnqueueResult enqueue(const QList<NewSms> &messages);
// The same checks and inserts inside the caller's transaction, for a producer that changes its own table in the
// same step (the log's resend). No flag is set: the caller calls setAddFlag() once its transaction committed.
EnqueueResult enqueue(Transaction &tx, const QList<NewSms> &messages);
// Copies one operator's staging rows (Temp_Ready_sms whose SchemaDefs::stagingOwnerColumn() is owner) into
// the queue and removes them, in one transaction; other operators' rows are left alone. Rows with a bad
// number or an empty text are reported and dropped. The owner is the staging side's value for the operator.
EnqueueResult enqueueStaged(const QString &owner);

// The queue changed: a running sender re-reads it before its next message; idle windows refresh.
void setAddFlag();
bool takeAddFlag(); // returns and clears the flag
bool addFlag();

// Notifies windows (queued to their thread) that the queue changed.
class Notifier : public QObject
{
    Q_OBJECT
public:
    static Notifier &instance();
signals:
    void queueChanged();
    void sentCountChanged();
};

QString carrierFilterSql(Carrier carrier); // " AND MobileType = ?" or empty (the value is bound)
QVariantList carrierFilterValues(Carrier carrier);

// Rows with the same number and text as a newer row are deleted (claimed rows stay). Returns how many.
int removeExactDuplicates();
// Every row of a number except that number's newest.
QList<qint64> repeatedIds();
// Deletes those rows (claimed rows stay). Returns how many.
int removeRepeatedNumbers();
int removeAll();
int remove(const QList<qint64> &ids);
bool updateText(qint64 id, const QString &smsInfo);

qint64 count(Carrier carrier = Carrier::All);
// Rows the sender may take: in the view and not claimed.
qint64 sendableCount(Carrier carrier = Carrier::All);
std::optional<QueuedSms> load(qint64 id);
// The first unclaimed row of the view, in key order.
std::optional<QueuedSms> nextSendable(Carrier carrier = Carrier::All);

// Claims the row for sending; false when it is gone or another sender has it.
bool claim(qint64 id);
void release(qint64 id);
bool isClaimed(qint64 id);
// Rows whose sending was interrupted (claimed and never settled), in key order.
QList<QueuedSms> unknownState();

struct Outcome {
    bool ok = false;
    int seconds = 0;
};
// Settles a claimed row in one transaction: the log row with the whole text, the queue row deleted, the claim
// dropped and, when it went out, the customers with that mobile number stamped (LastSmsDate, alarmDate).
// False, and nothing changed, when the row no longer holds its claim: the operator settled it meanwhile
// (settleUnknown), so the sender must neither log nor count it.
[[nodiscard]] bool settle(const QueuedSms &sms, const Outcome &outcome, const QDate &today = Clock::current().today());
// The operator's word on a message whose delivery is unknown: it reached the phone (logged and stamped exactly
// as settle() does for a message that went out, the row and its claim removed in one transaction), or it goes
// out again (the claim dropped). False, and nothing changed, when the row is gone or not claimed: a message
// that was never handed to the phone must not be logged as sent.
bool settleUnknown(qint64 id, bool sent, const QDate &today = Clock::current().today());

// Makes the log's text column keep whole texts on a server, once per database and thread. (The claims table
// is part of the schema, made when the database is opened.)
void ensureTables();

// Points a list model at the waiting messages: number, name, mobile, carrier, text, category, and a state
// that marks a message whose sending a crash left undecided.
void showWaiting(PagedQueryModel &model);

} // namespace SmsQueue
