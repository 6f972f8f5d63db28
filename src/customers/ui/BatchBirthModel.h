#pragma once

#include "customers/BatchBirthdays.h"

#include <QAbstractTableModel>

// The batch birthday grid over BatchBirthdays: the birthday columns edited in place by its rules, the rest
// read-only. What an edit has to say is handed on through notice(), so that the window shows it after the
// editor has closed (a box over an open editor would make it commit twice).
class BatchBirthModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    BatchBirthModel(BatchBirthdays &rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The rows changed as a whole (a setting given to every row): every cell is read again.
    void refresh();

signals:
    // warning: the edit was refused; otherwise a notice about what it did.
    void notice(const QString &text, bool warning);

private:
    BatchBirthdays &m_rows;
};
