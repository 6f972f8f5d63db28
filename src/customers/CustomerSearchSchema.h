#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "data/Db.h"

// Names and queries of the customer search's indexes and of the staging owner column. The data layer
// creates them when the database is opened (SQLite: an FTS5 trigram table and a table of one- and
// two-character pieces, both kept by triggers; a server: trigram indexes on the columns).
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

// The short-text index: its table, and the group whose columns are exactly the given ones (-1: none).
QString gramTable();
int gramGroup(const QStringList &columns);
// True when a text of this length is looked up through the short-text index (one or two characters).
bool gramIndexable(const QString &text);
// A condition on the customer key (the alias c) that keeps the rows whose group holds the text: for one
// character every piece that starts with it, for two the piece itself; its values are appended. Empty
// (nothing appended) when the text is in so many customers that reading them all is faster.
QString gramCondition(QSqlDatabase db, int group, const QString &text, QVariantList &values);
// Below this many pieces the short-text index is always used, whatever the share of the customers.
inline constexpr qint64 kGramNarrowsBelow = 1000;
// Whether the database keeps the short-text index (SQLite) or searches short text by LIKE alone.
bool usesGrams(QSqlDatabase db = Db::connection());

// The column that ties a staged recipient row to the operator who staged it.
QString ownerColumn();

} // namespace CustomerSearchSchema
