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

// "商品销售明细查询": the sales lines across bills, searched by dates and texts, with the cost rewriting of a
// line's goods ("批量修改成本单价"). Opened with {"goodsId"} it keeps to the lines of that goods.
class TFSearchGoodsSale : public QDialog
{
    Q_OBJECT
public:
    explicit TFSearchGoodsSale(const QVariantMap &args = {}, QWidget *parent = nullptr);

    PagedQueryModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &objectName) const;
    QLineEdit *edit(const QString &objectName) const;
    SaleLists::LineCriteria criteria() const;
    void applyRange(const QString &name, const QDate &today);

public slots:
    void BB_queryClick();
    void BB_modiCostClick();
    void BB_exportClick();

protected:
    void done(int result) override;

private:
    qint64 m_goodsId = 0;
    bool m_allowed = true;
    QCheckBox *m_fromTick;
    QDateEdit *m_from;
    QCheckBox *m_toTick;
    QDateEdit *m_to;
    QLineEdit *m_billRemark;
    QLineEdit *m_goodsName;
    QLineEdit *m_lineRemark;
    QLineEdit *m_goodsNo;
    QLineEdit *m_customName;
    QLineEdit *m_company;
    QCheckBox *m_green;
    PagedQueryModel *m_model;
    DataGrid *m_grid;
    QLabel *m_count;
};
