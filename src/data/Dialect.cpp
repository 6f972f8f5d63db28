/*
 * Two SQL dialects, SQLite and PostgreSQL, sit behind one Dialect interface. Each produces column
 * declarations, date expressions, schema lookups and the upkeep of search indexes. The shared base
 * methods at the end build CREATE TABLE, ADD COLUMN, index and upsert text through the virtual
 * columnType and nowDefault, so one table definition serves both engines. Each dialect is a single
 * function-local static, and forDriver picks one by driver name. The SQLite search indexes are
 * derived tables kept current by triggers; remakeUnlessCurrent compares their stored SQL text so
 * they are rebuilt and refilled only when their definition changed.
 */
#include "data/Dialect.h"

#include "data/DbError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Every schema change in this file goes through here, so a failed statement throws DbError with
// its SQL as the statement, and the steps after it in the caller do not run.
void runOrThrow(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(q.lastError().text(), sql);
}

// The statement that made a table, index or trigger, as SQLite keeps it; empty when there is none.
QString storedSql(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    // Unlike the lower() lookups further down, this compares names exactly, so derived tables and
    // triggers must be looked up with the spelling they were created with. A failed query throws;
    // no matching row gives an empty string.
    q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"));
    q.addBindValue(name);
    if (!q.exec())
        throw DbError(q.lastError().text(), q.lastQuery());
    return q.next() ? q.value(0).toString() : QString();
}

// The names of the insert, delete and update triggers that keep a derived table.
QStringList keeperTriggerNames(const QString &table)
{
    // The order insert, delete, update must match the order of the trigger statements that callers
    // pass to remakeUnlessCurrent.
    return {table + QStringLiteral("_ai"), table + QStringLiteral("_ad"), table + QStringLiteral("_au")};
}

// A derived table is current when it and its triggers were made by exactly these statements. Otherwise
// (missing, half made, or made for another column list: a table rebuilt by a type change loses its
// triggers) it is dropped with its triggers and made empty again; the caller fills it, then adds the
// triggers. False when it was current and nothing was done.
bool remakeUnlessCurrent(QSqlDatabase db, const QString &name, const QString &create, const QStringList &triggers)
{
    const QStringList names = keeperTriggerNames(name);
    // The comparison is exact text, so any change in whitespace or column order counts as out of
    // date. Example: the table matches but the update trigger is gone, so storedSql returns an
    // empty string, the loop stops there, and all three triggers and the table are dropped.
    bool current = storedSql(db, name) == create;
    for (int i = 0; current && i < names.size(); ++i)
        current = storedSql(db, names.at(i)) == triggers.at(i);
    if (current)
        return false;
    // IF EXISTS keeps the drops harmless when only some of the pieces exist.
    for (const QString &n : names)
        runOrThrow(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + n);
    runOrThrow(db, QStringLiteral("DROP TABLE IF EXISTS ") + name);
    // The table is returned empty and without keeper triggers. If the caller does not then fill it
    // and create the triggers, the next call finds them missing and rebuilds again.
    runOrThrow(db, create);
    return true;
}

class SqliteDialect : public Dialect
{
public:
    QString name() const override { return QStringLiteral("sqlite"); }

    // VarChar with a length of zero or less gets 255, so a length of 0 gives VARCHAR(255). The
    // return after the switch covers values outside the enum.
    QString columnType(const ColumnDef &c) const override
    {
        switch (c.type) {
        case ColType::Counter:
            // Counter carries its own primary key, so columnSql adds nothing more to it.
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case ColType::Integer:
            return QStringLiteral("INTEGER");
        case ColType::SmallInt:
            return QStringLiteral("SMALLINT");
        case ColType::Real:
            return QStringLiteral("REAL");
        case ColType::Float:
            return QStringLiteral("FLOAT");
        case ColType::Currency:
            return QStringLiteral("NUMERIC");
        case ColType::DateTime:
            return QStringLiteral("DATETIME"); // ISO text, compares as text
        case ColType::YesNo:
            return QStringLiteral("SMALLINT"); // -1 true, 0 false, as the stored data has it
        case ColType::VarChar:
            return QStringLiteral("VARCHAR(%1)").arg(c.length > 0 ? c.length : 255);
        case ColType::Memo:
            return QStringLiteral("TEXT");
        }
        return QStringLiteral("TEXT");
    }

    // IMMEDIATE takes the write lock at BEGIN, so a busy database is reported when the transaction
    // starts, not later when a read turns into a write.
    QString beginWriteSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

    // datetime() is deterministic as long as it is given no 'now' and no time-zone modifier.
    QString minusMinutesSql(const QString &dateTime, const QString &minutes) const override
    {
        // Both arguments are SQL expressions pasted into the text, not bound values. The count is
        // negated in SQL: a minutes expression of 30 becomes datetime(x, '-30 minutes'), and a
        // negative count moves the time forward.
        return QStringLiteral("datetime(%1, (-(%2)) || ' minutes')").arg(dateTime, minutes);
    }
    QString secondsBetweenSql(const QString &from, const QString &to) const override
    {
        // julianday gives fractional days, and times 86400 gives seconds as a real number. The
        // result is positive when to is later than from, the same order as the Postgres version.
        return QStringLiteral("((julianday(%2) - julianday(%1)) * 86400.0)").arg(from, to);
    }
    QString monthDaySql(const QString &dateTime) const override
    {
        // This depends on the ISO text layout: substr(…, 6, 2) is the month and substr(…, 9, 2) is
        // the day. Month 07 and day 15 give 7*100+15 = 715, so the values sort by month and then
        // by day, whatever the year.
        return QStringLiteral("(CAST(substr(%1, 6, 2) AS INTEGER) * 100 + CAST(substr(%1, 9, 2) AS INTEGER))")
            .arg(dateTime);
    }
    QString secondsOfDaySql(const QString &dateTime) const override
    {
        // Positions 12, 15 and 18 are the hour, minute and second of 'YYYY-MM-DD HH:MM:SS'.
        // 13:05:09 gives 13*3600+5*60+9 = 47109. Text holding only a date gives 0, because CAST(''
        // AS INTEGER) is 0.
        return QStringLiteral("(CAST(substr(%1, 12, 2) AS INTEGER) * 3600 + CAST(substr(%1, 15, 2) AS INTEGER) * 60 + "
                              "CAST(substr(%1, 18, 2) AS INTEGER))")
            .arg(dateTime);
    }
    // Local time in the same 'YYYY-MM-DD HH:MM:SS' text that the substr positions above expect.
    QString nowDefault() const override { return QStringLiteral("(datetime('now','localtime'))"); }

    bool tableExists(QSqlDatabase db, const QString &table) const override
    {
        QSqlQuery q(db);
        // Matches in any case. A failed query reads as a missing table.
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"));
        q.addBindValue(table);
        return q.exec() && q.next();
    }

    QStringList columns(QSqlDatabase db, const QString &table) const override
    {
        QStringList names;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        q.addBindValue(table);
        if (q.exec())
            while (q.next())
                names << q.value(0).toString();
        return names;
    }

    QString declaredType(QSqlDatabase db, const QString &table, const QString &column) const override
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE lower(name)=lower(?)"));
        q.addBindValue(table);
        q.addBindValue(column);
        // Upper-cased so callers can compare with upper-case type names. It is empty when the
        // table or column is not found.
        if (q.exec() && q.next())
            return q.value(0).toString().toUpper();
        return QString();
    }

    // SQLite cannot change a column's type in place: rebuild the table with the new declaration and copy
    // the rows across, converting the changed column, then restore its indexes and triggers.
    void changeColumnType(QSqlDatabase db, const QString &table, const QString &column,
                          const ColumnDef &newType) const override
    {
        struct Info {
            QString name, type, dflt;
            bool notNull = false;
            int pk = 0;
        };
        QList<Info> infos;
        QString realTable;
        {
            QSqlQuery q(db);
            // This finds the stored spelling of the table name, because the later statements quote
            // it and the rename has to bring back exactly that name.
            q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"));
            q.addBindValue(table);
            if (!q.exec() || !q.next())
                throw DbError(QStringLiteral("no such table: ") + table);
            realTable = q.value(0).toString();
        }
        QString autoSql;
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"));
            q.addBindValue(realTable);
            if (q.exec() && q.next())
                autoSql = q.value(0).toString().toUpper();
        }
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"));
            q.addBindValue(realTable);
            if (!q.exec())
                throw DbError(q.lastError().text());
            while (q.next())
                infos.append({q.value(0).toString(), q.value(1).toString(), q.value(3).toString(),
                              q.value(2).toInt() != 0, q.value(4).toInt()});
        }
        bool found = false;
        QStringList defs, names, selects;
        for (const Info &i : infos) {
            const bool changed = i.name.compare(column, Qt::CaseInsensitive) == 0;
            found = found || changed;
            QString def = QLatin1Char('"') + i.name + QStringLiteral("\" ");
            // On an AUTOINCREMENT table the key column is declared again as INTEGER PRIMARY KEY
            // AUTOINCREMENT. Its declared type, NOT NULL and default are not carried over, and a
            // new type asked for that column is not used.
            if (i.pk && autoSql.contains(QLatin1String("AUTOINCREMENT")))
                def += QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            else {
                def += changed ? columnType(newType) : i.type;
                if (i.pk)
                    def += QStringLiteral(" PRIMARY KEY");
                if (i.notNull)
                    def += QStringLiteral(" NOT NULL");
                // The pragma gives an expression default without its parentheses; they are needed back.
                if (!i.dflt.isEmpty())
                    def += QStringLiteral(" DEFAULT (") + i.dflt + QLatin1Char(')');
            }
            defs << def;
            names << QLatin1Char('"') + i.name + QLatin1Char('"');
            if (changed) {
                const QString quoted = QLatin1Char('"') + i.name + QLatin1Char('"');
                QString cast;
                switch (newType.type) {
                case ColType::Integer:
                case ColType::SmallInt:
                    // Blank text becomes NULL instead of 0. ' ' gives NULL, '12' gives 12, and
                    // '12abc' gives 12, because SQLite casts the leading number of the text.
                    cast = QStringLiteral("CASE WHEN %1 IS NULL OR trim(%1)='' THEN NULL ELSE CAST(%1 AS INTEGER) END")
                               .arg(quoted);
                    break;
                case ColType::Real:
                case ColType::Float:
                case ColType::Currency:
                    cast = QStringLiteral("CASE WHEN %1 IS NULL OR trim(%1)='' THEN NULL ELSE CAST(%1 AS REAL) END")
                               .arg(quoted);
                    break;
                // Other target types copy the value unchanged and leave the conversion to the new
                // column's affinity.
                default:
                    cast = quoted;
                }
                selects << cast;
            } else {
                selects << names.last();
            }
        }
        // found is known only after the whole scan. Nothing has been written yet, so this throw
        // leaves the table as it was.
        if (!found)
            throw DbError(QStringLiteral("no such column: ") + column);

        QStringList extras; // indexes and triggers to restore
        {
            QSqlQuery q(db);
            // Dropping the table drops its indexes and triggers, so their text is collected first.
            // sql IS NOT NULL leaves out the automatic indexes of UNIQUE and PRIMARY KEY
            // constraints, which the new declaration creates again by itself.
            q.prepare(QStringLiteral(
                "SELECT sql FROM sqlite_master WHERE type IN ('index','trigger') AND tbl_name=? AND sql IS NOT NULL"));
            q.addBindValue(realTable);
            if (q.exec())
                while (q.next())
                    extras << q.value(0).toString();
        }
        // The name must be free before the rename, so the order is: create the copy, fill it, drop
        // the original, rename, then run the saved index and trigger statements against the
        // restored name.
        const QString tmp = realTable + QStringLiteral("__rebuild");
        runOrThrow(db, QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(tmp, defs.join(QStringLiteral(", "))));
        runOrThrow(db, QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%4\"")
                           .arg(tmp, names.join(QLatin1Char(',')), selects.join(QLatin1Char(',')), realTable));
        runOrThrow(db, QStringLiteral("DROP TABLE \"%1\"").arg(realTable));
        runOrThrow(db, QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(tmp, realTable));
        for (const QString &sql : extras)
            runOrThrow(db, sql);
    }

    bool usesFtsIndex() const override { return true; }

    QString digitsOnly(const QString &column) const override
    {
        // GLOB '*[^0-9]*' matches any text holding a non-digit, and NOT turns that into "digits
        // only". An empty string would pass the GLOB test, so it is excluded on its own. '0123' is
        // true, '12-3' is false, '' is false, and NULL gives NULL, which a WHERE treats as false.
        return QStringLiteral("(%1 <> '' AND %1 NOT GLOB '*[^0-9]*')").arg(column);
    }

    bool usesGramIndex() const override { return true; }

    void ensureGramIndex(QSqlDatabase db, const GramIndexDef &ix) const override
    {
        // The pieces of a value: substr(v, i, 2) at every position, so the last one is a single character.
        // Lower-cased as LIKE compares; a row holds each piece of a group once.
        const auto pieces = [](const QString &value) {
            // i runs from 1 to the length, so 'AbC' gives 'ab', 'bc' and 'c'. A NULL or empty
            // value fails length > 0 and gives no rows.
            return QStringLiteral("(WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(%1) > 0 UNION ALL SELECT i + 1 "
                                  "FROM p WHERE i < length(%1)) SELECT lower(substr(%1, i, 2)) AS Gram FROM p)")
                .arg(value);
        };
        QString insertNew, deleteOld;
        // The key is watched as well, so an update that changes a row's key also moves its
        // entries.
        QStringList watched{ix.key};
        for (int g = 0; g < ix.groups.size(); ++g) {
            for (const QString &c : ix.groups.at(g)) {
                watched << c;
                // OR IGNORE folds repeated pieces into one row under the (Grp, Gram, key) primary
                // key. 'aaa' gives 'aa', 'aa' and 'a', which become two rows. Columns in the same
                // group share their rows in the same way.
                insertNew += QStringLiteral("INSERT OR IGNORE INTO %1(Grp, Gram, %2) SELECT %3, Gram, new.%2 FROM %4; ")
                                 .arg(ix.name, ix.key)
                                 .arg(g)
                                 .arg(pieces(QStringLiteral("new.") + c));
                // In the update trigger, every column's old pieces are deleted before any new ones
                // are inserted. A piece that two columns of one group share, and that one column's
                // delete removed, is therefore added back by the inserts.
                deleteOld += QStringLiteral("DELETE FROM %1 WHERE Grp = %3 AND %2 = old.%2 AND Gram IN %4; ")
                                 .arg(ix.name, ix.key)
                                 .arg(g)
                                 .arg(pieces(QStringLiteral("old.") + c));
            }
        }
        // WITHOUT ROWID stores only the primary key. Its (Grp, Gram, key) order lets a search by
        // group and piece read one contiguous range.
        const QString create = QStringLiteral("CREATE TABLE %1 (Grp INTEGER NOT NULL, Gram TEXT NOT NULL, %2 INTEGER "
                                              "NOT NULL, PRIMARY KEY (Grp, Gram, %2)) WITHOUT ROWID")
                                   .arg(ix.name, ix.key);
        const QStringList names = keeperTriggerNames(ix.name);
        const QStringList triggers{
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3END").arg(names.at(0), ix.table, insertNew),
            QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3END").arg(names.at(1), ix.table, deleteOld),
            QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 BEGIN %4%5END")
                .arg(names.at(2), watched.join(QStringLiteral(", ")), ix.table, deleteOld, insertNew)};
        // An up-to-date database costs four sqlite_master lookups here and nothing else.
        if (!remakeUnlessCurrent(db, ix.name, create, triggers))
            return;
        // One pass per column over the whole table, each row's pieces generated in one recursion and sorted,
        // so the table is written in key order.
        for (int g = 0; g < ix.groups.size(); ++g)
            for (const QString &c : ix.groups.at(g))
                runOrThrow(db, QStringLiteral("INSERT OR IGNORE INTO %1(Grp, Gram, %2) WITH RECURSIVE p(k, v, i) AS "
                                              "(SELECT %2, %3, 1 FROM %4 WHERE length(%3) > 0 UNION ALL SELECT k, v, "
                                              "i + 1 FROM p WHERE i < length(v)) SELECT %5, lower(substr(v, i, 2)), k "
                                              "FROM p ORDER BY 2, 3")
                                   .arg(ix.name, ix.key, c, ix.table)
                                   .arg(g));
        // The triggers are created after the fill, so their stored text matches the next time
        // remakeUnlessCurrent checks.
        for (const QString &sql : triggers)
            runOrThrow(db, sql);
    }

    QHash<QString, int> textLengths(QSqlDatabase db, const QString &table) const override
    {
        // This matches any sized CHAR type, such as VARCHAR(50), which gives 50. TEXT and unsized
        // types are left out. The keys are lower-cased column names.
        static const QRegularExpression sized(QStringLiteral("CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
        QHash<QString, int> lengths;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
        q.addBindValue(table);
        if (!q.exec())
            throw DbError(q.lastError().text(), q.lastQuery());
        while (q.next())
            if (const QRegularExpressionMatch m = sized.match(q.value(1).toString()); m.hasMatch())
                lengths.insert(q.value(0).toString().toLower(), m.captured(1).toInt());
        return lengths;
    }

    QStringList createRowTriggerSql(const QString &name, const QString &when, const QString &table,
                                    const QString &body) const override
    {
        // IF NOT EXISTS keeps an existing trigger of the same name even when its body differs. The
        // result is a one-statement list; the Postgres version returns three statements to run in
        // order.
        return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 %2 ON %3 FOR EACH ROW BEGIN %4 END")
                    .arg(name, when, table, body)};
    }

    void ensureSubstringIndex(QSqlDatabase db, const SubstringIndexDef &ix) const override
    {
        const QString cols = ix.columns.join(QStringLiteral(", "));
        const auto prefixed = [&](const QString &prefix) {
            QStringList out;
            for (const QString &c : ix.columns)
                out << prefix + c;
            return out.join(QStringLiteral(", "));
        };
        // An external-content table stores only the trigram index and reads the text from ix.table
        // by rowid, which is taken from ix.key, so the key has to be an integer column.
        const QString create =
            QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='%4', "
                           "tokenize='trigram')")
                .arg(ix.name, cols, ix.table, ix.key);
        const QString insertNew = QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (new.%3, %4);")
                                      .arg(ix.name, cols, ix.key, prefixed(QStringLiteral("new.")));
        // Removing a row from an external-content index uses the special 'delete' command, and it
        // must be given the old values of every indexed column.
        const QString deleteOld = QStringLiteral("INSERT INTO %1(%1, rowid, %2) VALUES ('delete', old.%3, %4);")
                                      .arg(ix.name, cols, ix.key, prefixed(QStringLiteral("old.")));
        // Updates of other columns (contact dates stamped by the senders) leave the index alone.
        const QStringList names = keeperTriggerNames(ix.name);
        const QStringList triggers{
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END").arg(names.at(0), ix.table, insertNew),
            QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END").arg(names.at(1), ix.table, deleteOld),
            QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2, %3 ON %4 BEGIN %5 %6 END")
                .arg(names.at(2), ix.key, cols, ix.table, deleteOld, insertNew)};
        if (!remakeUnlessCurrent(db, ix.name, create, triggers))
            return;
        // The empty index is filled with every row of the source table before its triggers exist.
        runOrThrow(
            db, QStringLiteral("INSERT INTO %1(rowid, %2) SELECT %3, %2 FROM %4").arg(ix.name, cols, ix.key, ix.table));
        for (const QString &sql : triggers)
            runOrThrow(db, sql);
    }
};

class PostgresDialect : public Dialect
{
public:
    QString name() const override { return QStringLiteral("postgres"); }

    QString columnType(const ColumnDef &c) const override
    {
        switch (c.type) {
        case ColType::Counter:
            // SERIAL declares its own key, in the same way as the SQLite counter.
            return QStringLiteral("SERIAL PRIMARY KEY");
        case ColType::Integer:
            return QStringLiteral("INTEGER");
        case ColType::SmallInt:
        // Yes/no is stored as SMALLINT here too, keeping the -1/0 values.
        case ColType::YesNo:
            return QStringLiteral("SMALLINT");
        case ColType::Real:
        case ColType::Float:
            return QStringLiteral("DOUBLE PRECISION");
        case ColType::Currency:
            // Four decimal places for currency.
            return QStringLiteral("NUMERIC(19,4)");
        case ColType::DateTime:
            return QStringLiteral("TIMESTAMP");
        case ColType::VarChar:
            return QStringLiteral("VARCHAR(%1)").arg(c.length > 0 ? c.length : 255);
        case ColType::Memo:
            return QStringLiteral("TEXT");
        }
        return QStringLiteral("TEXT");
    }

    QString beginWriteSql() const override { return QStringLiteral("BEGIN"); }

    // TIMESTAMP (without time zone) arithmetic is immutable, so these can be indexed.
    QString minusMinutesSql(const QString &dateTime, const QString &minutes) const override
    {
        // Multiplying an interval scales it, so a minutes expression of 30 subtracts a
        // thirty-minute interval.
        return QStringLiteral("(%1 - (%2) * INTERVAL '1 minute')").arg(dateTime, minutes);
    }
    QString secondsBetweenSql(const QString &from, const QString &to) const override
    {
        // The EPOCH of an interval is its length in seconds. The argument order matches the SQLite
        // version: positive when to is later.
        return QStringLiteral("EXTRACT(EPOCH FROM (%2 - %1))").arg(from, to);
    }
    QString monthDaySql(const QString &dateTime) const override
    {
        return QStringLiteral("(CAST(EXTRACT(MONTH FROM %1) AS INTEGER) * 100 + CAST(EXTRACT(DAY FROM %1) AS INTEGER))")
            .arg(dateTime);
    }
    QString secondsOfDaySql(const QString &dateTime) const override
    {
        // Casting to TIME drops the date, so the epoch is the number of seconds since midnight;
        // 13:05:09 gives 47109, as in SQLite.
        return QStringLiteral("CAST(EXTRACT(EPOCH FROM CAST(%1 AS TIME)) AS INTEGER)").arg(dateTime);
    }
    // (0) rounds to whole seconds, matching the SQLite text stamp.
    QString nowDefault() const override { return QStringLiteral("LOCALTIMESTAMP(0)"); }

    bool tableExists(QSqlDatabase db, const QString &table) const override
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE lower(table_name)=lower(?)"));
        q.addBindValue(table);
        return q.exec() && q.next();
    }

    QStringList columns(QSqlDatabase db, const QString &table) const override
    {
        QStringList names;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE lower(table_name)=lower(?) "
                                 "ORDER BY ordinal_position"));
        q.addBindValue(table);
        if (q.exec())
            while (q.next())
                names << q.value(0).toString();
        return names;
    }

    QString declaredType(QSqlDatabase db, const QString &table, const QString &column) const override
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE lower(table_name)=lower(?) "
                                 "AND lower(column_name)=lower(?)"));
        q.addBindValue(table);
        q.addBindValue(column);
        // information_schema gives standard type names, for example CHARACTER VARYING, so the text
        // callers see differs between the two dialects.
        if (q.exec() && q.next())
            return q.value(0).toString().toUpper();
        return QString();
    }

    void changeColumnType(QSqlDatabase db, const QString &table, const QString &column,
                          const ColumnDef &newType) const override
    {
        // USING converts through text and turns blank values into NULL, as the SQLite CASE does.
        // Text that is not a valid value of the new type makes the statement fail, and it throws.
        runOrThrow(db, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING NULLIF(trim(%2::text), '')::%3")
                           .arg(table, column, columnType(newType)));
    }

    bool usesFtsIndex() const override { return false; }

    // The anchored pattern needs at least one digit, so an empty string is false.
    QString digitsOnly(const QString &column) const override { return QStringLiteral("(%1 ~ '^[0-9]+$')").arg(column); }

    bool usesGramIndex() const override { return false; }
    // A no-op, because usesGramIndex is false here.
    void ensureGramIndex(QSqlDatabase, const GramIndexDef &) const override {}

    QHash<QString, int> textLengths(QSqlDatabase db, const QString &table) const override
    {
        QHash<QString, int> lengths;
        QSqlQuery q(db);
        // Only sized character types have a maximum length, so other columns are left out.
        q.prepare(QStringLiteral("SELECT column_name, character_maximum_length FROM information_schema.columns "
                                 "WHERE lower(table_name) = lower(?) AND character_maximum_length IS NOT NULL"));
        q.addBindValue(table);
        if (!q.exec())
            throw DbError(q.lastError().text(), q.lastQuery());
        while (q.next())
            lengths.insert(q.value(0).toString().toLower(), q.value(1).toInt());
        return lengths;
    }

    // A server trigger runs a function; both are replaced, which is cheap and keeps them in step.
    QStringList createRowTriggerSql(const QString &name, const QString &when, const QString &table,
                                    const QString &body) const override
    {
        // The function gets the trigger's name plus _fn. Replacing the function, and dropping and
        // creating the trigger again, makes every call install the current body.
        const QString function = name + QStringLiteral("_fn");
        return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                               "$body$ BEGIN %2 RETURN NULL; END $body$")
                    .arg(function, body),
                QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table),
                QStringLiteral("CREATE TRIGGER %1 %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()")
                    .arg(name, when, table, function)};
    }

    void ensureSubstringIndex(QSqlDatabase db, const SubstringIndexDef &ix) const override
    {
        // pg_trgm supplies gin_trgm_ops. Each column gets its own index named ix.name_column. IF
        // NOT EXISTS keeps an index that already exists, even when its definition differs.
        runOrThrow(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        for (const QString &c : ix.columns)
            runOrThrow(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %3 USING gin (%2 gin_trgm_ops)")
                               .arg(ix.name, c, ix.table));
    }
};

} // namespace

const Dialect &Dialect::sqlite()
{
    // A function-local static is built once, on first use, and C++ makes that first construction
    // thread-safe.
    static const SqliteDialect d;
    return d;
}

const Dialect &Dialect::postgres()
{
    static const PostgresDialect d;
    return d;
}

const Dialect &Dialect::forDriver(const QString &driverName)
{
    // Any driver name other than QPSQL, an empty one included, gets SQLite.
    return driverName == QLatin1String("QPSQL") ? postgres() : sqlite();
}

// Example: a not-null VarChar named Name with length 0 and no default gives "Name VARCHAR(255) NOT
// NULL DEFAULT ''". The implied '' or 0 lets ADD COLUMN add a NOT NULL column to a table that
// already holds rows.
QString Dialect::columnSql(const ColumnDef &c) const
{
    QString def = c.name + QLatin1Char(' ') + columnType(c);
    if (c.type == ColType::Counter)
        return def;
    if (c.primaryKey)
        def += QStringLiteral(" PRIMARY KEY");
    // Yes/no columns are never null and false by default, as the stored data expects.
    if (c.notNull || c.type == ColType::YesNo)
        def += QStringLiteral(" NOT NULL");
    // Precedence: yes/no columns take their own default or 0, then the current time, then an
    // explicit default, then the implied empty or zero for non-key not-null columns.
    if (c.type == ColType::YesNo)
        def += QStringLiteral(" DEFAULT ") + (c.defaultValue.isEmpty() ? QStringLiteral("0") : c.defaultValue);
    else if (c.defaultNow)
        def += QStringLiteral(" DEFAULT ") + nowDefault();
    else if (!c.defaultValue.isEmpty())
        def += QStringLiteral(" DEFAULT ") + c.defaultValue;
    else if (c.notNull && !c.primaryKey)
        def += QStringLiteral(" DEFAULT ") +
               ((c.type == ColType::VarChar || c.type == ColType::Memo) ? QStringLiteral("''") : QStringLiteral("0"));
    return def;
}

QString Dialect::createTableSql(const TableDef &table) const
{
    QStringList defs;
    for (const ColumnDef &c : table.columns)
        defs << columnSql(c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, defs.join(QStringLiteral(", ")));
}

QString Dialect::addColumnSql(const QString &table, const ColumnDef &column) const
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, columnSql(column));
}

QString Dialect::dropColumnSql(const QString &table, const QString &column) const
{
    return QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column);
}

QString Dialect::createIndexSql(const IndexDef &index) const
{
    QStringList parts = index.columns;
    // Expressions take the dialect so they can use its date helpers. Each one is wrapped in
    // parentheses, as index expressions must be.
    if (index.expressions) {
        parts.clear();
        for (const QString &e : index.expressions(*this))
            parts << QLatin1Char('(') + e + QLatin1Char(')');
    }
    QString sql = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                      .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name, index.table,
                           parts.join(QStringLiteral(", ")));
    // A non-empty where makes this a partial index.
    if (!index.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + index.where;
    return sql;
}

bool Dialect::columnExists(QSqlDatabase db, const QString &table, const QString &column) const
{
    // A missing table gives an empty list, so the answer is false.
    const QStringList names = columns(db, table);
    for (const QString &n : names)
        if (n.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Example: table T, cols (Id, Name), key (Id) gives "INSERT INTO T (Id,Name) VALUES (?,?) ON
// CONFLICT (Id) DO UPDATE SET Name = excluded.Name". When every column is a key column, it becomes
// DO NOTHING. Both engines need a unique index on exactly keyColumns for the conflict target.
QString Dialect::upsertSql(const QString &table, const QStringList &cols, const QStringList &keyColumns) const
{
    QStringList marks, updates;
    for (const QString &c : cols) {
        marks << QStringLiteral("?");
        if (!keyColumns.contains(c, Qt::CaseInsensitive))
            updates << c + QStringLiteral(" = excluded.") + c;
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) DO %5")
        .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')), keyColumns.join(QLatin1Char(',')),
             updates.isEmpty() ? QStringLiteral("NOTHING")
                               : QStringLiteral("UPDATE SET ") + updates.join(QLatin1Char(',')));
}
