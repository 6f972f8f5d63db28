/*
 * Creates the phone-index tables and their indexes. Triggers on S_CustomInfo mark a customer dirty
 * when it is inserted, or updated in CustomId, mobileNo or ContactTel, and drop its index and
 * dirty rows when it is deleted. Dialect writes the trigger SQL for the database driver. Every
 * customer not yet indexed is then marked, and all statements run in one transaction.
 */
#include "CallSchema.h"

#include "data/Dialect.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QStringList>

namespace CallSchema {

void ensure(QSqlDatabase db)
{
    const QStringList tables = db.tables();
    const auto has = [&](const QString &name) { return tables.contains(name, Qt::CaseInsensitive); };
    // The early return happens only when both tables exist; the triggers are not checked again in
    // that case.
    if (has(QStringLiteral("S_CustomPhone")) && has(QStringLiteral("S_CustomPhoneDirty")))
        return;
    const Dialect &dialect = Dialect::forDriver(db.driverName());
    const QString markOld =
        QStringLiteral("INSERT INTO S_CustomPhoneDirty(CustomId) VALUES (OLD.CustomId) ON CONFLICT DO NOTHING;");
    const QString markNew =
        QStringLiteral("INSERT INTO S_CustomPhoneDirty(CustomId) VALUES (NEW.CustomId) ON CONFLICT DO NOTHING;");
    QStringList statements = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS S_CustomPhone (CustomId INTEGER NOT NULL, Phone VARCHAR(40) NOT NULL, "
            "PhoneKind CHAR(1) NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_CustomPhone_Phone ON S_CustomPhone(Phone, PhoneKind)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_CustomPhone_CustomId ON S_CustomPhone(CustomId)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS S_CustomPhoneDirty (CustomId INTEGER PRIMARY KEY)"),
    };
    statements += dialect.createRowTriggerSql(QStringLiteral("TR_CustomPhone_Insert"), QStringLiteral("AFTER INSERT"),
                                              QStringLiteral("S_CustomInfo"), markNew);
    // Both ids are marked on update, because a changed CustomId leaves the old id's index rows
    // stale and the new id unindexed.
    statements += dialect.createRowTriggerSql(QStringLiteral("TR_CustomPhone_Update"),
                                              QStringLiteral("AFTER UPDATE OF CustomId, mobileNo, ContactTel"),
                                              QStringLiteral("S_CustomInfo"), markOld + QLatin1Char(' ') + markNew);
    // A deleted customer has nothing to reindex, so its rows are removed instead of marked.
    statements += dialect.createRowTriggerSql(QStringLiteral("TR_CustomPhone_Delete"), QStringLiteral("AFTER DELETE"),
                                              QStringLiteral("S_CustomInfo"),
                                              QStringLiteral("DELETE FROM S_CustomPhone WHERE CustomId = OLD.CustomId; "
                                                             "DELETE FROM S_CustomPhoneDirty WHERE CustomId = "
                                                             "OLD.CustomId;"));
    // Every customer that exists now is indexed on the first lookup.
    statements << QStringLiteral("INSERT INTO S_CustomPhoneDirty(CustomId) SELECT CustomId FROM S_CustomInfo "
                                 "WHERE CustomId NOT IN (SELECT CustomId FROM S_CustomPhone) ON CONFLICT DO NOTHING");
    // The commit is reached only after every statement has run.
    Transaction tx(db);
    for (const QString &sql : statements)
        Sql::run(sql, {}, db);
    tx.commit();
}

} // namespace CallSchema
