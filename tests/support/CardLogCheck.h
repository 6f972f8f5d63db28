#pragma once

#include "cards/CardLedger.h"
#include "data/Sql.h"

#include <QtTest>

// The card's money log adds up: every change logged for the customer, summed, is the balance minus where it
// started. Header-only: the card tests link the cards module, the support library does not.
inline void verifyLogAddsUp(qint64 customId, qint64 startFen, qint64 startUses)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT OldMoney, NewMoney, OldCounter, NewCounter FROM S_MoneyLog "
                                           "WHERE CustomID = ?"),
                            {customId});
    qint64 fen = 0, uses = 0;
    while (q.next()) {
        fen += qRound64(q.value(1).toDouble() * 100) - qRound64(q.value(0).toDouble() * 100);
        uses += q.value(3).toLongLong() - q.value(2).toLongLong();
    }
    const CardLedger::Balance b = CardLedger::balance(customId);
    QCOMPARE(b.fen - startFen, fen);
    QCOMPARE(b.uses - startUses, uses);
}
