#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "customers/CardAccount.h"

// The card desk's view of the customer's card balance and its log: the writes themselves belong to the card
// account of the customer (customers/CardAccount), the one writer of S_MoneyLog and the card columns.
class CardLedger
{
public:
    enum Flag {
        Cancelled = CardAccount::Cancelled,
        Edited = CardAccount::Edited,
        TopUp = CardAccount::TopUp,
        AutoDeduct = CardAccount::AutoDeduct,
        CardDeduct = CardAccount::CardDeduct,
        NoCardDeduct = CardAccount::NoCardDeduct,
        TopUpDebit = CardAccount::TopUpDebit
    };

    using Change = CardAccount::Change;

    static QString flagText(int flag);
    // Flags 1 and 2 put money in; all others take it out. A cancellation (-1) also frees the card number.
    static bool isPutIn(int flag) { return flag == Edited || flag == TopUp; }

    // Stores the new money and uses on the customer and logs the change. When the record held other values
    // than the card's "before" (the operator accepted the difference), a row with flag 1 first brings the log
    // to the card's values, so that the log always adds up to the record. False with *error (the engine's
    // message) when nothing was saved.
    static bool save(const Change &change, QString *error = nullptr);

    using Balance = CardAccount::Balance;
    static Balance balance(qint64 customId) { return CardAccount::balance(customId); }
};
