#pragma once

#include <QDialog>

class DataGrid;
class QListWidget;

// The column chooser of a customer grid: a check list of the grid's column titles in the order shown;
// OK shows the ticked columns and hides the others. Refused for a user who may not see phone numbers
// (right L14), whose grids keep those columns hidden.
class TFShowHideCol : public QDialog
{
    Q_OBJECT
public:
    explicit TFShowHideCol(DataGrid *grid, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    // Opens the chooser on the grid unless the rights forbid it; true when the columns changed.
    static bool chooseFor(DataGrid *grid, QWidget *parent);

public slots:
    void BB_okClick();

private:
    DataGrid *m_grid;
    QListWidget *m_list;
};
