#include "CompanyInfo.h"

#include "data/Sql.h"

CompanyInfo CompanyInfo::load()
{
    CompanyInfo c;
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT CompanyName, CompanyTel, CompanyFax, CompanyAddress FROM s_CompanyName"));
    if (q.next()) {
        c.name = q.value(0).toString();
        c.tel = q.value(1).toString();
        c.fax = q.value(2).toString();
        c.address = q.value(3).toString();
    }
    return c;
}
