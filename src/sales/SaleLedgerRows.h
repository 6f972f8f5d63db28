#pragma once

#include "sales/SaleLedger.h"

#include <QVariant>

// How a bill's rows fold into its derived fields. derive() folds one bill; the ledger check folds every bill in
// one pass over each table, and both must reach the same figures to the fen.
namespace SaleLedger {

class RowSum
{
public:
    // One line: its money, quantity and cost (srefDef1) as stored.
    void addLine(const QVariant &money, const QVariant &amount, const QVariant &cost);
    void addReceipt(const QVariant &money);
    // The fees come whole from Payouts, the owner of their table.
    Derived derived(qint64 feesFen) const;

private:
    Derived m_d;
    qint64 m_profitNano = 0;
};

} // namespace SaleLedger
