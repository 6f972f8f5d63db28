#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "data/Db.h"

// Names and queries of the customer search's substring index and of the staging owner column. The data
// layer creates both when the database is opened (SQLite: an FTS5 trigram table kept by triggers; a
// server: trigram indexes on the columns).
namespace CustomerSearchSchema {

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
