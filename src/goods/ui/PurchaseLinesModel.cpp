/*
 * Holds the bill window's lines as PurchaseBills::Line values and shows them in fixed columns;
 * quantity, price and cost are parsed on entry, and each line's money is recomputed through
 * lineMoney. Typing in the number or name cell does not change the line: it emits goodsTyped, and
 * the window finds the goods and puts the whole line back with setLine. totalChanged tells the
 * window to sum again through totalFen. setEditable and setPriceDecimals change only how the cells
 * are offered and shown.
 */
#include "PurchaseLinesModel.h"

#include "common/Money.h"

namespace {

// Quantities and prices as typed: empty or not a number is "not filled in" (the save then names the field).
QVariant parsedNumber(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    // "12abc" or an empty entry gives null, which is "not filled in"; "3" gives 3.0.
    return ok ? QVariant(v) : QVariant();
}

} // namespace

PurchaseLinesModel::PurchaseLinesModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void PurchaseLinesModel::setLines(const QList<PurchaseBills::Line> &lines)
{
    beginResetModel();
    m_lines = lines;
    endResetModel();
    // The total is signalled after the reset, since every line may have changed.
    emit totalChanged();
}

void PurchaseLinesModel::setLine(int row, const PurchaseBills::Line &line)
{
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines[row] = line;
    // The whole row is refreshed, since a newly placed goods changes every column.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit totalChanged();
}

void PurchaseLinesModel::appendLine()
{
    // The new line is empty with zero money, so no total change is signalled.
    beginInsertRows({}, int(m_lines.size()), int(m_lines.size()));
    m_lines.append(PurchaseBills::Line());
    endInsertRows();
}

void PurchaseLinesModel::removeLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    endRemoveRows();
    // The row numbers below moved up.
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, RowNo), index(int(m_lines.size()) - 1, RowNo));
    emit totalChanged();
}

void PurchaseLinesModel::setEditable(bool editable)
{
    m_editable = editable;
    // Every cell is refreshed so that views ask again for the editable flag.
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_lines.size()) - 1, ColumnCount - 1));
}

void PurchaseLinesModel::setPriceDecimals(int decimals)
{
    if (decimals == m_decimals)
        return;
    m_decimals = decimals;
    // Only the columns from Price to Cost are refreshed, the ones formatted with m_decimals.
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, Price), index(int(m_lines.size()) - 1, Cost));
}

qint64 PurchaseLinesModel::totalFen() const
{
    // Sums each line's money converted to fen, so the total matches the line amounts as shown: 0.1
    // and 0.2 add up as 10 + 20 = 30 fen.
    qint64 fen = 0;
    for (const PurchaseBills::Line &l : m_lines)
        fen += Money::toFen(l.money);
    return fen;
}

int PurchaseLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int PurchaseLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString PurchaseLinesModel::numberText(const QVariant &value, int decimals) const
{
    // An unfilled price or cost shows an empty cell, not "0.00".
    if (!value.isValid() || value.isNull())
        return {};
    // For example, 12.5 with 3 decimals shows "12.500".
    return QString::number(value.toDouble(), 'f', decimals);
}

QVariant PurchaseLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const PurchaseBills::Line &l = m_lines.at(index.row());
    // The columns from Quantity to Money are right-aligned for display and edit alike.
    if (role == Qt::TextAlignmentRole && index.column() >= Quantity && index.column() <= Money)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case RowNo:
        // Row numbers come from the position, so removing a line renumbers the lines below it.
        return index.row() + 1;
    case Number:
        return l.goodsNo;
    case Name:
        return l.goodsName;
    case Size:
        return l.size;
    case Unit:
        return l.unit;
    case Quantity:
        // Up to 12 significant digits without trailing zeros: 3.0 shows "3" and 2.5 shows "2.5".
        return l.quantity.isNull() ? QString() : QString::number(l.quantity.toDouble(), 'g', 12);
    case Price:
        return numberText(l.price, m_decimals);
    case Cost:
        return numberText(l.cost, m_decimals);
    case Money:
        // The editor gets the raw amount, while the cell shows it formatted from whole fen.
        return role == Qt::EditRole ? QVariant(l.money) : QVariant(Money::format(Money::toFen(l.money)));
    case Remark:
        return l.remark;
    default:
        return {};
    }
}

QVariant PurchaseLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titles{QStringLiteral("序号"),     QStringLiteral("货号"),     QStringLiteral("产品名称"),
                                    QStringLiteral("规格型号"), QStringLiteral("单位"),     QStringLiteral("入库数量"),
                                    QStringLiteral("进货单价"), QStringLiteral("成本单价"), QStringLiteral("入库金额"),
                                    QStringLiteral("备注")};
    // A section outside the list gives an empty title.
    return titles.value(section);
}

Qt::ItemFlags PurchaseLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int c = index.column();
    // Row number, size, unit and money are never editable; the other columns are editable only
    // while m_editable is set.
    const bool readOnly = c == RowNo || c == Size || c == Unit || c == Money;
    if (m_editable && !readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool PurchaseLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_editable || index.row() >= m_lines.size())
        return false;
    PurchaseBills::Line &l = m_lines[index.row()];
    switch (index.column()) {
    case Number:
    case Name: {
        const QString text = value.toString().trimmed();
        // Compared with what the cell shows, so a cell left unchanged starts no search.
        const QString shown = index.column() == Number ? l.goodsNo : l.goodsName;
        // Leaving the cell as it was is no search.
        if (!text.isEmpty() && text != shown)
            emit goodsTyped(index.row(), index.column() == Name, text);
        // Returns false either way: the line stays as it was until the window calls setLine, and
        // the editor's text is not stored.
        return false;
    }
    case Quantity:
        l.quantity = parsedNumber(value);
        break;
    case Price:
        l.price = parsedNumber(value);
        break;
    case Cost:
        l.cost = parsedNumber(value);
        break;
    case Remark:
        // The remark is stored as typed, without trimming.
        l.remark = value.toString();
        break;
    default:
        return false;
    }
    // Money is recomputed after every accepted edit; a cost or remark edit leaves it unchanged.
    l.money = PurchaseBills::lineMoney(l.quantity, l.price);
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ColumnCount - 1));
    // Only quantity and price affect money, so only these two signal the total.
    if (index.column() == Quantity || index.column() == Price)
        emit totalChanged();
    return true;
}
