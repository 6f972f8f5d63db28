#pragma once

#include <QDialog>
#include <QVariantMap>

class QLabel;
class QLineEdit;

// "折扣换算": the discount of a whole unsaved bill. The new total and the discount are linked both ways (four
// decimals); OK with a new total other than 0 accepts, and the property "newTotalFen" holds it.
class TFCalDiscount : public QDialog
{
    Q_OBJECT
public:
    explicit TFCalDiscount(const QVariantMap &args = {}, QWidget *parent = nullptr);

    qint64 oldTotalFen() const { return m_oldFen; }
    qint64 newTotalFen() const;
    QLineEdit *newTotalBox() const { return m_newTotal; }
    QLineEdit *discountBox() const { return m_discount; }

public slots:
    void BB_okClick();

private:
    void newTotalEdited();
    void discountEdited();

    qint64 m_oldFen = 0;
    QLineEdit *m_newTotal;
    QLineEdit *m_discount;
};
