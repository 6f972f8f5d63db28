#pragma once

#include <QStyledItemDelegate>

// The editors of the batch birthday grid: choice lists for the reminder kind and the lunar fields, a number box
// for the days ahead, a line for the identity number and the solar birthday.
class BatchBirthDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The choices of a column's list (empty: the column has no list).
    static QStringList choices(int column);
};
