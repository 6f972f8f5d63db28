#pragma once

#include "telephony/SmsQueue.h"

#include <QList>
#include <QString>
#include <QStringList>

// The single-send window's rules: the number field holds several numbers separated by ";", each is looked
// up among the customers, and one queue row per number is written with the same text.
namespace SingleSend {

struct Recipient {
    QString mobileNo;
    QString nodeName;   // the customer's category, empty for a number no customer has
    QString customName; // empty likewise
    QString mobileType; // the customer's carrier, else the carrier table's, else 未知
};

// The numbers of the field: split on ";", trimmed, empty pieces dropped (";;" or a trailing ";").
QStringList numbers(const QString &field);
// Appends a number to the field with ";" (the phonebook's choice).
QString withNumber(const QString &field, const QString &number);

// Throws DbError.
Recipient lookUp(const QString &number);
QList<Recipient> lookUpAll(const QString &field);

// What the window shows beside the numbers: the categories, names and carriers joined with ";" in the
// numbers' order (a ";" inside a value is left out, so the pieces stay in step with the numbers).
struct Shown {
    QString categories;
    QString names;
    QString carriers;
};
Shown shown(const QList<Recipient> &recipients);

// The checks before queuing, in the window's order: no number, no text, a number the queue cannot take.
// Empty when the message may be queued (the window still asks about a text that goes in several parts).
QString problem(const QString &field, const QString &text);

// Queues one row per number (single, so it goes before group messages) in one transaction: all or none, so
// when any number or the text is refused nothing is written and every refused number is reported.
// Throws DbError.
SmsQueue::EnqueueResult queue(const QString &field, const QString &text);

} // namespace SingleSend
