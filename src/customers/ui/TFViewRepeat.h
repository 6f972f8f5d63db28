#pragma once

#include <QDialog>

#include "customers/DuplicateFinder.h"

class DataGrid;
class PagedQueryModel;
class QComboBox;
class QLabel;

// Every member of each group of duplicated customers, for clean-up. Accepted when anything was deleted or
// edited.
class TFViewRepeat : public QDialog
{
    Q_OBJECT
public:
    explicit TFViewRepeat(QWidget *parent = nullptr);

    QComboBox *kindBox() const { return m_kind; }
    DataGrid *grid() const { return m_grid; }
    PagedQueryModel *model() const { return m_model; }
    void showKind(DuplicateFinder::Kind kind);

public slots:
    void BB_deleteClick();
    void BB_editClick();

private:
    void reopen();

    QComboBox *m_kind;
    DataGrid *m_grid;
    PagedQueryModel *m_model;
    QLabel *m_count;
    bool m_changed = false;
};
