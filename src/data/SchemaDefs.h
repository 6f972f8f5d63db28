#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Portable column types; the dialect turns them into each engine's SQL.
// YesNo follows the old engine's bit semantics: never null, false by default.
enum class ColType { Counter, Integer, SmallInt, Real, Float, Currency, DateTime, YesNo, VarChar, Memo };

struct ColumnDef {
    ColumnDef() = default;
    ColumnDef(QString name, ColType type, int length = 0)
        : name(std::move(name))
        , type(type)
        , length(length)
    {
    }

    QString name;
    ColType type = ColType::Integer;
    int length = 0; // VarChar only
    // Optional attributes; most columns use none of them.
    bool notNull = false;
    bool primaryKey = false; // a key whose values the program allocates itself (a Counter is always the key)
    bool defaultNow = false; // filled with the current local date and time when an insert leaves it out
    QString defaultValue;    // portable SQL literal used when an insert leaves the column out, e.g. "0"
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
};

class Dialect;

struct IndexDef {
    QString name; // e.g. "IX_CustomInfo_MobileNo"
    QString table;
    QStringList columns; // the columns it reads; it is made only once they all exist
    // When set, the index is over these expressions (in the engine's spelling) instead of the columns.
    QStringList (*expressions)(const Dialect &dialect) = nullptr;
    QString where; // a partial index's condition, portable SQL
    // A unique index, under which the engine refuses a second row with the same values. A database whose rows
    // already repeat a value keeps working with a plain index named plainName (the failure is logged) until its
    // rows allow the unique one, which then replaces the plain one.
    bool unique = false;
    QString plainName;
};

// A substring index over text columns of a table, kept in step with it by the engine: on SQLite an FTS5
// trigram table (external content, keyed by the table's integer key) with triggers, on a server trigram
// indexes on the columns themselves.
struct SubstringIndexDef {
    QString name; // the FTS table on SQLite, the index name prefix on a server
    QString table;
    QString key; // the table's integer key
    QStringList columns;
};

// Every one- and two-character piece of a few short text columns, for searches too short for the substring
// index. On SQLite a table of (group, piece, key) rows kept by triggers; a server has none and scans.
struct GramIndexDef {
    QString name; // the table of pieces; its triggers are named after it
    QString table;
    QString key; // the table's integer key
    // Columns that are always searched together share a group; a piece is stored once per group and row,
    // with the group's position in this list.
    QList<QStringList> groups;
};

// A column that is not part of the versioned schema: added at any open where it is missing.
struct OpenColumnDef {
    QString table;
    ColumnDef column;
};

namespace SchemaDefs {
// Tables of the 3.0 base database, as the template held them.
const QList<TableDef> &baseTables();
// A table that an upgrade step creates, with its columns at creation; asserts on an unknown name.
const TableDef &createdTable(const QString &name);
// Indexes that the program's lookups need (mobile number, telephone, customer number, category, dates,
// bill numbers, foreign keys such as SaleNo/CustomId). Created after the chain with IF NOT EXISTS, so they may name
// columns that the upgrade steps add.
const QList<IndexDef> &indexes();
// Indexes of earlier versions that a wider one replaced; dropped at open.
const QStringList &obsoleteIndexes();
// The program's own bookkeeping tables outside the versioned schema: made at any open where missing.
const QList<TableDef> &openTables();
// Columns ensured at every open, after the upgrade chain.
const QList<OpenColumnDef> &openColumns();
// Substring indexes ensured at every open, after the upgrade chain.
const QList<SubstringIndexDef> &substringIndexes();
// The customer search's index over the text columns of S_CustomInfo.
const SubstringIndexDef &customerSearchIndex();
// The short-text indexes ensured at every open, after the substring indexes.
const QList<GramIndexDef> &gramIndexes();
// The customer search's index of one- and two-character pieces of the phone numbers and the name.
const GramIndexDef &customerGramIndex();
// Expressions over Events that indexes keep and the planner's queries must spell the same way: when the alarm
// of an event goes off (start less its advance), the month and day of its start, its length in seconds.
QString eventAlarmTimeSql(const Dialect &dialect);
QString eventMonthDaySql(const Dialect &dialect);
QString eventLengthSql(const Dialect &dialect);
// The column of the recipient staging tables that holds the operator who staged the row.
QString stagingOwnerColumn();
} // namespace SchemaDefs
