#pragma once

#include <QDialog>
#include <QVariantMap>

class DataGrid;
class PagedQueryModel;
class QLabel;

// "商品入库明细查询": every purchase line of one goods, newest bill first; a double click opens the bill.
class TFSearchGoodsBuy : public QDialog
{
    Q_OBJECT
public:
    explicit TFSearchGoodsBuy(const QVariantMap &args = {}, QWidget *parent = nullptr);

    PagedQueryModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    QLabel *countLabel() const { return m_count; }

public slots:
    void DBG_linesDblClick(int row);

protected:
    void done(int result) override;

private:
    void reread();

    qint64 m_goodsId;
    PagedQueryModel *m_model;
    DataGrid *m_grid;
    QLabel *m_count;
};
