#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "data/Db.h"

// Statements with bound values only: no value from a user, a file, a device or the network ever becomes
// part of the SQL text. Every function throws DbError on failure.
namespace Sql {

// Prepares, binds the values in order ("?" placeholders) and runs; the query is positioned before the
// first row. Rows are read by column name, case-insensitively (value("CustomName")).
QSqlQuery exec(const QString &sql, const QVariantList &values = {}, QSqlDatabase db = Db::connection());
// Runs a statement that returns no rows; returns the number of rows it changed.
int run(const QString &sql, const QVariantList &values = {}, QSqlDatabase db = Db::connection());
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QString &sql, const QVariantList &values = {}, QSqlDatabase db = Db::connection());
qint64 count(const QString &sql, const QVariantList &values = {}, QSqlDatabase db = Db::connection());
// The key of the row an INSERT just added.
qint64 lastInsertId(const QSqlQuery &query);

// Escapes a user's text for "col LIKE ? ESCAPE '\'" so that % and _ are taken literally.
QString likeContains(const QString &text);
QString likeStartsWith(const QString &text);
inline const char *likeEscape()
{
    return " ESCAPE '\\'";
}

// Whether the statement failed on a unique index or primary key (SQLite and PostgreSQL codes).
bool isUniqueConflict(const QSqlError &error);

// A NULL for a column of the given type (QVariant() of the right meta type keeps drivers happy).
QVariant nullText();

} // namespace Sql
