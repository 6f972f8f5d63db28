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

} // namespace ReceivedSms
