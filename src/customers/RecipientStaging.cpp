#include "RecipientStaging.h"

#include "app/Session.h"
#include "customers/CustomerSearchSchema.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSet>
#include <QSysInfo>

namespace RecipientStaging {

namespace {

constexpr int kChunk = 500; // ids bound per statement

QString marks(int n)
{
    return QStringLiteral("?,").repeated(n).chopped(1);
}

template <typename Fn> void forChunks(const QList<qint64> &ids, Fn fn)
{
    for (qsizetype i = 0; i < ids.size(); i += kChunk) {
        const QList<qint64> part = ids.mid(i, kChunk);
        QVariantList values;
        for (qint64 id : part)
            values << id;
        fn(values, marks(int(part.size())));
    }
}

QList<qint64> unique(const QList<qint64> &ids)
{
    QList<qint64> out;
    QSet<qint64> seen;
    for (qint64 id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            out << id;
        }
    return out;
}

} // namespace

QString owner()
{
    const QString user = Session::loggedIn() ? Session::userName() : QString();
    return user + QLatin1Char('@') + QSysInfo::machineHostName();
}

QString ownerCondition()
{
    return CustomerSearchSchema::ownerColumn() + QStringLiteral(" = ?");
}

Result stageSms(const QList<qint64> &customIds)
{
    const QString me = owner();
    const QList<qint64> ids = unique(customIds);
    Result r;
    Transaction tx;
    Sql::run(QStringLiteral("DELETE FROM Temp_Ready_sms WHERE ") + ownerCondition(), {me});
    forChunks(ids, [&](QVariantList values, const QString &in) {
        // The category comes with the customer's own row, not from whichever customer shares the number.
        QVariantList insertValues{me};
        insertValues << values;
        r.added += Sql::run(
            QStringLiteral(
                "INSERT INTO Temp_Ready_sms (%1, MobileNo, CustomName, MobileType, CustomPosition, CustomSex, "
                "StrDef1, NodeName) "
                "SELECT ?, c.mobileNo, c.CustomName, c.MobileType, c.CustomPosition, c.CustomSex, c.MyField10, "
                "t.nodeName FROM S_CustomInfo c LEFT JOIN S_ClassType t ON c.nodeId = t.ClassId "
                "WHERE c.CustomId IN (%2) AND trim(c.mobileNo) <> '' ORDER BY c.CustomId")
                .arg(CustomerSearchSchema::ownerColumn(), in),
            insertValues);
        r.skipped += int(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo WHERE CustomId IN (%1) AND "
                                                   "(mobileNo IS NULL OR trim(mobileNo) = '')")
                                        .arg(in),
                                    values));
    });
    tx.commit();
    return r;
}

QString smsSkippedMessage(const Result &result)
{
    if (result.skipped <= 0)
        return {};
    return QStringLiteral("所选记录中有%1条手机号码为空的记录没有添加。").arg(result.skipped);
}

Result stageMail(const QList<qint64> &customIds)
{
    const QString me = owner();
    const QList<qint64> ids = unique(customIds);
    Result r;
    Transaction tx;
    forChunks(ids, [&](QVariantList values, const QString &in) {
        QVariantList insertValues{me};
        insertValues << values << me;
        r.added += Sql::run(QStringLiteral("INSERT INTO S_GroupEmailTemp (%1, customId) SELECT ?, c.CustomId FROM "
                                           "S_CustomInfo c WHERE c.CustomId IN (%2) AND trim(c.ContactEmail) <> '' AND "
                                           "NOT EXISTS (SELECT 1 FROM S_GroupEmailTemp g WHERE g.customId = c.CustomId "
                                           "AND g.%1 = ?) ORDER BY c.CustomId")
                                .arg(CustomerSearchSchema::ownerColumn(), in),
                            insertValues);
        r.skipped += int(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo WHERE CustomId IN (%1) AND "
                                                   "(ContactEmail IS NULL OR trim(ContactEmail) = '')")
                                        .arg(in),
                                    values));
    });
    tx.commit();
    return r;
}

void addMailRecipient(qint64 customId)
{
    Sql::run(QStringLiteral("INSERT INTO S_GroupEmailTemp (%1, customId) VALUES (?, ?)")
                 .arg(CustomerSearchSchema::ownerColumn()),
             {owner(), customId});
}

QString mailMessage(const Result &result)
{
    if (result.skipped > 0)
        return QStringLiteral("添加了%1条记录，%2条空记录没有添加。").arg(result.added).arg(result.skipped);
    return QStringLiteral("添加了%1条记录。").arg(result.added);
}

int stagedSmsCount()
{
    return int(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms WHERE ") + ownerCondition(), {owner()}));
}

int stagedMailCount()
{
    return int(
        Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GroupEmailTemp WHERE ") + ownerCondition(), {owner()}));
}

} // namespace RecipientStaging
