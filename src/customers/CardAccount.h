#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// The customer's member card: the card columns of S_CustomInfo (card number MyField12, RemainMoney,
// RemainCount, the card kind AlarmContent, the expiry endDate) and the card log S_MoneyLog. This is the one
// writer of both: the card desk, the top-up and the customer editor all come here, so that the log always
// adds up to the record.
namespace CardAccount {

// S_MoneyLog.LogFlag. Flags 1 and 2 put money in; all others take it out.
enum LogFlag {
    Cancelled = -1,   // the card was cancelled and its number freed
    Edited = 1,       // the record was changed by hand (editor, or a difference the operator accepted)
    TopUp = 2,        // also issues the card and sets its expiry
    AutoDeduct = 3,   // a swipe took the per-visit amount
    CardDeduct = 4,   // taken from the card by the operator
    NoCardDeduct = 5, // taken from the record without the card
    TopUpDebit = 6    // a top-up with a negative amount
};

// Column names of the card items in S_CustomInfo.
QString cardNoColumn(); // MyField12
const QStringList &columns();
bool isCardColumn(const QString &column);

struct Change {
    qint64 customId = 0;
    int flag = TopUp;
    qint64 oldFen = 0, newFen = 0; // the card's money before and after
    qint64 oldUses = 0, newUses = 0;
    QString cardNo;              // top-ups (2, 6) also issue the card and set the expiry
    std::optional<QDate> expiry; // none: never expires
    QDateTime when;              // invalid: now
};

// Stores the new money and uses on the customer and logs the change, in one transaction. When the record
// held other values than the card's "before", a row with flag 1 first brings the log to the card's values.
// Throws DbError (nothing saved).
void apply(const Change &change);

struct Balance {
    qint64 fen = 0;
    qint64 uses = 0;
    bool found = false;
};
Balance balance(qint64 customId);

// What the card windows show of the customer; found false when there is no such customer.
struct Holder {
    bool found = false;
    QString customNo, customName, mobile;
    QString cardNo; // empty: no card issued yet
    qint64 fen = 0, uses = 0;
};
Holder holder(qint64 customId);

// The card number of the customer (empty: no card issued), and the customers holding a card number
// (compared without regard to case, as the reader's serials are hex text).
QString cardNo(qint64 customId);
QList<qint64> holdersOf(const QString &cardNo);

// The editor's hand changes of card columns (values as stored); the caller's transaction holds them.
void writeColumns(qint64 customId, const QVariantMap &storedValues);
// A flag-1 row with the old and new value of each card item that differs between two loads of the record
// (column name -> value); false when nothing differs.
bool logEdit(qint64 customId, const QVariantMap &before, const QVariantMap &after);

// Deletes log rows in one transaction; throws DbError (nothing deleted).
void removeLogRows(const QList<qint64> &logIds);

} // namespace CardAccount
