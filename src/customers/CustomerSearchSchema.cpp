#include "CustomerSearchSchema.h"

#include "data/Dialect.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"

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

QString gramTable()
{
    return SchemaDefs::customerGramIndex().name;
}

int gramGroup(const QStringList &columns)
{
    const QList<QStringList> &groups = SchemaDefs::customerGramIndex().groups;
    for (int g = 0; g < groups.size(); ++g) {
        const QStringList &group = groups.at(g);
        bool same = group.size() == columns.size();
        for (const QString &c : columns)
            same = same && group.contains(c, Qt::CaseInsensitive);
        if (same)
            return g;
    }
    return -1;
}

bool gramIndexable(const QString &text)
{
    const qsizetype n = text.toUcs4().size();
    return n == 1 || n == 2;
}

QString gramCondition(QSqlDatabase db, int group, const QString &text, QVariantList &values)
{
    const GramIndexDef &ix = SchemaDefs::customerGramIndex();
    // The pieces are lower-cased as LIKE compares (lower() and LIKE fold the same letters). Every piece that
    // starts with one character sorts between it and it followed by the last code point.
    const bool exact = text.toUcs4().size() == 2;
    const QString where = exact ? QStringLiteral("Grp = ? AND Gram = lower(?)")
                                : QStringLiteral("Grp = ? AND Gram >= lower(?) AND Gram <= lower(?)");
    QVariantList pieceValues{group, text};
    if (!exact)
        pieceValues << text + QString::fromUcs4(U"\U0010FFFF", 1);

    // The index pays only while it narrows. Going through the index costs about as much per customer found
    // as a LIKE costs for twelve customers in each column of the group (measured at a million customers), so
    // a piece held by more than that share (a common given name, a digit) is found faster by reading every
    // customer. The highest key stands in for their number, and the pieces are counted only that far.
    const qint64 customers =
        Sql::scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(ix.key, ix.table), {}, db).toLongLong();
    const qint64 enough = qMax<qint64>(kGramNarrowsBelow, customers * ix.groups.at(group).size() / 12);
    QVariantList probe = pieceValues;
    probe << enough;
    const qint64 pieces = Sql::count(
        QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT ?)").arg(ix.name, where), probe, db);
    if (pieces >= enough)
        return {};
    values += pieceValues;
    return QStringLiteral("c.CustomId IN (SELECT %1 FROM %2 WHERE %3)").arg(ix.key, ix.name, where);
}

bool usesGrams(QSqlDatabase db)
{
    return Db::dialect(db).usesGramIndex();
}

QString ownerColumn()
{
    return SchemaDefs::stagingOwnerColumn();
}

} // namespace CustomerSearchSchema
