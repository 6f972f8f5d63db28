#pragma once

#include <QDate>
#include <QList>
#include <QString>

// What the customer editor shows of a customer's sales (S_SaleMaster). The sales subsystem will own the
// table; until it exists, these reads live with the customers that the bills point to.
namespace CustomerSales {

struct Bill {
    QString saleNo;
    QString saleDate; // as stored
    QString amount;   // as stored
};
struct Totals {
    qint64 count = 0;
    qint64 roundedYuan = 0; // the sum, rounded to whole yuan as the button shows it
};

// Newest first. Throws DbError.
QList<Bill> bills(qint64 customId);
Totals totals(qint64 customId);

} // namespace CustomerSales
