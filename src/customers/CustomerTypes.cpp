/*
 * Reads and writes the customer types in S_CustomType, turning the stored fee into whole fen and
 * back through Money. all, names and first share the TypeId order, so the first type listed is
 * also the one first returns. save updates a type whose id is positive and inserts any other,
 * returning the key.
 */
#include "CustomerTypes.h"

#include "common/Money.h"
#include "data/Sql.h"

namespace CustomerTypes {

QList<Type> all()
{
    QList<Type> out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT TypeId, CustomType, fee, remark FROM S_CustomType ORDER BY TypeId"));
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), Money::toFen(q.value(2).toDouble()),
                    q.value(3).toString()});
    return out;
}

QStringList names()
{
    QStringList out;
    for (const Type &t : all())
        out << t.name;
    return out;
}

QString first()
{
    return Sql::scalar(QStringLiteral("SELECT CustomType FROM S_CustomType ORDER BY TypeId LIMIT 1")).toString();
}

qint64 save(const Type &t)
{
    if (t.id > 0) {
        Sql::run(QStringLiteral("UPDATE S_CustomType SET CustomType = ?, fee = ?, remark = ? WHERE TypeId = ?"),
                 {t.name, Money::fromFen(t.feeFen), t.remark, t.id});
        return t.id;
    }
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_CustomType(CustomType, fee, remark) VALUES(?, ?, ?)"),
                            {t.name, Money::fromFen(t.feeFen), t.remark});
    // A new type's id comes from the insert itself, so the caller gets the key the database
    // assigned.
    return Sql::lastInsertId(q);
}

void remove(qint64 id)
{
    Sql::run(QStringLiteral("DELETE FROM S_CustomType WHERE TypeId = ?"), {id});
}

} // namespace CustomerTypes
