#pragma once

#include "sales/SaleBills.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>

class DataGrid;
class QLabel;
class QPushButton;
class QStandardItemModel;

// "收款明细": the receipts of one sales bill ({"saleNo"}), newest first, with what the bill asks for and what
// is still outstanding. Accepted when any receipt was added, changed or deleted.
class TFRecieveList : public QDialog
{
    Q_OBJECT
public:
    explicit TFRecieveList(const QVariantMap &args, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QString totalText() const;
    QString outstandingText() const;
    bool changed() const { return m_changed; }
    // In the order the grid shows them.
    QList<SaleBills::Receipt> shownReceipts() const;

public slots:
    void BB_addClick();
    void BB_editClick();
    void BB_deleteClick();
    void reject() override;

private:
    void reload(qint64 currentId = 0);
    // Opens the editor; afterwards tells the user when the receipt settled the bill.
    void edit(const QVariantMap &args);
    qint64 currentId() const;

    QString m_saleNo;
    bool m_changed = false;
    QList<SaleBills::Receipt> m_receipts;
    QStandardItemModel *m_model;
    DataGrid *m_grid;
    QLabel *m_total;
    QLabel *m_outstanding;
    QPushButton *m_add, *m_edit, *m_delete;
};
