#pragma once

#include "cards/CardTopUp.h"

#include <QDialog>
#include <QVariantMap>
#include <memory>
#include <optional>

class CardReader;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "会员卡充值": checks the card against the customer, then puts money and uses on it (negative amounts take
// them off), records the change and prints the receipt. Opened with {"customId"}; accepted when a top-up
// was done. With {"cancelCard": true} it cancels the card instead ("会员卡注销"): the card is emptied, its
// money and uses leave the record with it and the card number is freed. Swipes are ignored while it is open.
class TFSaveMoney : public QDialog
{
    Q_OBJECT
public:
    explicit TFSaveMoney(const QVariantMap &args, QWidget *parent = nullptr);
    ~TFSaveMoney() override;

    QLineEdit *moneyEdit() const { return m_addMoney; }
    QLineEdit *usesEdit() const { return m_addUses; }
    QDateEdit *expiryEdit() const { return m_expiry; }
    QCheckBox *neverBox() const { return m_never; }
    QPushButton *button(const QString &name) const;
    QString totalsText() const;
    // The receipt filled from the template; empty with *error when the template is missing.
    QString receiptHtml(QString *error = nullptr) const;

public slots:
    void BB_checkClick();
    void BB_saveClick();
    void BB_printClick();

private:
    void updateTotals();
    void cancelCard();
    std::optional<qint64> addFen() const;
    std::optional<qint64> addUses() const;

    std::unique_ptr<CardReader> m_reader;
    CardTopUp::Customer m_customer;
    bool m_cancel = false;
    QString m_customNo, m_customName, m_mobile;
    std::optional<CardTopUp::Check> m_check;
    std::optional<CardTopUp::Plan> m_done;
    QLabel *m_cardNo, *m_cardDates, *m_cardMoney, *m_cardUses, *m_moneyState, *m_usesState, *m_totalMoney, *m_totalUses;
    QLineEdit *m_addMoney, *m_addUses;
    QDateEdit *m_topUpDate, *m_expiry;
    QCheckBox *m_never;
    QPushButton *m_checkButton, *m_saveButton, *m_printButton;
};
