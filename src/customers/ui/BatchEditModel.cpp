/*
 * Shows a BatchEdit as a table whose columns are fixed once, at construction. The list grid's
 * columns come first in its order, then the edit's remaining columns except CustomId, and hidden
 * columns are dropped. Header titles come from the list query and the user-defined field captions,
 * keyed by lower-case name. A column with no title is headed by its own name. Values, editability
 * and writes are all delegated to m_edit.
 */
#include "BatchEditModel.h"

#include "customers/BatchEdit.h"
#include "customers/CustomerListQuery.h"
#include "customers/MyFields.h"

#include <QBrush>

BatchEditModel::BatchEditModel(BatchEdit &edit, QObject *parent)
    : QAbstractTableModel(parent)
    , m_edit(edit)
{
    for (const auto &c : CustomerListQuery::columns())
        m_titles.insert(c.field.toLower(), c.title);
    // Inserted after the list titles, so a user-defined caption replaces a list title for the same
    // column.
    for (const MyFields::Field &f : MyFields::all())
        m_titles.insert(f.column.toLower(), f.caption);
    // The grid's columns first, in their order, then the rest of the table.
    QStringList ordered;
    // Matching ignores case but keeps the edit's own spelling: list field "Name" and edit column
    // "NAME" give "NAME".
    for (const auto &c : CustomerListQuery::columns())
        for (const QString &col : edit.columns())
            if (col.compare(c.field, Qt::CaseInsensitive) == 0)
                ordered << col;
    // CustomId is left out only in this pass; the first pass keeps it if the list query has it.
    for (const QString &col : edit.columns())
        if (!ordered.contains(col, Qt::CaseInsensitive) &&
            col.compare(QLatin1String("CustomId"), Qt::CaseInsensitive) != 0)
            ordered << col;
    for (const QString &col : ordered)
        if (!edit.isHidden(col))
            m_columns << col;
}

// A linear scan that ignores case; returns -1 for a column that is hidden or absent.
int BatchEditModel::columnOf(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int BatchEditModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_edit.rowCount();
}

int BatchEditModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant BatchEditModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString col = m_columns.at(index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_edit.value(index.row(), col);
    if (role == Qt::BackgroundRole && !m_edit.isEditable(col))
        return QBrush(QColor(240, 240, 240));
    return {};
}

bool BatchEditModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // A refused value changes nothing and returns false, so the view keeps the old text.
    if (!m_edit.setValue(index.row(), m_columns.at(index.column()), value))
        return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags BatchEditModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_edit.isEditable(m_columns.at(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant BatchEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_columns.size())
        return {};
    return m_titles.value(m_columns.at(section).toLower(), m_columns.at(section));
}

void BatchEditModel::refresh()
{
    beginResetModel();
    endResetModel();
}
