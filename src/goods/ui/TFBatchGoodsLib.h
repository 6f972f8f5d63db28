#pragma once

#include <QDialog>

class DataGrid;
class GoodsBatchModel;
class PagedQueryModel;
class QLabel;
class QPushButton;

// "批量修改商品信息": every goods in one editable grid; "保存" writes the changed cells of every changed row in one
// transaction. Accepted after a save.
class TFBatchGoodsLib : public QDialog
{
    Q_OBJECT
public:
    explicit TFBatchGoodsLib(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    GoodsBatchModel *model() const { return m_model; }
    PagedQueryModel *source() const { return m_source; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *saveButton() const { return m_save; }

public slots:
    bool BB_saveClick();

protected:
    void done(int result) override;

private:
    PagedQueryModel *m_source;
    GoodsBatchModel *m_model;
    DataGrid *m_grid;
    QLabel *m_count;
    QPushButton *m_save;
};
