/*
 * Serves a read-only table view by asking the database for one page of rows at a time, never the
 * whole result. setSource and setFilter store the FROM text, key, columns and bound filter values.
 * reload runs the COUNT(*) that sets rowCount. data, keyAt and value go through page(), which runs
 * a LIMIT/OFFSET query ordered by orderSql and keeps the result in a least-recently-used set of
 * pages. rowOfKey and footerValue run their own queries over the same filter, on the set database
 * or, without one, on Db::connection().
 */
#include "PagedQueryModel.h"

#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Sql.h"

#include <QBrush>
#include <QFont>
#include <QSqlDriver>

PagedQueryModel::PagedQueryModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QSqlDatabase PagedQueryModel::db() const
{
    return m_db.isValid() ? m_db : Db::connection();
}

// Clears the sort keys, pages and footer cache and sets the count to zero, so the view shows no
// rows until reload() is called; the filter and footer choices are kept.
void PagedQueryModel::setSource(const QString &from, const QString &key, const QList<Column> &columns)
{
    beginResetModel();
    m_from = from;
    m_key = key;
    m_columns = columns;
    m_sort.clear();
    m_pages.clear();
    m_footerCache.clear();
    m_count = 0;
    endResetModel();
}

// Neither counts nor drops pages: the caller must call reload() for the row count, pages and
// footers to follow the new filter.
void PagedQueryModel::setFilter(const QString &where, const QVariantList &values)
{
    m_where = where;
    m_whereValues = values;
}

int PagedQueryModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void PagedQueryModel::setColumnTitle(const QString &field, const QString &title)
{
    const int c = columnOf(field);
    if (c < 0)
        return;
    m_columns[c].title = title;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

// Stores each key under the column's own spelling of its field, so a duplicate is caught whatever
// its case; the first occurrence keeps its direction. Nothing is reloaded here.
void PagedQueryModel::setSortKeys(const QList<SortKey> &keys)
{
    m_sort.clear();
    for (const SortKey &k : keys) {
        const int c = columnOf(k.field);
        if (c < 0)
            continue;
        bool dup = false;
        for (const SortKey &have : std::as_const(m_sort))
            dup = dup || have.field == m_columns.at(c).field;
        if (!dup)
            m_sort << SortKey{m_columns.at(c).field, k.descending};
    }
}

QList<PagedQueryModel::SortKey> PagedQueryModel::defaultSortKeys() const
{
    QList<SortKey> keys;
    // Asks the data module for its first and second default sort; a sortType of 1 means
    // descending, and fields that are not columns are skipped.
    for (int which : {1, 2}) {
        const DataModule::SortKey k = DataModule::instance().defaultSort(which);
        if (!k.fieldName.isEmpty() && columnOf(k.fieldName) >= 0)
            keys << SortKey{k.fieldName, k.sortType == 1};
    }
    return keys;
}

void PagedQueryModel::setFooter(const QString &field, Aggregate aggregate)
{
    // Fields are stored lower-cased because footerValue looks them up by the column's field
    // lowered.
    if (aggregate == Aggregate::None)
        m_footers.remove(field.toLower());
    else
        m_footers.insert(field.toLower(), aggregate);
    m_footerCache.clear();
}

QString PagedQueryModel::whereSql() const
{
    return m_where.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_where;
}

// Every key must name a known column, which setSortKeys ensures. Reversing flips every direction,
// the key tie-breaker included: with Name DESC and key id, the normal order is "Name DESC, id" and
// the reversed one is "Name, id DESC".
QString PagedQueryModel::orderSql(bool reversed) const
{
    QStringList parts;
    for (const SortKey &k : m_sort) {
        const bool desc = k.descending != reversed;
        parts << m_columns.at(columnOf(k.field)).expression + (desc ? QStringLiteral(" DESC") : QString());
    }
    parts << m_key + (reversed ? QStringLiteral(" DESC") : QString());
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

void PagedQueryModel::reload()
{
    beginResetModel();
    m_pages.clear();
    m_footerCache.clear();
    m_count = m_from.isEmpty()
                  ? 0
                  : int(Sql::count(QStringLiteral("SELECT COUNT(*) FROM ") + m_from + whereSql(), m_whereValues, db()));
    endResetModel();
    emit reloaded();
}

// The count is kept, so there is no model reset; dataChanged over every cell makes views ask
// again, and each page is read afresh through page().
void PagedQueryModel::refreshRows()
{
    m_pages.clear();
    m_footerCache.clear();
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, columnCount() - 1));
}

int PagedQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int PagedQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Callers must use the returned pointer before the next call to page(), which may erase a page or
// insert one and move the stored pages.
const PagedQueryModel::Page *PagedQueryModel::page(int pageNo) const
{
    auto it = m_pages.find(pageNo);
    if (it != m_pages.end()) {
        it->lastUse = ++m_useClock;
        return &*it;
    }
    // When the cache is full, the page with the smallest lastUse (the longest unused) is evicted.
    if (m_pages.size() >= m_maxPages) {
        auto oldest = m_pages.begin();
        for (auto p = m_pages.begin(); p != m_pages.end(); ++p)
            if (p->lastUse < oldest->lastUse)
                oldest = p;
        m_pages.erase(oldest);
    }

    const int first = pageNo * m_pageSize;
    const int last = qMin(m_count, first + m_pageSize); // exclusive
    // Rows in the back half are read in reverse order, so that the engine skips the fewer rows.
    const bool reversed = first > m_count / 2;
    const int offset = reversed ? m_count - last : first;
    QStringList exprs{m_key};
    for (const Column &c : m_columns)
        exprs << c.expression;
    QVariantList values = m_whereValues;
    // The filter values come first because the WHERE placeholders come before LIMIT and OFFSET in
    // the SQL.
    values << (last - first) << offset;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT ") + exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                                m_from + whereSql() + orderSql(reversed) + QStringLiteral(" LIMIT ? OFFSET ?"),
                            values, db());
    Page p;
    p.lastUse = ++m_useClock;
    const int n = int(m_columns.size());
    while (q.next()) {
        p.keys << q.value(0);
        QVariantList row;
        row.reserve(n);
        for (int i = 1; i <= n; ++i)
            row << q.value(i);
        p.rows << row;
    }
    if (reversed) {
        std::reverse(p.keys.begin(), p.keys.end());
        std::reverse(p.rows.begin(), p.rows.end());
    }
    // The observer sees the rows in display order, before the page is stored.
    if (m_pageObserver)
        m_pageObserver(p.keys, p.rows);
    return &*m_pages.insert(pageNo, p);
}

QVariant PagedQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::BackgroundRole && role != Qt::ForegroundRole &&
        role != Qt::FontRole)
        return {};
    // A page may hold fewer rows than expected when rows were deleted after the count, so the row
    // is checked against the page below.
    const Page *p = page(index.row() / m_pageSize);
    const int r = index.row() % m_pageSize;
    if (r >= p->rows.size())
        return {}; // the table shrank since it was counted
    const QVariantList &row = p->rows.at(r);
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
        if (!m_styler)
            return {};
        const RowStyle style = m_styler(row, p->keys.at(r));
        const QColor c = role == Qt::BackgroundRole ? style.background : style.foreground;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    if (role == Qt::FontRole) {
        // The styler runs again for the font role, separately from the colour roles.
        if (!m_styler || !m_styler(row, p->keys.at(r)).bold)
            return {};
        QFont f;
        f.setBold(true);
        return f;
    }
    const QVariant v = row.at(index.column());
    if (role == Qt::DisplayRole && m_formatter)
        return m_formatter(index.column(), v);
    return v;
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Vertical headers number the rows from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section).title) : QVariant();
}

void PagedQueryModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // Replaces every sort key with this one column and recounts through reload().
    setSortKeys({SortKey{m_columns.at(column).field, order == Qt::DescendingOrder}});
    reload();
}

// Reads the page holding the row when it is not cached, so a single call may run a query.
QVariant PagedQueryModel::keyAt(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    const Page *p = page(row / m_pageSize);
    const int r = row % m_pageSize;
    return r < p->keys.size() ? p->keys.at(r) : QVariant();
}

QVariant PagedQueryModel::value(int row, const QString &field) const
{
    const int c = columnOf(field);
    if (c < 0 || row < 0 || row >= m_count)
        return {};
    const Page *p = page(row / m_pageSize);
    const int r = row % m_pageSize;
    return r < p->rows.size() ? p->rows.at(r).at(c) : QVariant();
}

QList<QVariant> PagedQueryModel::allKeys() const
{
    QList<QVariant> keys;
    if (m_from.isEmpty())
        return keys;
    // No LIMIT: every filtered key is read, in the same order the pages use.
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT ") + m_key + QStringLiteral(" FROM ") + m_from + whereSql() + orderSql(false),
                  m_whereValues, db());
    while (q.next())
        keys << q.value(0);
    return keys;
}

// Uses two queries: the first reads the row's own sort values, and the second counts the rows that
// sort strictly before it, which is the row's index. With Name ascending, key id, Name 'B' and id
// 7 on SQLite, that count is taken over (Name IS NULL OR Name < 'B') OR (Name = 'B' AND id < 7).
int PagedQueryModel::rowOfKey(const QVariant &key) const
{
    if (m_from.isEmpty() || !key.isValid())
        return -1;
    // The row is found by counting the rows ordered before it; NULLs sort first in ascending order on
    // SQLite and last on PostgreSQL.
    const bool nullsFirst = db().driverName() != QLatin1String("QPSQL");
    QStringList exprs;
    for (const SortKey &k : m_sort)
        exprs << m_columns.at(columnOf(k.field)).expression;
    QVariantList own;
    {
        QVariantList values = m_whereValues;
        values << key;
        const QString cond =
            m_where.trimmed().isEmpty() ? QString() : QStringLiteral("(") + m_where + QStringLiteral(") AND ");
        QSqlQuery q = Sql::exec(
            QStringLiteral("SELECT ") + (exprs.isEmpty() ? QStringLiteral("1") : exprs.join(QStringLiteral(", "))) +
                QStringLiteral(" FROM ") + m_from + QStringLiteral(" WHERE ") + cond + m_key + QStringLiteral(" = ?"),
            values, db());
        if (!q.next())
            return -1;
        for (int i = 0; i < exprs.size(); ++i)
            own << q.value(i);
    }
    QStringList ors;
    QVariantList orValues;
    QStringList equalSoFar;
    QVariantList equalValues;
    // The last pass handles the key itself, which is always ascending, as in orderSql.
    for (int i = 0; i <= exprs.size(); ++i) {
        const bool isKey = i == exprs.size();
        const QString e = isKey ? m_key : exprs.at(i);
        const QVariant v = isKey ? key : own.at(i);
        const bool desc = !isKey && m_sort.at(i).descending;
        QString before;
        QVariantList beforeValues;
        const bool nullComesFirst = nullsFirst != desc;
        // A NULL that sorts first has nothing before it in this column, so only its equality is
        // added. A NULL that sorts last has every non-NULL value before it.
        if (v.isNull()) {
            if (!nullComesFirst)
                before = e + QStringLiteral(" IS NOT NULL");
        } else {
            before = e + (desc ? QStringLiteral(" > ?") : QStringLiteral(" < ?"));
            beforeValues << v;
            if (nullComesFirst)
                before = QStringLiteral("(") + e + QStringLiteral(" IS NULL OR ") + before + QStringLiteral(")");
        }
        if (!before.isEmpty()) {
            QStringList all = equalSoFar;
            all << before;
            ors << QStringLiteral("(") + all.join(QStringLiteral(" AND ")) + QStringLiteral(")");
            orValues << equalValues << beforeValues;
        }
        if (v.isNull()) {
            equalSoFar << e + QStringLiteral(" IS NULL");
        } else {
            equalSoFar << e + QStringLiteral(" = ?");
            equalValues << v;
        }
    }
    // No condition means no row can sort before this one, so it is row 0.
    if (ors.isEmpty())
        return 0;
    QVariantList values = m_whereValues;
    values << orValues;
    const QString cond =
        m_where.trimmed().isEmpty() ? QString() : QStringLiteral("(") + m_where + QStringLiteral(") AND ");
    return int(Sql::count(QStringLiteral("SELECT COUNT(*) FROM ") + m_from + QStringLiteral(" WHERE ") + cond +
                              QStringLiteral("(") + ors.join(QStringLiteral(" OR ")) + QStringLiteral(")"),
                          values, db()));
}

QVariant PagedQueryModel::footerValue(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const auto agg = m_footers.value(m_columns.at(column).field.toLower(), Aggregate::None);
    if (agg == Aggregate::None)
        return {};
    // Cached per column index until setFooter, setSource, reload or refreshRows clears the cache.
    auto it = m_footerCache.constFind(column);
    if (it != m_footerCache.constEnd())
        return *it;
    const QString e = m_columns.at(column).expression;
    const QString fn = agg == Aggregate::Count ? QStringLiteral("COUNT(") + e + QStringLiteral(")")
                       : agg == Aggregate::Sum ? QStringLiteral("SUM(") + e + QStringLiteral(")")
                                               : QStringLiteral("AVG(") + e + QStringLiteral(")");
    QVariant v = m_from.isEmpty()
                     ? QVariant()
                     : Sql::scalar(QStringLiteral("SELECT ") + fn + QStringLiteral(" FROM ") + m_from + whereSql(),
                                   m_whereValues, db());
    // SUM and AVG over no rows give NULL, which is shown as 0; a filter matching nothing yields a
    // footer of 0.
    if (v.isNull())
        v = 0;
    m_footerCache.insert(column, v);
    return v;
}
