#pragma once

#include "telephony/SmsQueue.h"

#include <QDate>
#include <QList>
#include <QString>

class PagedQueryModel;

// The log of sending attempts, S_SmsLog: one row per attempt, written when the sender settles a queue row and
// read, deleted and resent from here only. The log keeps the whole text, so a resend sends what was meant.
// Every function throws DbError on a database failure.
namespace SmsLog {

enum class Success { All, Sent, Failed }; // the window's list: 所有, 是, 否

QString sentText();   // 是
QString failedText(); // 否

// The log window's conditions; empty texts and invalid dates do not filter.
struct Filter {
    QString mobileNo; // exact
    Success success = Success::All;
    QDate from, to;     // whole days, both included
    QString customName; // contains
    QString nodeName;   // exact
    QString smsInfo;    // contains
};

// Writes the row of one attempt, in the caller's transaction (SmsQueue::settle).
void record(const SmsQueue::QueuedSms &sms, bool ok, int seconds);

// Points a list model at the log: the window's columns, newest first, failed attempts in red. The key is
// SmsLogId.
void setupModel(PagedQueryModel &model);
// Narrows the model to the filter (the caller reloads it).
void show(PagedQueryModel &model, const Filter &filter);

qint64 count();
qint64 count(const QDate &from, const QDate &to); // attempts on those days, both included
qint64 countForNumber(const QString &mobileNo);

// Deletes the given rows in one transaction; returns how many went.
int remove(const QList<qint64> &ids);
// Deletes every row the filter shows (with an empty filter the whole log) in one statement.
int removeMatching(const Filter &filter);

struct ResendResult {
    int moved = 0;
    QList<SmsQueue::Rejected> refused; // failed rows the queue would not take: they stay in the log
};
// Moves the failed rows among ids back into the queue with their whole logged text and removes them from the
// log, all in one transaction; rows that went out are left alone. Calls SmsQueue::setAddFlag() when any moved.
ResendResult resend(const QList<qint64> &ids);
QString resendMessage(int moved); // 操作完成。…

} // namespace SmsLog
