/*
 * Finds customers whose mobile, name, telephone, e-mail, or name-and-telephone pair is shared with
 * another customer. where builds an IN-subquery filter and uses the compared columns as ascending
 * sort keys. apply uses those columns to fill a temporary table of the duplicated values for each
 * kind and filters the model against it. ids runs the where filter directly and lists keys in the
 * same order.
 */
#include "DuplicateFinder.h"

#include "data/Sql.h"

namespace DuplicateFinder {

QStringList captions()
{
    return {QStringLiteral("手机号码重复"), QStringLiteral("姓名和联系电话同时重复"), QStringLiteral("姓名重复"),
            QStringLiteral("联系电话重复"), QStringLiteral("电子邮件重复")};
}

namespace {

// The column fills every %1; for mobileNo the filter keeps customers whose non-blank mobileNo
// occurs more than once. false in the sort key means ascending.
Where single(const QString &column)
{
    return {QStringLiteral("c.%1 IN (SELECT %1 FROM S_CustomInfo WHERE %1 <> '' GROUP BY %1 HAVING COUNT(*) > 1)")
                .arg(column),
            {{column, false}}};
}

} // namespace

Where where(Kind kind)
{
    switch (kind) {
    case Kind::Mobile:
        return single(QStringLiteral("mobileNo"));
    case Kind::NameAndTel:
        // The pair itself, not a concatenation ("张三"+"123" and "张三1"+"23" are different customers).
        return {QStringLiteral("(c.CustomName, c.ContactTel) IN (SELECT CustomName, ContactTel FROM S_CustomInfo "
                               "WHERE CustomName <> '' AND ContactTel <> '' GROUP BY CustomName, ContactTel "
                               "HAVING COUNT(*) > 1)"),
                {{QStringLiteral("CustomName"), false}, {QStringLiteral("ContactTel"), false}}};
    case Kind::Name:
        return single(QStringLiteral("CustomName"));
    case Kind::Tel:
        return single(QStringLiteral("ContactTel"));
    case Kind::Email:
        return single(QStringLiteral("ContactEmail"));
    }
    return {};
}

void apply(PagedQueryModel &model, Kind kind)
{
    // The groups are found once, here, into a table of this connection; the count and every page then read
    // only the duplicated values instead of grouping the whole customer table again.
    const Where w = where(kind);
    QStringList columns; // the compared columns are the sort keys
    for (const auto &k : w.sort)
        columns << k.field;
    // Each kind has its own table, for example DupValues1 for NameAndTel. IF NOT EXISTS followed
    // by DELETE refills that table on a repeated call.
    const QString table = QStringLiteral("DupValues%1").arg(int(kind));
    QStringList values, conditions;
    for (int i = 0; i < columns.size(); ++i) {
        // The table's columns are v1, v2 and so on, one per compared column, and the IN test
        // matches them by position against c's columns.
        values << QStringLiteral("v%1").arg(i + 1);
        // Blank values are excluded, as in where, so empty fields never form a group.
        conditions << columns.at(i) + QStringLiteral(" <> ''");
    }
    const QString valueList = values.join(QStringLiteral(", "));
    const QString columnList = columns.join(QStringLiteral(", "));
    Sql::run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)").arg(table, valueList));
    Sql::run(QStringLiteral("DELETE FROM ") + table);
    Sql::run(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM S_CustomInfo WHERE %4 GROUP BY %3 HAVING COUNT(*) > 1")
                 .arg(table, valueList, columnList, conditions.join(QStringLiteral(" AND "))));
    QStringList qualified;
    for (const QString &c : columns)
        qualified << QStringLiteral("c.") + c;
    // One column is compared as a scalar; two are compared as a row value, which keeps name and
    // telephone paired.
    const QString lhs = qualified.size() == 1
                            ? qualified.first()
                            : QStringLiteral("(") + qualified.join(QStringLiteral(", ")) + QStringLiteral(")");
    model.setFilter(QStringLiteral("%1 IN (SELECT %2 FROM %3)").arg(lhs, valueList, table));
    model.setSortKeys(w.sort);
}

QList<qint64> ids(Kind kind)
{
    const Where w = where(kind);
    QStringList order;
    for (const auto &k : w.sort)
        order << QStringLiteral("c.") + k.field;
    // CustomId comes last to break ties inside a group, so the order is fully determined.
    order << QStringLiteral("c.CustomId");
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT c.CustomId FROM S_CustomInfo c WHERE ") + w.sql +
                            QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    QList<qint64> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

} // namespace DuplicateFinder
