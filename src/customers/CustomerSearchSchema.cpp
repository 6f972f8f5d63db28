#include "CustomerSearchSchema.h"

#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/Sql.h"
#include "data/Transaction.h"

namespace CustomerSearchSchema {

namespace {

QString ftsCreateSql()
{
    return QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='S_CustomInfo', content_rowid='CustomId', "
                          "tokenize='trigram')")
        .arg(ftsTable(), indexedColumns().join(QStringLiteral(", ")));
}

QString prefixed(const QString &prefix)
{
    QStringList out;
    for (const QString &c : indexedColumns())
        out << prefix + c;
    return out.join(QStringLiteral(", "));
}

QStringList triggerSql()
{
    const QString cols = indexedColumns().join(QStringLiteral(", "));
    const QString t = ftsTable();
    const QString insertNew = QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (new.CustomId, %3);").arg(t, cols, prefixed(QStringLiteral("new.")));
    const QString deleteOld = QStringLiteral("INSERT INTO %1(%1, rowid, %2) VALUES ('delete', old.CustomId, %3);")
                                  .arg(t, cols, prefixed(QStringLiteral("old.")));
    // Updates of other columns (contact dates stamped by the senders) leave the index alone.
    return {QStringLiteral("CREATE TRIGGER %1_ai AFTER INSERT ON S_CustomInfo BEGIN %2 END").arg(t, insertNew),
            QStringLiteral("CREATE TRIGGER %1_ad AFTER DELETE ON S_CustomInfo BEGIN %2 END").arg(t, deleteOld),
            QStringLiteral("CREATE TRIGGER %1_au AFTER UPDATE OF CustomId, %2 ON S_CustomInfo BEGIN %3 %4 END")
                .arg(t, cols, deleteOld, insertNew)};
}

QString storedSql(QSqlDatabase db, const QString &name)
{
    return Sql::scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {name}, db).toString();
}

void ensureSqliteIndex(QSqlDatabase db)
{
    const QString t = ftsTable();
    const QStringList triggers = triggerSql();
    const QStringList names{t + QStringLiteral("_ai"), t + QStringLiteral("_ad"), t + QStringLiteral("_au")};
    bool current = storedSql(db, t) == ftsCreateSql();
    for (int i = 0; current && i < names.size(); ++i)
        current = storedSql(db, names.at(i)) == triggers.at(i);
    if (current)
        return;
    // Missing, or made for another column list: build it again from the table in one transaction.
    Transaction tx(db);
    for (const QString &n : names)
        Sql::run(QStringLiteral("DROP TRIGGER IF EXISTS ") + n, {}, db);
    Sql::run(QStringLiteral("DROP TABLE IF EXISTS ") + t, {}, db);
    Sql::run(ftsCreateSql(), {}, db);
    Sql::run(QStringLiteral("INSERT INTO %1(%1) VALUES ('rebuild')").arg(t), {}, db);
    for (const QString &sql : triggers)
        Sql::run(sql, {}, db);
    tx.commit();
}

void ensureServerIndex(QSqlDatabase db)
{
    Sql::run(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"), {}, db);
    for (const QString &c : indexedColumns())
        Sql::run(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_CustomInfo_Trgm_%1 ON S_CustomInfo USING gin (%1 gin_trgm_ops)")
                     .arg(c),
                 {}, db);
}

void ensureOwnerColumn(QSqlDatabase db, const QString &table)
{
    const Dialect &d = Db::dialect(db);
    if (d.columnExists(db, table, ownerColumn()))
        return;
    ColumnDef c;
    c.name = ownerColumn();
    c.type = ColType::VarChar;
    c.length = 100;
    Sql::run(d.addColumnSql(table, c), {}, db);
}

} // namespace

const QStringList &indexedColumns()
{
    static const QStringList cols{
        QStringLiteral("mobileNo"),      QStringLiteral("ContactTel"),     QStringLiteral("CustomName"),
        QStringLiteral("CustomNo"),      QStringLiteral("CustomCompany"),  QStringLiteral("CompanyAddress"),
        QStringLiteral("CustomCity"),    QStringLiteral("CustomProvince"), QStringLiteral("customType"),
        QStringLiteral("ContactEmail"),  QStringLiteral("CustomPosition"), QStringLiteral("CustomWork"),
        QStringLiteral("customMemo"),    QStringLiteral("userDefField1"),  QStringLiteral("userDefField2"),
        QStringLiteral("MyField1"),      QStringLiteral("MyField2"),       QStringLiteral("MyField3"),
        QStringLiteral("MyField4"),      QStringLiteral("MyField5"),       QStringLiteral("MyField6"),
        QStringLiteral("MyField7"),      QStringLiteral("MyField8"),       QStringLiteral("MyField9")};
    return cols;
}

QString ftsTable() { return QStringLiteral("S_CustomInfo_fts"); }

bool indexable(const QString &text) { return text.toUcs4().size() >= 3; }

QString ftsQuery(const QList<QPair<QStringList, QString>> &terms)
{
    QStringList parts;
    for (const auto &[columns, text] : terms) {
        QString quoted = text;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        parts << QStringLiteral("{%1} : \"%2\"").arg(columns.join(QLatin1Char(' ')), quoted);
    }
    return parts.join(QStringLiteral(" AND "));
}

bool usesFts(QSqlDatabase db) { return Db::dialect(db).name() != QLatin1String("postgres"); }

QString ownerColumn() { return QStringLiteral("StageOwner"); }

void ensure(QSqlDatabase db)
{
    // A handful of catalogue reads when all is in place, so a restored or switched file is caught too.
    if (usesFts(db))
        ensureSqliteIndex(db);
    else
        ensureServerIndex(db);
    ensureOwnerColumn(db, QStringLiteral("Temp_Ready_sms"));
    ensureOwnerColumn(db, QStringLiteral("S_GroupEmailTemp"));
}

} // namespace CustomerSearchSchema
