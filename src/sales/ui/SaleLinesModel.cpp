/*
 * Keeps the sales bill's lines as a Qt table model. The view reads text through data, and setData
 * edits a copy of a line, recomputes its money and points through the SaleBills line rules, then
 * stores the copy. Text typed into the number or name cell is never stored but raised as
 * goodsTyped, and discounts or amounts the rules reject are raised as refused, for the window to
 * act on. Every change that can move a sum emits totalChanged. setEditable and the two decimal
 * setters only change how cells show or whether they edit, and they repaint the affected columns.
 */
#include "SaleLinesModel.h"

#include "common/Money.h"

namespace {

// Quantities and prices as typed: empty or not a number is "not filled in" (the save then names the field).
QVariant parsedNumber(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? QVariant(v) : QVariant();
}

QString pointsText(qint64 hundredths)
{
    // Points are kept in hundredths, the same scale as fen, so the money formatter renders them.
    return Money::format(hundredths);
}

} // namespace

SaleLinesModel::SaleLinesModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void SaleLinesModel::setLines(const QList<SaleBills::Line> &lines)
{
    // A full reset rather than row inserts, since the new list may differ in any row; attached
    // views rebuild from scratch.
    beginResetModel();
    m_lines = lines;
    endResetModel();
    // totalChanged comes after the reset so the footer sums match the new lines.
    emit totalChanged();
}

void SaleLinesModel::setLine(int row, const SaleBills::Line &line)
{
    // An out-of-range row changes nothing and emits nothing.
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines[row] = line;
    // The whole row repaints, since one line can differ in every amount column at once.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit totalChanged();
}

void SaleLinesModel::appendLine()
{
    // The empty line goes at the end. No totalChanged is emitted here; the sums are refreshed on
    // the next change.
    beginInsertRows({}, int(m_lines.size()), int(m_lines.size()));
    m_lines.append(SaleBills::Line());
    endInsertRows();
}

void SaleLinesModel::removeLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    endRemoveRows();
    // The row numbers below moved up.
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, RowNo), index(int(m_lines.size()) - 1, RowNo));
    // Removing a line changes the sums, so the footer is told.
    emit totalChanged();
}

void SaleLinesModel::setEditable(bool editable)
{
    // flags reads m_editable on every call, so the new state takes effect at once; the repaint
    // makes views refresh every cell.
    m_editable = editable;
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_lines.size()) - 1, ColumnCount - 1));
}

void SaleLinesModel::setPriceDecimals(int decimals)
{
    // The same precision again is a no-op and spares a repaint of the price column.
    if (decimals == m_decimals)
        return;
    m_decimals = decimals;
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, Price), index(int(m_lines.size()) - 1, Price));
}

void SaleLinesModel::setQuantityDecimals(int decimals)
{
    // Only two precisions exist: 0 stays 0, and any other value, say 3 or -1, becomes 2. A repeat
    // of the current precision then returns without repainting.
    const int d = decimals == 0 ? 0 : 2;
    if (d == m_quantityDecimals)
        return;
    m_quantityDecimals = d;
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, Quantity), index(int(m_lines.size()) - 1, Quantity));
}

double SaleLinesModel::totalQuantity() const
{
    // Summed in hundredths so that 0.1 + 0.2 shows as 0.3.
    qint64 hundredths = 0;
    // Lines whose quantity is not a number are skipped. Each other quantity is turned into
    // hundredths by Money::toFen before adding, so the sum is exact at two decimals.
    for (const SaleBills::Line &l : m_lines)
        if (const auto q = SaleBills::number(l.quantity))
            hundredths += Money::toFen(*q);
    return Money::fromFen(hundredths);
}

qint64 SaleLinesModel::totalFen() const
{
    qint64 fen = 0;
    // Amounts are already whole fen, so this adds them as stored, blank lines included.
    for (const SaleBills::Line &l : m_lines)
        fen += l.moneyFen;
    return fen;
}

qint64 SaleLinesModel::totalPointsFen() const
{
    qint64 fen = 0;
    for (const SaleBills::Line &l : m_lines)
        fen += l.pointsFen;
    return fen;
}

int SaleLinesModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int SaleLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SaleLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const SaleBills::Line &l = m_lines.at(index.row());
    // Right alignment covers Quantity through Points and relies on the enum order Quantity, Price,
    // Discount, Money, Points.
    if (role == Qt::TextAlignmentRole && index.column() >= Quantity && index.column() <= Points)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Display and edit share one switch; only the Quantity case tells the two roles apart.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const bool edit = role == Qt::EditRole;
    // A line still without goods shows no amounts.
    const bool blank = l.goodsId == 0 && l.moneyFen == 0 && l.pointsFen == 0;
    switch (index.column()) {
    case RowNo:
        return index.row() + 1;
    case Number:
        return l.goodsNo;
    case Name:
        return l.goodsName;
    case Size:
        return l.size;
    case Unit:
        return l.unit;
    case Quantity: {
        const auto q = SaleBills::number(l.quantity);
        if (!q)
            return QString();
        // An edit opens the stored value with up to 12 significant digits, while display rounds to
        // the quantity decimals. For example, 1.25 with decimals 0 shows as 1 but opens for
        // editing as 1.25.
        return edit ? QString::number(*q, 'g', 12) : QString::number(*q, 'f', m_quantityDecimals);
    }
    case Price: {
        const auto p = SaleBills::number(l.price);
        // Prices show with the bill's price decimals in both roles; an unparsed price shows empty.
        return p ? QString::number(*p, 'f', m_decimals) : QString();
    }
    case Discount: {
        // No discount (null) shows empty, as does a stored 0 the old program left.
        const auto d = SaleBills::number(l.discount);
        // Up to six significant digits, so 0.85 shows as 0.85. A negative discount is hidden as
        // well.
        return d && *d > 0 ? QString::number(*d, 'g', 6) : QString();
    }
    case Money:
        // The blank rule keeps a fresh line from showing zero money and points. Once goods are
        // set, or any amount is non-zero, both show.
        return blank ? QString() : Money::format(l.moneyFen);
    case Points:
        return blank ? QString() : pointsText(l.pointsFen);
    case Remark:
        return l.remark;
    default:
        return {};
    }
}

QVariant SaleLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles follow the Column enum order. titles.value gives an empty string for a section
    // past the list.
    static const QStringList titles{QStringLiteral("序号"),     QStringLiteral("货号"), QStringLiteral("产品名称"),
                                    QStringLiteral("规格型号"), QStringLiteral("单位"), QStringLiteral("销售数量"),
                                    QStringLiteral("单价"),     QStringLiteral("折扣"), QStringLiteral("销售金额"),
                                    QStringLiteral("积分"),     QStringLiteral("备注")};
    return titles.value(section);
}

Qt::ItemFlags SaleLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int c = index.column();
    // These four columns are never editable. setData never writes size or unit, and it only
    // recomputes points from the quantity.
    const bool readOnly = c == RowNo || c == Size || c == Unit || c == Points;
    if (m_editable && !readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SaleLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Refused while the model is read-only, so a saved bill's lines cannot change through any
    // editor the view might open.
    if (!index.isValid() || role != Qt::EditRole || !m_editable || index.row() >= m_lines.size())
        return false;
    // Works on a copy. A refused discount or money returns before the copy is stored, so the line
    // keeps its old values.
    SaleBills::Line l = m_lines.at(index.row());
    const int column = index.column();
    switch (column) {
    case Number:
    case Name: {
        const QString text = value.toString().trimmed();
        // Compares with what the cell showed, so confirming an unchanged number or name starts no
        // search. Nothing is stored either way; returning false leaves the old text in the cell.
        const QString shown = column == Number ? l.goodsNo : l.goodsName;
        // Leaving the cell as it was is no search.
        if (!text.isEmpty() && text != shown)
            emit goodsTyped(index.row(), column == Name, text);
        return false;
    }
    case Quantity:
        // A new quantity moves both points and money; price and discount stay as they were.
        l.quantity = parsedNumber(value);
        l.pointsFen = SaleBills::linePointsFen(l.goodsPoint, l.quantity);
        l.moneyFen = SaleBills::lineMoneyFen(l.quantity, l.price, l.discount);
        break;
    case Price:
        // Price changes only money, since points depend on goodsPoint and quantity alone.
        l.price = parsedNumber(value);
        l.moneyFen = SaleBills::lineMoneyFen(l.quantity, l.price, l.discount);
        break;
    case Discount: {
        // parseDiscount decides which texts are allowed. On refusal the line is untouched and the
        // window shows the message carried by refused.
        const SaleBills::DiscountInput input = SaleBills::parseDiscount(value.toString());
        if (!input.ok) {
            emit refused(index.row(), column, QStringLiteral("折扣必须是0和1之间的小数！"));
            return false;
        }
        l.discount = input.discount;
        l.moneyFen = SaleBills::lineMoneyFen(l.quantity, l.price, l.discount);
        break;
    }
    case Money: {
        // Typed money works backwards: discountForMoney derives, from quantity and price, the
        // discount that gives this amount, and may refuse with its own text.
        const std::optional<qint64> fen = Money::parse(value.toString().trimmed());
        if (!fen)
            return false; // not an amount: the line keeps its money
        const qint64 typed = *fen;
        const SaleBills::DiscountFromMoney d = SaleBills::discountForMoney(typed, l.quantity, l.price);
        if (!d.ok) {
            emit refused(index.row(), column, d.refusal);
            return false;
        }
        // When change is false the discount stays as it was, while the money still takes the typed
        // amount.
        if (d.change)
            l.discount = d.discount;
        // The typed money stays, even where the discount it means was rounded.
        l.moneyFen = typed;
        break;
    }
    case Remark:
        l.remark = value.toString();
        break;
    default:
        return false;
    }
    // Stored only after every check passed. The whole row repaints because money, discount and
    // points can change together.
    m_lines[index.row()] = l;
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ColumnCount - 1));
    // A remark changes no sum, so the footer is left alone.
    if (column != Remark)
        emit totalChanged();
    return true;
}
