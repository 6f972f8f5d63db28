#pragma once

#include "goods/PurchaseBills.h"

#include <QDialog>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPushButton;

// "追加入库商品" / "修改已入库商品": one line of a saved purchase bill. Appending chooses the goods as the bill
// does; correcting keeps the goods and changes quantity, price and remark. Saving moves the stock at once;
// the fields then lock and the window is accepted on closing, its property "lineId" naming the line.
class TFModiBuyDetail : public QDialog
{
    Q_OBJECT
public:
    explicit TFModiBuyDetail(const QVariantMap &args = {}, QWidget *parent = nullptr);

    QPushButton *button(const QString &objectName) const;
    QLineEdit *field(const QString &objectName) const;
    const PurchaseBills::Line &line() const { return m_line; }

public slots:
    void BB_saveClick();
    void BB_chooseGoodsClick();

protected:
    void done(int result) override;

private:
    void goodsTyped(bool nameCell);
    void putGoods(qint64 goodsId);
    void showLine();
    void showMoney();
    void lock();

    QString m_buyNo; // appending to this bill; empty when correcting
    PurchaseBills::Line m_line;
    bool m_wrote = false;
    QLineEdit *m_goodsNo;
    QLineEdit *m_goodsName;
    QLineEdit *m_size;
    QLineEdit *m_unit;
    QLineEdit *m_quantity;
    QLineEdit *m_price;
    QLineEdit *m_money;
    QLineEdit *m_remark;
    QPushButton *m_choose;
    QPushButton *m_save;
};
