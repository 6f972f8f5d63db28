#pragma once

#include "telephony/SmsQueue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

class PagedQueryModel;

// The customers the group send offers: those with a mobile number, in a category and its sub-categories (or in
// any), optionally of one carrier, whose number is neither in the operator's staged list, nor waiting in the
// queue, nor sent within the last hours. Every function throws DbError.
namespace GroupSendCandidates {

struct Filter {
    bool allCategories = false; // "所有未发客户"
    qint64 nodeId = 0;          // with its sub-categories; 0 and not allCategories: nobody
    SmsQueue::Carrier carrier = SmsQueue::Carrier::All;
    int hours = 0; // numbers logged within this many hours are left out; 0: the log is not looked at
    QString owner; // whose staged list is left out
};

// A condition over S_CustomInfo c (and S_ClassType t) with its values, as program text.
struct Condition {
    QString sql;
    QVariantList values;
};
// now: the wall time the hours count back from.
Condition condition(const Filter &filter, const QDateTime &now);

// Points a list model at the candidates (key c.CustomId) and filters it.
void show(PagedQueryModel &model);
void setFilter(PagedQueryModel &model, const Filter &filter, const QDateTime &now);
qint64 count(const Filter &filter, const QDateTime &now);

// Moves every candidate of the filter into the owner's staged list; returns how many.
int stageAll(const Filter &filter, const QDateTime &now);

// "记录数：<n>"
QString countText(qint64 n);

// One candidate whole, for queuing without the window.
struct Recipient {
    qint64 customId = 0;
    QString mobileNo;
    QString name;
    QString nodeName;
    QString mobileType;
    QString position;
    QString sex;
    QString nickname;
};
QList<Recipient> recipients(const Filter &filter, const QDateTime &now);
// The first customer (by key) whose mobile number is exactly this one.
std::optional<Recipient> customerWithNumber(const QString &mobileNo);

} // namespace GroupSendCandidates
