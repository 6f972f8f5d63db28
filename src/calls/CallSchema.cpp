#include "CallSchema.h"

#include "data/Sql.h"
#include "data/Transaction.h"

#include <QStringList>

namespace CallSchema {

void ensure(QSqlDatabase db)
{
    const QStringList tables = db.tables();
    const auto has = [&](const QString &name) { return tables.contains(name, Qt::CaseInsensitive); };
    if (has(QStringLiteral("S_CustomPhone")) && has(QStringLiteral("S_CustomPhoneDirty")))
        return;
    const QStringList statements = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS S_CustomPhone (CustomId INTEGER NOT NULL, Phone VARCHAR(40) NOT NULL, "
            "PhoneKind CHAR(1) NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_CustomPhone_Phone ON S_CustomPhone(Phone, PhoneKind)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_CustomPhone_CustomId ON S_CustomPhone(CustomId)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS S_CustomPhoneDirty (CustomId INTEGER PRIMARY KEY)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_CustomPhone_Insert AFTER INSERT ON S_CustomInfo "
                       "BEGIN INSERT OR IGNORE INTO S_CustomPhoneDirty(CustomId) VALUES (NEW.CustomId); END"),
        QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS TR_CustomPhone_Update AFTER UPDATE OF CustomId, mobileNo, ContactTel "
            "ON S_CustomInfo BEGIN "
            "INSERT OR IGNORE INTO S_CustomPhoneDirty(CustomId) VALUES (OLD.CustomId); "
            "INSERT OR IGNORE INTO S_CustomPhoneDirty(CustomId) VALUES (NEW.CustomId); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_CustomPhone_Delete AFTER DELETE ON S_CustomInfo BEGIN "
                       "DELETE FROM S_CustomPhone WHERE CustomId = OLD.CustomId; "
                       "DELETE FROM S_CustomPhoneDirty WHERE CustomId = OLD.CustomId; END"),
        // Every customer that exists now is indexed on the first lookup.
        QStringLiteral("INSERT OR IGNORE INTO S_CustomPhoneDirty(CustomId) SELECT CustomId FROM S_CustomInfo "
                       "WHERE CustomId NOT IN (SELECT CustomId FROM S_CustomPhone)"),
    };
    Transaction tx(db);
    for (const QString &sql : statements)
        Sql::run(sql, {}, db);
    tx.commit();
}

} // namespace CallSchema
