#pragma once

#include "app/ui/DataGrid.h"

#include <QList>

class PagedQueryModel;

// The follow-up grid of the follow-up window and the follow-up search: rows from FollowUps, unhandled ones
// in red, the layout in GLCustomHis.ini, and the edit and delete commands on the chosen rows.
class FollowUpGrid : public DataGrid
{
    Q_OBJECT
public:
    explicit FollowUpGrid(QWidget *parent = nullptr);

    PagedQueryModel *followUps() const { return m_model; }
    // Reads the rows of the current filter again; a failure is shown.
    void reread();
    QList<qint64> selectedIds() const;
    qint64 currentId() const;
    qint64 currentCustomer() const;
    // Opens the editor on the current row; true when it saved.
    bool editCurrent(const QString &title);
    // Deletes the chosen rows after the question; true when something went.
    bool deleteChosen();
    // Offers to keep a changed layout (the windows call it as they close).
    void offerLayoutSave();

signals:
    void changed();

private:
    PagedQueryModel *m_model;
};
