#pragma once

#include "sales/SaleLists.h"

#include <QDialog>
#include <QVariantMap>

class DataGrid;
class PagedQueryModel;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "商品销售管理": the sales bills with their search, sums, opening, adding, marking paid and deleting. Opened with
// {"customId"} it lists one customer's bills ("商品销售记录(客户姓名：" + name + ")") and a new bill gets that
// customer. Without the right to sell (L15) it shows nothing and offers nothing.
class TFManGoodsSale : public QDialog
{
    Q_OBJECT
public:
    explicit TFManGoodsSale(const QVariantMap &args = {}, QWidget *parent = nullptr);

    PagedQueryModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &objectName) const;
    QLineEdit *edit(const QString &objectName) const;
    QLabel *receivedLabel() const { return m_received; }
    QLabel *outstandingLabel() const { return m_outstanding; }
    // What the boxes ask for now.
    SaleLists::Criteria criteria() const;
    // The date shortcut ("本周" ... "上年") around the given day, then the search.
    void applyRange(const QString &name, const QDate &today);
    // The hover panel's text for a row (empty outside the rows).
    QString hoverTextAt(int row) const;

public slots:
    void BB_queryClick();
    void BB_addClick();
    void BB_viewClick();
    void BB_paidClick();
    void BB_deleteClick();
    void BB_sortClick();
    void BB_exportClick();
    void DBG_saleDblClick(int row);

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openBill(const QVariantMap &args, const QString &relocate);
    void relocate(const QString &number);
    void showSums();
    QString numberAt(int row) const;

    qint64 m_customId = 0;
    bool m_allowed = true;
    bool m_byCustomer = false;
    QCheckBox *m_fromTick;
    QDateEdit *m_from;
    QCheckBox *m_toTick;
    QDateEdit *m_to;
    QLineEdit *m_remark;
    QLineEdit *m_send;
    QLineEdit *m_phone;
    QLineEdit *m_pay;
    QLineEdit *m_salesperson;
    QLineEdit *m_customer;
    QCheckBox *m_unpaid;
    QCheckBox *m_green;
    PagedQueryModel *m_model;
    DataGrid *m_grid;
    QLabel *m_received;
    QLabel *m_outstanding;
    QLabel *m_count;
};
