/*
 * Reads and writes the goods categories in S_GoodsType through the Sql helpers. The two selects
 * share fromRow, so their column order must stay GoodsTypeId, TypeNo, TypeName, TypeRemark.
 * checkSave is meant to run before save. remove guards the delete with two counts inside one
 * transaction, and removeRefusal turns its result into the text the user sees.
 */
#include "GoodsTypes.h"

#include "data/Sql.h"
#include "data/Transaction.h"

namespace GoodsTypes {
namespace {

Type fromRow(const QSqlQuery &q)
{
    Type t;
    t.id = q.value(0).toLongLong();
    t.number = q.value(1).toString();
    t.name = q.value(2).toString();
    t.remark = q.value(3).toString();
    return t;
}

QVariant textOrNull(const QString &text)
{
    // Empty text is bound as Sql::nullText(), so a blank number or remark is not stored as an
    // empty string.
    return text.isEmpty() ? Sql::nullText() : QVariant(text);
}

} // namespace

QList<Type> all()
{
    QList<Type> out;
    // GoodsTypeId breaks ties, so categories with equal or null numbers still come out in a fixed
    // order.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT GoodsTypeId, TypeNo, TypeName, TypeRemark FROM S_GoodsType "
                                           "ORDER BY TypeNo, GoodsTypeId"));
    while (q.next())
        out << fromRow(q);
    return out;
}

std::optional<Type> byId(qint64 id)
{
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT GoodsTypeId, TypeNo, TypeName, TypeRemark FROM S_GoodsType WHERE GoodsTypeId = ?"),
        {id});
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

QList<qint64> idsNamed(const QString &name)
{
    QList<qint64> ids;
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT GoodsTypeId FROM S_GoodsType WHERE TypeName = ? ORDER BY GoodsTypeId"),
                  {name.trimmed()});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

QString checkSave(const Type &type)
{
    const QString name = type.name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("请填写类别名称。");
    // Excluding the category's own id lets an edited category keep its name while still refusing
    // another category's name.
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsType WHERE TypeName = ? AND GoodsTypeId <> ?"),
                   {name, type.id}) > 0)
        return QStringLiteral("该类别名称已存在。");
    return QString();
}

qint64 save(const Type &type)
{
    // Number and name are trimmed but the remark is kept as typed; the same list feeds the insert
    // and, with the id appended, the update.
    const QVariantList values{textOrNull(type.number.trimmed()), type.name.trimmed(), textOrNull(type.remark)};
    if (type.id == 0) {
        QSqlQuery q =
            Sql::exec(QStringLiteral("INSERT INTO S_GoodsType(TypeNo, TypeName, TypeRemark) VALUES(?, ?, ?)"), values);
        return Sql::lastInsertId(q);
    }
    Sql::run(QStringLiteral("UPDATE S_GoodsType SET TypeNo = ?, TypeName = ?, TypeRemark = ? WHERE GoodsTypeId = ?"),
             values + QVariantList{type.id});
    return type.id;
}

RemoveResult remove(qint64 id)
{
    // Checked and deleted in one transaction, so that goods saved into it meanwhile are not orphaned.
    Transaction tx;
    // Missing is reported before HasGoods; both early returns leave without calling commit, so
    // nothing is deleted.
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsType WHERE GoodsTypeId = ?"), {id}) == 0)
        return RemoveResult::Missing;
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsLib WHERE GoodsTypeId = ?"), {id}) > 0)
        return RemoveResult::HasGoods;
    Sql::run(QStringLiteral("DELETE FROM S_GoodsType WHERE GoodsTypeId = ?"), {id});
    tx.commit();
    return RemoveResult::Removed;
}

QString removeRefusal(RemoveResult result)
{
    switch (result) {
    case RemoveResult::HasGoods:
        return QStringLiteral("该商品类别下已经录入商品，不能删除！");
    case RemoveResult::Missing:
        return QStringLiteral("记录不存在！");
    case RemoveResult::Removed:
        break;
    }
    return QString();
}

} // namespace GoodsTypes
