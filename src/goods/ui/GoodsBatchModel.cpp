/*
 * Wraps the paged goods query in an identity proxy that keeps the user's edits in a hash keyed by
 * goods id, so an edit stays with its goods when paging or sorting moves the rows. setData checks
 * and normalises each entry, and on a goods' first edit it records that row's editable and guarded
 * columns as loaded. data() shows a changed value in place of the source value and shades
 * read-only and edited cells. changes() merges each loaded record with its edits into
 * loaded/edited pairs for the catalogue save, and clearChanges() drops them all after a save.
 */
#include "GoodsBatchModel.h"

#include "common/Pinyin.h"
#include "data/PagedQueryModel.h"

#include <QBrush>
#include <QDate>
#include <cmath>

namespace {

// Columns whose entries are stored as doubles; an empty entry in one of them is stored as null
// instead.
const QSet<QString> &numberFields()
{
    static const QSet<QString> set{QStringLiteral("GoodsPrice"),  QStringLiteral("RealDef1"),
                                   QStringLiteral("GoodsStock"),  QStringLiteral("LastPrice"),
                                   QStringLiteral("BuyNowPrice"), QStringLiteral("riskyStock"),
                                   QStringLiteral("GoodsPoint")};
    return set;
}

// The lengths of the text columns, so that an entry fails here rather than on a server that checks them.
int maxLength(const QString &field)
{
    static const QHash<QString, int> lengths{
        {QStringLiteral("GoodsNo"), 40},   {QStringLiteral("GoodsName"), 255},   {QStringLiteral("GoodsBar"), 100},
        {QStringLiteral("GoodsUnit"), 10}, {QStringLiteral("GoodsRemark"), 255}, {QStringLiteral("StrDef1"), 100},
        {QStringLiteral("StrDef2"), 100},  {QStringLiteral("StrDef3"), 100},     {QStringLiteral("GOODSPY"), 100},
    };
    // Any column without a listed length gets 0, which setData takes as no length limit.
    return lengths.value(field, 0);
}

// Gives the text back in ISO form ("yyyy-MM-dd") when it parses in one of the accepted formats,
// otherwise nullopt, which makes setData refuse the entry.
std::optional<QString> isoDate(const QString &text)
{
    // The formats are tried in order and the first one that yields a valid date wins.
    for (const char *format : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d.toString(Qt::ISODate);
    }
    return std::nullopt;
}

} // namespace

GoodsBatchModel::GoodsBatchModel(PagedQueryModel *source, bool guarded, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_source(source)
{
    setSourceModel(source);
    // Read only: what the bills keep (sold quantity, last sale), what is computed, and what L6 keeps.
    m_readOnly = {QStringLiteral("StockMoney"), QStringLiteral("SaleAmount"), QStringLiteral("LastSaleDate"),
                  QStringLiteral("TypeName")};
    // With guarded set, the catalogue's guarded columns join the read-only set, so flags() never
    // offers them and setData() refuses them.
    if (guarded)
        for (const QString &c : GoodsCatalogue::guardedColumns())
            m_readOnly.insert(c);
}

QString GoodsBatchModel::field(int column) const
{
    // A column outside the source's column list gives an empty field name, which isEditableColumn
    // treats as not editable.
    return column >= 0 && column < m_source->columns().size() ? m_source->columns().at(column).field : QString();
}

bool GoodsBatchModel::isEditableColumn(int column) const
{
    const QString f = field(column);
    return !f.isEmpty() && !m_readOnly.contains(f);
}

QVariant GoodsBatchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The edit is looked up by the row's goods key, not the row number, so a row that moved
        // after a sort or page change still shows its edit.
        const qint64 id = m_source->keyAt(index.row()).toLongLong();
        const auto it = m_edits.constFind(id);
        const QString f = field(index.column());
        QVariant v = it != m_edits.constEnd() && it->changed.contains(f) ? it->changed.value(f)
                                                                         : QIdentityProxyModel::data(index, role);
        // Text in the editor: the default editor of a number is a spin box with a small range.
        return role == Qt::EditRole ? QVariant(v.toString()) : v;
    }
    if (role == Qt::BackgroundRole) {
        // Read-only cells are drawn grey whether or not the row has edits; editable cells are
        // yellow only when this goods has a changed value for that column.
        if (!isEditableColumn(index.column()))
            return QBrush(QColor(240, 240, 240));
        const auto it = m_edits.constFind(m_source->keyAt(index.row()).toLongLong());
        if (it != m_edits.constEnd() && it->changed.contains(field(index.column())))
            return QBrush(QColor(255, 250, 205)); // changed, not saved yet
        return {};
    }
    return QIdentityProxyModel::data(index, role);
}

bool GoodsBatchModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole entries on editable columns are taken; anything else is left to the view as
    // not accepted.
    if (!index.isValid() || role != Qt::EditRole || !isEditableColumn(index.column()))
        return false;
    const QString f = field(index.column());
    const QString text = value.toString().trimmed();
    // An empty entry is stored as null, which clears the field rather than storing an empty
    // string.
    QVariant stored = text.isEmpty() ? QVariant() : QVariant(text);
    if (numberFields().contains(f) && !text.isEmpty()) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        // Text that does not parse as a number is refused, and so is a value that parses but is
        // not finite.
        if (!ok || !std::isfinite(d)) {
            emit refused(text + QStringLiteral(" 不是数字。"));
            return false;
        }
        stored = d;
    } else if (f == QLatin1String("IntDef1") && !text.isEmpty()) {
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < 2 || n > 6) {
            emit refused(QStringLiteral("销售价小数位数应为2到6。"));
            return false;
        }
        stored = n;
    } else if (f == QLatin1String("BeginUpDate") && !text.isEmpty()) {
        const auto iso = isoDate(text);
        if (!iso) {
            emit refused(text + QStringLiteral(" 不是日期。"));
            return false;
        }
        stored = *iso;
    } else if (const int max = maxLength(f); max > 0 && text.size() > max) {
        emit refused(QStringLiteral("%1超过长度：%2").arg(m_source->columns().at(index.column()).title, text));
        return false;
    }

    const qint64 id = m_source->keyAt(index.row()).toLongLong();
    auto it = m_edits.find(id);
    // On the first edit of a goods, the editable and guarded columns of the source row are
    // recorded before any change is stored, so loaded keeps the values as they were read; guarded
    // columns are recorded even when they are read-only here.
    if (it == m_edits.end()) {
        Edit e;
        for (int c = 0; c < m_source->columns().size(); ++c)
            if (isEditableColumn(c) || GoodsCatalogue::guardedColumns().contains(field(c)))
                e.loaded.insert(field(c), m_source->value(index.row(), field(c)));
        it = m_edits.insert(id, e);
    }
    // A later entry in the same cell replaces the earlier one, while loaded keeps the value first
    // read.
    it->changed.insert(f, stored);
    // A new name brings new initials, as in the editor, unless the user set them himself.
    if (f == QLatin1String("GoodsName") && !it->changed.contains(QStringLiteral("GOODSPY")))
        it->changed.insert(QStringLiteral("GOODSPY"), Pinyin::initials(text).left(100));
    // The whole row is signalled, since a name change also alters GOODSPY and the edited cells
    // change background.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags GoodsBatchModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    if (index.isValid() && isEditableColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

// Each edited goods becomes one Change whose edited values start from the loaded record with the
// changed values laid over it. For example, loaded {GoodsName "A", GoodsStock 5} with changed
// {GoodsName "B"} gives edited {GoodsName "B", GoodsStock 5}.
QList<GoodsCatalogue::Change> GoodsBatchModel::changes() const
{
    QList<GoodsCatalogue::Change> out;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        GoodsCatalogue::Change c;
        c.loaded.id = c.edited.id = it.key();
        c.loaded.values = it->loaded;
        c.edited.values = it->loaded;
        for (auto ch = it->changed.cbegin(); ch != it->changed.cend(); ++ch)
            c.edited.values.insert(ch.key(), ch.value());
        out << c;
    }
    return out;
}

void GoodsBatchModel::clearChanges()
{
    // Drops every edit together with its loaded record; this emits no signal, and nothing is read
    // again from the database here.
    m_edits.clear();
}
