/*
 * Thin helpers over QSqlQuery that prepare a statement, bind values by position and throw DbError
 * carrying the SQL text when prepare or execute fails; run, scalar and count all go through exec.
 * The LIKE helpers escape user text so it matches literally, and isUniqueConflict sorts a driver
 * error by its native code.
 */
#include "data/Sql.h"

#include "data/DbError.h"

#include <QSqlError>

namespace Sql {

QSqlQuery exec(const QString &sql, const QVariantList &values, QSqlDatabase db)
{
    QSqlQuery q(db);
    // Forward-only: rows can be read once, in order, so the driver need not cache them.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(q.lastError().text(), sql);
    // Bound in list order, so the nth value fills the nth "?".
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(q.lastError().text(), sql);
    return q;
}

int run(const QString &sql, const QVariantList &values, QSqlDatabase db)
{
    QSqlQuery q = exec(sql, values, db);
    return q.numRowsAffected();
}

QVariant scalar(const QString &sql, const QVariantList &values, QSqlDatabase db)
{
    QSqlQuery q = exec(sql, values, db);
    // No row gives an invalid QVariant, which count then turns into 0.
    return q.next() ? q.value(0) : QVariant();
}

qint64 count(const QString &sql, const QVariantList &values, QSqlDatabase db)
{
    return scalar(sql, values, db).toLongLong();
}

qint64 lastInsertId(const QSqlQuery &query)
{
    return query.lastInsertId().toLongLong();
}

namespace {
// Puts a backslash before %, _ and the backslash itself, the escape character likeEscape declares:
// 50%_off becomes 50\%\_off.
QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}
} // namespace

QString likeContains(const QString &text)
{
    // "a_b" gives "%a\_b%", which matches any value containing a_b literally and not a-b.
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}
QString likeStartsWith(const QString &text)
{
    return escapeLike(text) + QLatin1Char('%');
}

QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

bool isUniqueConflict(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    // PostgreSQL's unique_violation; SQLite's extended codes for a unique index and a primary key, or its plain
    // constraint code with the engine's text.
    return code == QLatin1String("23505") || code == QLatin1String("2067") || code == QLatin1String("1555") ||
           (code == QLatin1String("19") && error.text().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive));
}

} // namespace Sql
