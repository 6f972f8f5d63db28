#pragma once

#include "goods/PurchaseBills.h"

#include <QDialog>
#include <QVariantMap>

class DataGrid;
class PagedQueryModel;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "商品入库管理(所有供应商)": the purchase bills with their search, opening, adding and deleting. Opened with
// {"providerId", "title"} it lists one supplier's bills, and every search keeps to that supplier.
class TFManGoodsBuy : public QDialog
{
    Q_OBJECT
public:
    explicit TFManGoodsBuy(const QVariantMap &args = {}, QWidget *parent = nullptr);

    PagedQueryModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &objectName) const;
    QLabel *countLabel() const { return m_count; }
    // What the boxes ask for now.
    PurchaseBills::Criteria criteria() const;
    // The date shortcut ("本周" ... "前月") around the given day, then the search.
    void applyRange(const QString &name, const QDate &today);

public slots:
    void BB_queryClick();
    void BB_viewClick();
    void BB_addClick();
    void BB_deleteClick();
    void DBG_billDblClick(int row);

protected:
    void done(int result) override;

private:
    void openBill(const QVariantMap &args, const QString &relocate);
    void showCount();
    QString numberAt(int row) const;

    qint64 m_providerId = 0;
    QCheckBox *m_fromTick;
    QDateEdit *m_from;
    QCheckBox *m_toTick;
    QDateEdit *m_to;
    QLineEdit *m_provider;
    QLineEdit *m_remark;
    QCheckBox *m_unpaid;
    PagedQueryModel *m_model;
    DataGrid *m_grid;
    QLabel *m_count;
};
