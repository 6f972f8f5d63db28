#pragma once

#include "cards/CardBlocks.h"
#include "cards/CardCommit.h"

#include <QDate>
#include <QString>
#include <optional>

class CardReader;

// Top-up of a member card: the card is checked against the customer first, then written with the new
// totals and recorded. Negative amounts are allowed (flag 6) but never below an empty card.
class CardTopUp
{
public:
    struct Customer {
        qint64 id = 0;
        QString cardNo; // empty: no card issued yet
        qint64 fen = 0;
        qint64 uses = 0;
    };
    struct Check {
        QString serial;
        QString value; // the value block as read
        QString info;  // the info block as read (all zeros on a blank card)
        qint64 cardFen = 0, cardUses = 0;
        QDate topUpDate;
        CardBlocks::Expiry expiry;
        bool moneyMatches = true, usesMatches = true;
    };
    struct Plan {
        QDate topUpDate;
        std::optional<QDate> expiry; // none: never
        qint64 addFen = 0;
        qint64 addUses = 0;
    };

    explicit CardTopUp(CardReader *reader)
        : m_reader(reader)
    {
    }

    // Reads the card on the reader for this customer; nothing with the text to show.
    std::optional<Check> check(const Customer &customer, QString *error);
    static int flagFor(const Plan &plan);
    // The card's top-up and expiry dates as the window shows them: a date never written (a blank card) shows
    // empty, digits that make no date show "无效的日期".
    static QString datesText(const Check &check);
    static QString confirmation(const Check &check, const Plan &plan);
    // Record and card disagree: the operator must accept the card's values before money is put on it (or the
    // card is cancelled); action ends the question.
    static QString mismatchQuestion(const Customer &customer, const Check &check,
                                    const QString &action = QStringLiteral("继续充值"));
    static QString cancelQuestion(const Check &check);
    // Writes the card and records it; the same card must still be on the reader.
    CardCommit::Result perform(const Customer &customer, const Check &check, const Plan &plan);
    // Cancels the customer's card: the card is emptied, the record's money and uses go with it (handed back to
    // the customer) and the card number is freed; logged with flag -1.
    CardCommit::Result cancel(const Customer &customer, const Check &check);

private:
    CardCommit::Result write(const Check &check, const CardLedger::Change &change, const QString &infoBlock);

    CardReader *m_reader;
};
