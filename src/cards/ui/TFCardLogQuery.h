#pragma once

#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QDateEdit;
class QLabel;
class QStandardItemModel;
class DataGrid;

// "会员日志查询": the card log of one customer (or of all members) between two dates, with delete (needs
// the card right) and export. Opened with {"customId"}.
class TFCardLogQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TFCardLogQuery(const QVariantMap &args, QWidget *parent = nullptr);
    QStandardItemModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    QCheckBox *allMembers() const { return m_all; }

public slots:
    void BB_queryClick();
    void BB_deleteClick();
    void BB_exportClick();

private:
    qint64 m_customId = 0;
    QCheckBox *m_useFrom, *m_useTo, *m_all;
    QDateEdit *m_from, *m_to;
    QLabel *m_count;
    QStandardItemModel *m_model;
    DataGrid *m_grid;
};
