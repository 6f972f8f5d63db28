#pragma once

#include "sales/SaleBills.h"

#include <QDialog>
#include <QVariantMap>

class QLineEdit;
class QPushButton;

// "追加销售商品" / "修改已销售商品": one line of a saved sales bill. Appending chooses the goods as the bill does
// (the bill's mode gives the default price); correcting keeps the goods and changes quantity, price, discount
// and remark. Saving moves stock and points at once; the fields then lock and the window is accepted on
// closing, its property "lineId" naming the line.
class TFModiSaleDetail : public QDialog
{
    Q_OBJECT
public:
    explicit TFModiSaleDetail(const QVariantMap &args = {}, QWidget *parent = nullptr);

    QPushButton *button(const QString &objectName) const;
    QLineEdit *field(const QString &objectName) const;
    const SaleBills::Line &line() const { return m_line; }
    bool isRefused() const { return m_refused; }

public slots:
    void BB_saveClick();
    void BB_chooseGoodsClick();

protected:
    void done(int result) override;

private:
    void goodsTyped(bool nameCell);
    void putGoods(qint64 goodsId);
    void showLine();
    // Money and points from what the boxes hold.
    void showMoney();
    void discountEdited();
    SaleBills::Line typedLine() const;
    void lock();

    QString m_saleNo; // appending to this bill; empty when correcting
    SaleBills::Mode m_mode = SaleBills::Mode::Retail;
    SaleBills::Line m_line;
    bool m_wrote = false;
    bool m_refused = false;
    QLineEdit *m_goodsNo;
    QLineEdit *m_goodsName;
    QLineEdit *m_size;
    QLineEdit *m_unit;
    QLineEdit *m_quantity;
    QLineEdit *m_price;
    QLineEdit *m_discount;
    QLineEdit *m_money;
    QLineEdit *m_points;
    QLineEdit *m_remark;
    QPushButton *m_choose;
    QPushButton *m_save;
};
