#pragma once

#include "sales/SaleBills.h"

#include <QDialog>
#include <QVariantMap>

class QDateEdit;
class QLineEdit;
class QPushButton;

// "收款": one receipt of a sales bill. {"saleNo"}: a new receipt dated today; {"receiptId"}: an existing one.
// Accepted when it saved; the property "completed" (bool) then tells whether the receipt settled the bill.
class TFEditRecieveList : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditRecieveList(const QVariantMap &args, QWidget *parent = nullptr);

    QDateEdit *dateEdit() const { return m_date; }
    QLineEdit *moneyEdit() const { return m_money; }
    QLineEdit *memoEdit() const { return m_memo; }

public slots:
    void BB_saveClick();

private:
    SaleBills::Receipt m_receipt;
    QDateEdit *m_date;
    QLineEdit *m_money;
    QLineEdit *m_memo;
    QPushButton *m_save;
};
