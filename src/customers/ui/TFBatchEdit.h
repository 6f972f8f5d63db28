#pragma once

#include <QDialog>
#include <QList>
#include <memory>

class BatchEdit;
class BatchEditModel;
class QLabel;
class QPushButton;
class QTableView;

// Many customers (customIds) edited in one grid; "保存(&S)" writes every change in one transaction.
// Accepted when something was saved.
class TFBatchEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TFBatchEdit(const QList<qint64> &customIds, QWidget *parent = nullptr);
    ~TFBatchEdit() override;

    BatchEdit &edit() const { return *m_edit; }
    BatchEditModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *countLabel() const { return m_count; }

public slots:
    bool BB_saveClick();

private:
    std::unique_ptr<BatchEdit> m_edit;
    BatchEditModel *m_model;
    QTableView *m_view;
    QPushButton *m_save;
    QLabel *m_count;
    bool m_saved = false;
};
