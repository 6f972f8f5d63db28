#pragma once

#include "sales/SaleBills.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>

class DataGrid;
class QPushButton;
class QStandardItemModel;

// "费用": the fees of one sales bill ({"saleNo"}), the payouts booked against it. Accepted when any fee was
// added, changed or deleted; the bill's fee total (mrefDef2) is kept by the core with every change.
class TFSalePay : public QDialog
{
    Q_OBJECT
public:
    explicit TFSalePay(const QVariantMap &args, QWidget *parent = nullptr);

    // The caption of the bill window's fees button: "费用(" + count + "笔" + total + "元)".
    static QString feesCaption(const QString &saleNo);

    DataGrid *grid() const { return m_grid; }
    bool changed() const { return m_changed; }
    // In the order the grid shows them.
    QList<SaleBills::Fee> shownFees() const;

public slots:
    void BB_addClick();
    void BB_editClick();
    void BB_deleteClick();
    void reject() override;

private:
    void reload(qint64 currentId = 0);
    qint64 currentId() const;

    QString m_saleNo;
    bool m_changed = false;
    QList<SaleBills::Fee> m_fees;
    QStandardItemModel *m_model;
    DataGrid *m_grid;
    QPushButton *m_add, *m_edit, *m_delete;
};
