#include "DuplicateFinder.h"

#include "data/Sql.h"

namespace DuplicateFinder {

QStringList captions()
{
    return {QStringLiteral("手机号码重复"), QStringLiteral("姓名和联系电话同时重复"), QStringLiteral("姓名重复"),
            QStringLiteral("联系电话重复"), QStringLiteral("电子邮件重复")};
}

namespace {

Where single(const QString &column)
{
    return {QStringLiteral("c.%1 IN (SELECT %1 FROM S_CustomInfo WHERE %1 <> '' GROUP BY %1 HAVING COUNT(*) > 1)").arg(column),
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
    const Where w = where(kind);
    model.setFilter(w.sql);
    model.setSortKeys(w.sort);
}

QList<qint64> ids(Kind kind)
{
    const Where w = where(kind);
    QStringList order;
    for (const auto &k : w.sort)
        order << QStringLiteral("c.") + k.field;
    order << QStringLiteral("c.CustomId");
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT c.CustomId FROM S_CustomInfo c WHERE ") + w.sql +
                            QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    QList<qint64> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

} // namespace DuplicateFinder
