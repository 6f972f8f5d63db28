#include "CustomerSearchSchema.h"

#include "data/Dialect.h"
#include "data/SchemaDefs.h"

namespace CustomerSearchSchema {

const QStringList &indexedColumns()
{
    return SchemaDefs::customerSearchIndex().columns;
}

QString ftsTable()
{
    return SchemaDefs::customerSearchIndex().name;
}

bool indexable(const QString &text)
{
    return text.toUcs4().size() >= 3;
}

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

bool usesFts(QSqlDatabase db)
{
    return Db::dialect(db).usesFtsIndex();
}

QString ownerColumn()
{
    return SchemaDefs::stagingOwnerColumn();
}

} // namespace CustomerSearchSchema
