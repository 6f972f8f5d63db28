#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "data/SchemaDefs.h"

// Everything that differs between SQLite (the embedded database) and PostgreSQL (a shared server):
// column types, auto ids, schema changes, upserts, substring search. The rest of the program writes
// SQL that both engines run.
class Dialect
{
public:
    virtual ~Dialect() = default;

    static const Dialect &forDriver(const QString &driverName);
    static const Dialect &sqlite();
    static const Dialect &postgres();

    virtual QString name() const = 0;
    virtual QString columnType(const ColumnDef &column) const = 0;
    virtual QString beginWriteSql() const = 0;
    // The default that stamps the local date and time as ISO text.
    virtual QString nowDefault() const = 0;
    // A whole column definition: name, type and its attributes.
    QString columnSql(const ColumnDef &column) const;

    QString createTableSql(const TableDef &table) const;
    QString addColumnSql(const QString &table, const ColumnDef &column) const;
    QString dropColumnSql(const QString &table, const QString &column) const;
    QString createIndexSql(const IndexDef &index) const;

    // Expressions that both engines can index (deterministic on SQLite, immutable on a server); a query reaches
    // such an index only when it spells the expression exactly as the index does.
    // The date and time `minutes` minutes before dateTime, comparable with stored dates and bound values.
    virtual QString minusMinutesSql(const QString &dateTime, const QString &minutes) const = 0;
    // The seconds from one date and time to another.
    virtual QString secondsBetweenSql(const QString &from, const QString &to) const = 0;
    // Month * 100 + day of a date, as an integer.
    virtual QString monthDaySql(const QString &dateTime) const = 0;
    // The seconds since midnight of a date and time's clock reading, as an integer.
    virtual QString secondsOfDaySql(const QString &dateTime) const = 0;

    // Introspection, case-insensitive on names.
    virtual bool tableExists(QSqlDatabase db, const QString &table) const = 0;
    virtual QStringList columns(QSqlDatabase db, const QString &table) const = 0;
    bool columnExists(QSqlDatabase db, const QString &table, const QString &column) const;
    // The declared type of a column, upper case ("VARCHAR(50)", "INTEGER"); empty when missing.
    virtual QString declaredType(QSqlDatabase db, const QString &table, const QString &column) const = 0;
    // Changes a column's type keeping its data (converted where the engine converts). Throws DbError.
    // Must run inside the caller's transaction.
    virtual void changeColumnType(QSqlDatabase db, const QString &table, const QString &column,
                                  const ColumnDef &newType) const = 0;

    // Substring search: SQLite answers it from an FTS5 trigram table joined by rowid; a server runs LIKE on
    // columns that carry trigram indexes.
    virtual bool usesFtsIndex() const = 0;

    // A condition true when the text column holds only the digits 0-9 (at least one), so that a CAST or a
    // numeric comparison never meets other text (a server refuses to cast it).
    virtual QString digitsOnly(const QString &column) const = 0;
    // Creates the index when it is missing or was made for another column list, filling it from the table;
    // cheap when it is in place. Runs in the caller's transaction. Throws DbError.
    virtual void ensureSubstringIndex(QSqlDatabase db, const SubstringIndexDef &index) const = 0;

    // The index of one- and two-character pieces (see GramIndexDef): whether this engine keeps one, and making
    // sure it is in place, built and filled from the table when missing or made for other columns, as
    // ensureSubstringIndex does. A server keeps none. Throws DbError.
    virtual bool usesGramIndex() const = 0;
    virtual void ensureGramIndex(QSqlDatabase db, const GramIndexDef &index) const = 0;

    // The declared maximum length in characters of each text column that has one, by lower-case name.
    virtual QHash<QString, int> textLengths(QSqlDatabase db, const QString &table) const = 0;

    // The statements that create a row trigger when it is missing. when is "AFTER INSERT" and the like; body is
    // statements ending in ";" that both engines run, reading NEW and OLD.
    virtual QStringList createRowTriggerSql(const QString &name, const QString &when, const QString &table,
                                            const QString &body) const = 0;

    // "INSERT ... ON CONFLICT (key) DO UPDATE": both engines spell it the same way.
    QString upsertSql(const QString &table, const QStringList &columns, const QStringList &keyColumns) const;
};
