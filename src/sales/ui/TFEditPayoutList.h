#pragma once

#include "sales/SaleBills.h"

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// "支出登记" / "查看支出登记": one fee of a sales bill. {"saleNo"}: a new fee of that bill dated today;
// {"payoutId"}: an existing one. The item is free text with the known item names to pick from; a new name
// joins the list when the fee is saved. Accepted when it saved.
class TFEditPayoutList : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditPayoutList(const QVariantMap &args, QWidget *parent = nullptr);

    QDateEdit *dateEdit() const { return m_date; }
    QComboBox *itemBox() const { return m_item; }
    QLineEdit *moneyEdit() const { return m_money; }
    QLineEdit *memoEdit() const { return m_memo; }

public slots:
    void BB_saveClick();

private:
    SaleBills::Fee m_fee;
    QDateEdit *m_date;
    QComboBox *m_item;
    QLineEdit *m_money;
    QLineEdit *m_memo;
    QPushButton *m_save;
};
