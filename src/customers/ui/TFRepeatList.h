#pragma once

#include <QDialog>
#include <QList>

class DataGrid;
class PagedQueryModel;

// The possible duplicates the customer editor found while a new customer was typed (customIds).
class TFRepeatList : public QDialog
{
    Q_OBJECT
public:
    explicit TFRepeatList(const QList<qint64> &customIds, QWidget *parent = nullptr);

    PagedQueryModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }

public slots:
    void viewCurrent();

private:
    DataGrid *m_grid;
    PagedQueryModel *m_model;
};
