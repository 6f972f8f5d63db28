/*
 * Colours customer grid rows. attach hooks the rules into a PagedQueryModel through a page
 * observer and a row styler, and both hold only a weak pointer, so once the rules are gone rows
 * get the default style. As each page is read, its distinct numbers are checked in grouped queries
 * and cached in m_shared, and style reads only that cache and the stored date bound.
 */
#include "CustomerRowRules.h"

#include "customers/CustomerRepository.h"
#include "data/Sql.h"

#include <QSet>

std::shared_ptr<CustomerRowRules> CustomerRowRules::attach(PagedQueryModel &model, int days, const QDate &today)
{
    auto rules = std::make_shared<CustomerRowRules>();
    // columnOf may give -1 when the model lacks a column, and a -1 index switches off the matching
    // rule.
    rules->m_mobileColumn = model.columnOf(QStringLiteral("mobileNo"));
    rules->m_alarmColumn = model.columnOf(QStringLiteral("AlarmDate"));
    rules->m_db = Db::connection();
    rules->setDays(days, today);
    // The model owns copies of these functions; the window keeps the rules alive as long as the model.
    std::weak_ptr<CustomerRowRules> weak = rules;
    model.setPageObserver([weak](const QList<QVariant> &, const QList<QVariantList> &rows) {
        if (auto r = weak.lock())
            r->pageRead(rows);
    });
    model.setRowStyler([weak](const QVariantList &row, const QVariant &) {
        auto r = weak.lock();
        return r ? r->style(row) : PagedQueryModel::RowStyle{};
    });
    return rules;
}

void CustomerRowRules::setDays(int days, const QDate &today)
{
    // Negative days become 0, and the bound is recomputed so that style compares against the new
    // limit.
    m_days = qMax(0, days);
    m_bound = CustomerRepository::notContactedBound(m_days, today);
}

void CustomerRowRules::pageRead(const QList<QVariantList> &rows)
{
    if (m_mobileColumn < 0)
        return;
    QStringList mobiles;
    for (const QVariantList &row : rows) {
        const QString m = row.value(m_mobileColumn).toString();
        if (!m.isEmpty())
            mobiles << m;
    }
    // Empty and duplicate numbers are dropped, and every checked number is cached as true or
    // false, so later pages only add to the cache.
    mobiles.removeDuplicates();
    const QSet<QString> shared = sharedAmong(mobiles, m_db);
    for (const QString &m : std::as_const(mobiles))
        m_shared.insert(m, shared.contains(m));
}

PagedQueryModel::RowStyle CustomerRowRules::style(const QVariantList &row) const
{
    PagedQueryModel::RowStyle s;
    // Red for a shared number wins over green. Green needs at least one day and a non-empty
    // AlarmDate text that sorts before the bound, the same test countNotContacted makes in SQL.
    if (m_mobileColumn >= 0 && isShared(row.value(m_mobileColumn).toString())) {
        s.foreground = Qt::red;
    } else if (m_days >= 1 && m_alarmColumn >= 0) {
        const QString alarm = row.value(m_alarmColumn).toString();
        if (!alarm.isEmpty() && alarm < m_bound)
            s.foreground = QColor(0, 128, 0);
    }
    return s;
}

QSet<QString> CustomerRowRules::sharedAmong(const QStringList &mobiles, QSqlDatabase db)
{
    QSet<QString> out;
    // In chunks well below the engines' bound-value limits; a page is one chunk.
    constexpr int kChunk = 400;
    // With 900 numbers this runs three queries of at most 400, 400 and 100 values.
    for (int at = 0; at < mobiles.size(); at += kChunk) {
        const QStringList part = mobiles.mid(at, kChunk);
        QVariantList values;
        for (const QString &m : part)
            if (!m.isEmpty())
                values << m;
        if (values.isEmpty())
            continue;
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT mobileNo FROM S_CustomInfo WHERE mobileNo IN (%1) "
                                               "GROUP BY mobileNo HAVING COUNT(*) > 1")
                                    .arg(QStringLiteral("?,").repeated(values.size()).chopped(1)),
                                values, db);
        while (q.next())
            out.insert(q.value(0).toString());
    }
    return out;
}

CustomerRowRules::Counts CustomerRowRules::counts(int days, const QDate &today, QSqlDatabase db)
{
    Counts c;
    // Grouped over the mobile index only; the rows themselves are never read.
    c.sharedMobile =
        Sql::count(QStringLiteral("SELECT COALESCE(SUM(n), 0) FROM (SELECT COUNT(*) AS n FROM "
                                  "S_CustomInfo WHERE mobileNo > '' GROUP BY mobileNo HAVING COUNT(*) > 1) g"),
                   {}, db);
    // sharedMobile sums the group sizes, so two customers sharing one number count 2; notContacted
    // stays 0 when days is below 1.
    if (days >= 1)
        c.notContacted =
            Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo WHERE AlarmDate > '' AND AlarmDate < ?"),
                       {CustomerRepository::notContactedBound(days, today)}, db);
    return c;
}
