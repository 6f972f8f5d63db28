#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// A read-only table over one SELECT that never holds the whole result: it counts with COUNT(*) and loads
// pages of rows on demand, from whichever end of the order is nearer, keeping a bounded number of pages.
// Sorting only names known columns; the key column breaks ties so that paging is stable.
class PagedQueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString field;      // the name callers use ("CustomName")
        QString expression; // SQL text from the program's own constants ("c.CustomName")
        QString title;
    };
    struct SortKey {
        QString field;
        bool descending = false;
    };
    enum class Aggregate { None, Count, Sum, Average };
    struct RowStyle {
        QColor background;
        QColor foreground;
        bool bold = false;
    };
    // Gets the row's values in column order (and the key) and returns its colours and weight.
    using RowStyler = std::function<RowStyle(const QVariantList &values, const QVariant &key)>;

    explicit PagedQueryModel(QObject *parent = nullptr);

    // from: the FROM clause (tables and joins); key: the unique key expression. Both program constants.
    void setSource(const QString &from, const QString &key, const QList<Column> &columns);
    // where: program text with "?" for every value; values are bound. An empty where shows every row.
    void setFilter(const QString &where, const QVariantList &values = {});
    QString filter() const { return m_where; }
    QVariantList filterValues() const { return m_whereValues; }
    // Unknown fields are dropped (settings and clicks cannot put text into the SQL).
    void setSortKeys(const QList<SortKey> &keys);
    QList<SortKey> sortKeys() const { return m_sort; }
    // The customer default sort of the data module, checked against the columns.
    QList<SortKey> defaultSortKeys() const;
    void setRowStyler(RowStyler styler) { m_styler = std::move(styler); }
    // Gets every page as it is read (its keys and rows in column order), so that a styler can look up what
    // those rows need in one query instead of scanning the whole table up front.
    using PageObserver = std::function<void(const QList<QVariant> &keys, const QList<QVariantList> &rows)>;
    void setPageObserver(PageObserver observer) { m_pageObserver = std::move(observer); }
    // Turns a stored value into the text shown (dates in the short form, money with two decimals).
    using Formatter = std::function<QVariant(int column, const QVariant &value)>;
    void setFormatter(Formatter formatter) { m_formatter = std::move(formatter); }
    void setFooter(const QString &field, Aggregate aggregate);
    void setPageSize(int rows) { m_pageSize = qMax(16, rows); }
    void setMaxCachedPages(int pages) { m_maxPages = qMax(2, pages); }
    void setDatabase(const QSqlDatabase &db) { m_db = db; }

    // Counts again and drops the loaded pages.
    void reload();
    // Drops only the loaded pages (colours or values changed, the count did not).
    void refreshRows();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const QList<Column> &columns() const { return m_columns; }
    int columnOf(const QString &field) const; // -1 when unknown
    void setColumnTitle(const QString &field, const QString &title);
    QVariant keyAt(int row) const;
    QVariant value(int row, const QString &field) const;
    // Every key of the filtered rows in the current order (only the key column is read).
    QList<QVariant> allKeys() const;
    // The row of a key in the current order, -1 when it is not among the filtered rows.
    int rowOfKey(const QVariant &key) const;
    // The footer of a column over all filtered rows; invalid when the column has none.
    QVariant footerValue(int column) const;
    qint64 loadedPageCount() const { return m_pages.size(); }

signals:
    void reloaded();

private:
    struct Page {
        QList<QVariant> keys;
        QList<QVariantList> rows;
        quint64 lastUse = 0;
    };
    QString whereSql() const;
    QString orderSql(bool reversed) const;
    const Page *page(int pageNo) const;
    QSqlDatabase db() const;

    QString m_from;
    QString m_key;
    QList<Column> m_columns;
    QString m_where;
    QVariantList m_whereValues;
    QList<SortKey> m_sort;
    RowStyler m_styler;
    PageObserver m_pageObserver;
    Formatter m_formatter;
    QHash<QString, Aggregate> m_footers;
    int m_pageSize = 200;
    int m_maxPages = 40;
    int m_count = 0;
    QSqlDatabase m_db;
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_useClock = 0;
    mutable QHash<int, QVariant> m_footerCache;
};
