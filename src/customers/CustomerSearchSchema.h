#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include "data/Db.h"

// What the customer search needs beyond the base schema, created idempotently: a substring index over the
// searchable text columns of S_CustomInfo, kept in step by triggers (SQLite: an FTS5 trigram table; a
// server: pg_trgm indexes), and the owner column of the two recipient staging tables.
namespace CustomerSearchSchema {

// Safe to call on every open and before every search; cheap when everything is in place. Throws DbError.
void ensure(QSqlDatabase db = Db::connection());

// Text columns of S_CustomInfo that the substring index covers, as declared.
const QStringList &indexedColumns();
// The FTS table of the SQLite index.
QString ftsTable();
// True when conditions on text of this length can use the index (three characters or more).
bool indexable(const QString &text);
// An FTS5 query: each text, quoted, must occur in one of the given columns.
QString ftsQuery(const QList<QPair<QStringList, QString>> &terms);
// Whether the database is SQLite (an FTS prefilter is used) or a server (LIKE uses the trigram index).
bool usesFts(QSqlDatabase db = Db::connection());

// The column that ties a staged recipient row to the operator who staged it.
QString ownerColumn();

} // namespace CustomerSearchSchema
