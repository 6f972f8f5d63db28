#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class PagedQueryModel;

// The received messages, Receive_sms: written by the download from the phone (SmsInbox) and read, marked
// and deleted from here only. A message is identified by its number, time, text and concatenation
// reference, so the parts of one long message sent in the same second stay apart.
// Every function throws DbError on a database failure.
namespace ReceivedSms {

struct Row {
    qint64 id = 0; // sms_id
    QString mobileNo;
    QDateTime time;
    QString content;
    QString mobileType;
    QString nodeName;
    QString customName;
    QString customCompany;
    bool read = false;
};

// The received-message window's conditions; empty texts and invalid dates do not filter.
struct Filter {
    QString content;       // contains
    QDate from, to;        // whole days, both included
    QString customName;    // contains
    QString nodeName;      // exact
    QString customCompany; // contains
    QString mobileNo;      // exact
};

// Points a list model at the table: the window's columns, newest first, unread rows bold. The key is sms_id.
void setupModel(PagedQueryModel &model);
// Narrows the model to the filter (the caller reloads it).
void show(PagedQueryModel &model, const Filter &filter);

std::optional<Row> row(qint64 id);
qint64 count();
qint64 unreadCount();
void markRead(qint64 id);
// Deletes the given rows in one transaction; returns how many went.
int remove(const QList<qint64> &ids);

// Storing (the download)

// One received message as the phone listed it; a part of a long message carries its concatenation header.
struct Incoming {
    QString number; // as listed: a leading "+86" or "86" is dropped when stored
    QString time;   // the service-centre time stamp "YY-MM-DD HH:MM:SS"
    QString text;
    int reference = 0; // concatenation: part `part` of `count`; count 0 (or 1) is a whole message
    int part = 0;
    int count = 0;
};

// What storing one message did.
struct Stored {
    enum class Outcome {
        New,       // a new row
        Duplicate, // already stored (the message, or this part of a long one)
        PartKept,  // a part kept while the others are missing: its row shows what came, marked incomplete
        Completed, // the last missing part: the row now holds the whole text
        BadTime    // the time stamp is no date: nothing stored
    };
    Outcome outcome = Outcome::New;
    Row row; // the row that shows the message, as it is now (id 0 for BadTime)
};

// Stores one message, or one part of a long one, in the caller's transaction, matched to a customer by mobile
// number. The parts of a long message are kept in S_SmsPart and shown in one row: while some are missing its
// text starts with incompleteMark() and "……" stands for each run of missing parts; once all are there it is the whole
// text. Parts join when sender, reference and count agree and they came within a day of each other.
Stored store(const Incoming &message);

// The number as stored: a leading "+86", or "86" before 11 digits, is dropped.
QString storedNumber(const QString &listed);
// The carrier of a sender who is not a customer, from the first three digits: 联通, 移动, 电信, 小灵通 or 未知.
QString carrierOf(const QString &number);
// "YY-MM-DD HH:MM:SS" (the years 80 to 99 are 19YY); invalid when it is no date and time.
QDateTime smsTime(const QString &text);
// "（不完整 2/3）": the start of the text of a message that still misses parts.
QString incompleteMark(int received, int count);

} // namespace ReceivedSms
