/*
 * Reads, saves and deletes supplier rows of S_GoodsProvider. columns() fixes one column order
 * shared by the SELECT, fromRow() and both INSERT and UPDATE, so a column added there is read and
 * written everywhere. An id of 0 marks a supplier not saved yet. remove() refuses a supplier that
 * purchase bills still name.
 */
#include "GoodsProviders.h"

#include "data/Sql.h"
#include "data/Transaction.h"

namespace GoodsProviders {
namespace {

QString selectSql()
{
    return QStringLiteral("SELECT GProviderID, ") + columns().join(QStringLiteral(", ")) +
           QStringLiteral(" FROM S_GoodsProvider");
}

// Column 0 is GProviderID, so field i is read from i + 1.
Provider fromRow(const QSqlQuery &q)
{
    Provider p;
    p.id = q.value(0).toLongLong();
    for (int i = 0; i < columns().size(); ++i)
        p.fields.insert(columns().at(i), q.value(i + 1).toString());
    return p;
}

} // namespace

const QStringList &columns()
{
    static const QStringList list{
        QStringLiteral("GProviderNo"), QStringLiteral("GProviderName"), QStringLiteral("GProviderAdd"),
        QStringLiteral("GWhatSale"),   QStringLiteral("GProviderLink"), QStringLiteral("GTel"),
        QStringLiteral("GMobileNo"),   QStringLiteral("GFax"),          QStringLiteral("GEmail"),
        QStringLiteral("GWeb"),        QStringLiteral("GOpenBank"),     QStringLiteral("GBankID"),
        QStringLiteral("GRateID"),     QStringLiteral("GbankName"),     QStringLiteral("GbankCard"),
        QStringLiteral("GRemark")};
    return list;
}

QList<Provider> all()
{
    QList<Provider> out;
    QSqlQuery q = Sql::exec(selectSql() + QStringLiteral(" ORDER BY GProviderNo, GProviderID"));
    while (q.next())
        out << fromRow(q);
    return out;
}

std::optional<Provider> byId(qint64 id)
{
    QSqlQuery q = Sql::exec(selectSql() + QStringLiteral(" WHERE GProviderID = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

qint64 save(const Provider &provider)
{
    QVariantList values;
    for (const QString &c : columns()) {
        const QString v = provider.fields.value(c);
        // An empty field is stored as Sql::nullText(), so empty text and null are written the same
        // way.
        values << (v.isEmpty() ? Sql::nullText() : QVariant(v));
    }
    if (provider.id == 0) {
        QStringList marks;
        for (int i = 0; i < columns().size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q =
            Sql::exec(QStringLiteral("INSERT INTO S_GoodsProvider(") + columns().join(QStringLiteral(", ")) +
                          QStringLiteral(") VALUES(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                      values);
        // A new supplier gets the id the insert produced.
        return Sql::lastInsertId(q);
    }
    QStringList sets;
    for (const QString &c : columns())
        sets << c + QStringLiteral(" = ?");
    Sql::run(QStringLiteral("UPDATE S_GoodsProvider SET ") + sets.join(QStringLiteral(", ")) +
                 QStringLiteral(" WHERE GProviderID = ?"),
             values + QVariantList{provider.id});
    return provider.id;
}

RemoveResult remove(qint64 id)
{
    // The checks and the delete share one transaction; either early return leaves before commit(),
    // with nothing deleted.
    Transaction tx;
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsProvider WHERE GProviderID = ?"), {id}) == 0)
        return RemoveResult::Missing;
    // Any S_BuyMaster row naming the supplier blocks the delete.
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_BuyMaster WHERE GProviderID = ?"), {id}) > 0)
        return RemoveResult::HasPurchases;
    Sql::run(QStringLiteral("DELETE FROM S_GoodsProvider WHERE GProviderID = ?"), {id});
    tx.commit();
    return RemoveResult::Removed;
}

// Removed has no refusal and gives an empty text.
QString removeRefusal(RemoveResult result)
{
    switch (result) {
    case RemoveResult::HasPurchases:
        return QStringLiteral("该供应商已经有供货记录，不能删除！");
    case RemoveResult::Missing:
        return QStringLiteral("记录不存在！");
    case RemoveResult::Removed:
        break;
    }
    return QString();
}

} // namespace GoodsProviders
