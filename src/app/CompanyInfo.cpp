#include "CompanyInfo.h"

#include "data/Sql.h"
#include "data/Transaction.h"

namespace {

// The table holds the one company row; a database without it gets it on the first write.
void ensureRow()
{
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM s_CompanyName")) == 0)
        Sql::run(QStringLiteral("INSERT INTO s_CompanyName (CompanyName) VALUES (?)"), {QString()});
}

} // namespace

CompanyInfo CompanyInfo::load()
{
    CompanyInfo c;
    QSqlQuery q = Sql::exec(QStringLiteral(
        "SELECT CompanyName, CompanyTel, CompanyFax, CompanyAddress, StrDef1, CompanyRemark FROM s_CompanyName"));
    if (q.next()) {
        c.name = q.value(0).toString();
        c.tel = q.value(1).toString();
        c.fax = q.value(2).toString();
        c.address = q.value(3).toString();
        c.email = q.value(4).toString();
        c.remark = q.value(5).toString();
    }
    return c;
}

void CompanyInfo::save() const
{
    // The first write of a database without the row adds it: both or neither.
    Transaction tx;
    ensureRow();
    Sql::run(QStringLiteral("UPDATE s_CompanyName SET CompanyName = ?, CompanyTel = ?, CompanyFax = ?, "
                            "CompanyAddress = ?, StrDef1 = ?, CompanyRemark = ?"),
             {name, tel, fax, address, email, remark});
    tx.commit();
}

QString CompanyInfo::backupAddress()
{
    return Sql::scalar(QStringLiteral("SELECT StrDef1 FROM s_CompanyName")).toString();
}

void CompanyInfo::setBackupAddress(const QString &address)
{
    ensureRow();
    Sql::run(QStringLiteral("UPDATE s_CompanyName SET StrDef1 = ?"), {address});
}
