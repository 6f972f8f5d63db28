/*
 * Shows a BatchBirthdays as a Qt table: cell values, editability and header titles all come from
 * it. m_rows is held by reference, so the caller keeps it alive. An edit goes through
 * BatchBirthdays::setValue, whose outcome decides both the repaint and the notice signal.
 */
#include "BatchBirthModel.h"

#include <QBrush>

BatchBirthModel::BatchBirthModel(BatchBirthdays &rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
{
}

int BatchBirthModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int BatchBirthModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(BatchBirthdays::ColumnCount);
}

QVariant BatchBirthModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const auto column = BatchBirthdays::Column(index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows.value(index.row(), column);
    if (role == Qt::BackgroundRole && !m_rows.isEditable(column))
        return QBrush(QColor(240, 240, 240));
    return {};
}

bool BatchBirthModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // applied and message are independent: an applied edit may still carry a notice (warning
    // false), and a refused one a warning (true).
    const BatchBirthdays::Outcome out = m_rows.setValue(index.row(), BatchBirthdays::Column(index.column()), value);
    if (out.applied)
        // A birthday moves the lunar fields and the other way round: the row's editable cells are read again.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), BatchBirthdays::LunarDay));
    if (!out.message.isEmpty())
        emit notice(out.message, !out.applied);
    return out.applied;
}

Qt::ItemFlags BatchBirthModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_rows.isEditable(BatchBirthdays::Column(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant BatchBirthModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= BatchBirthdays::ColumnCount)
        return {};
    return BatchBirthdays::title(BatchBirthdays::Column(section));
}

void BatchBirthModel::refresh()
{
    // An empty reset pair is enough, because every cell is read from m_rows again afterwards.
    beginResetModel();
    endResetModel();
}
