#pragma once

#include "sales/SaleBills.h"

#include <QDialog>
#include <QVariantMap>
#include <memory>

class CardReader;
class QLabel;
class QLineEdit;
class QPushButton;

// "销售扣款": takes money and uses for a saved sales bill ({"saleNo"}) off the customer's member card, either
// from the card itself (the with-card kind, through the reader) or from the record only; "冲回扣款" gives a
// deduction back so that the bill may be deleted. Accepted when anything was deducted or given back.
class TFSaleDec : public QDialog
{
    Q_OBJECT
public:
    explicit TFSaleDec(const QVariantMap &args, QWidget *parent = nullptr);
    ~TFSaleDec() override;

    QLineEdit *moneyEdit() const { return m_money; }
    QLineEdit *usesEdit() const { return m_uses; }
    QPushButton *button(const QString &name) const;
    // The customer's remaining money and uses, and what the bill has had deducted, as shown: "m/u".
    QString remainText() const;
    QString deductedText() const;

public slots:
    void BB_cardClick();
    void BB_noCardClick();
    void BB_reverseClick();
    void reject() override;

private:
    void reload();
    // The card password, asked once per window when the customer has one.
    bool passwordAccepted();
    std::optional<SaleBills::Deduction> typedDeduction();

    QString m_saleNo;
    SaleBills::Header m_header;
    SaleBills::Customer m_customer;
    bool m_withCard = false;
    bool m_session = false;     // the card desk is ours while the window is open
    bool m_readerReady = false; // a with-card bill needs the reader
    bool m_passwordOk = false;
    bool m_changed = false;
    std::unique_ptr<CardReader> m_reader;
    QLabel *m_cardType, *m_customName, *m_remainMoney, *m_remainUses, *m_billMoney, *m_decMoney, *m_decUses;
    QLineEdit *m_money, *m_uses;
    QPushButton *m_cardButton, *m_noCardButton, *m_reverseButton;
};
