#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// The customer's card balance and its log S_MoneyLog, always changed together in one transaction.
class CardLedger
{
public:
    enum Flag {
        Cancelled = -1,
        Edited = 1,
        TopUp = 2,
        AutoDeduct = 3,
        CardDeduct = 4,
        NoCardDeduct = 5,
        TopUpDebit = 6
    };

    struct Change {
        qint64 customId = 0;
        int flag = TopUp;
        qint64 oldFen = 0, newFen = 0; // the card's money before and after
        qint64 oldUses = 0, newUses = 0;
        QString cardNo;              // top-ups (2, 6) also issue the card and set the expiry
        std::optional<QDate> expiry; // none: never expires
        QDateTime when;              // invalid: now
    };

    static QString flagText(int flag);
    // Flags 1 and 2 put money in; all others take it out. A cancellation (-1) also frees the card number.
    static bool isPutIn(int flag) { return flag == Edited || flag == TopUp; }

    // Stores the new money and uses on the customer and logs the change. When the record held other values
    // than the card's "before" (the operator accepted the difference), a row with flag 1 first brings the log
    // to the card's values, so that the log always adds up to the record. False with *error (the engine's
    // message) when nothing was saved.
    static bool save(const Change &change, QString *error = nullptr);

    struct Balance {
        qint64 fen = 0;
        qint64 uses = 0;
        bool found = false;
    };
    static Balance balance(qint64 customId);
};
