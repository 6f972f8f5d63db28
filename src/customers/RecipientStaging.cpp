/*
 * Writes customers into the per-operator SMS and group-mail staging tables and maintains those
 * rows afterwards. Every statement ties rows to owner() or a given owner through the column that
 * CustomerSearchSchema::ownerColumn() names, with the owner bound as a value. Id lists are
 * deduplicated and then bound in chunks of kChunk placeholders, and each change of more than one
 * statement runs inside one Transaction that is committed at the end. personaliseSms reads the
 * staged rows page by page and writes each row's text through one prepared UPDATE.
 */
#include "RecipientStaging.h"

#include "app/Session.h"
#include "customers/CustomerSearchSchema.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSqlError>

#include <QSet>
#include <QSysInfo>

namespace RecipientStaging {

namespace {

constexpr int kChunk = 500; // ids bound per statement

// Builds the placeholder list for an IN clause: n = 3 gives "?,?,?". forChunks never asks for 0.
QString marks(int n)
{
    return QStringLiteral("?,").repeated(n).chopped(1);
}

template <typename Fn> void forChunks(const QList<qint64> &ids, Fn fn)
{
    // 1,200 ids run as chunks of 500, 500 and 200, and an empty list never calls fn.
    for (qsizetype i = 0; i < ids.size(); i += kChunk) {
        const QList<qint64> part = ids.mid(i, kChunk);
        QVariantList values;
        for (qint64 id : part)
            values << id;
        fn(values, marks(int(part.size())));
    }
}

// Keeps the first occurrence of each id in the given order, so a duplicate is neither inserted
// twice nor counted twice.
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

// The columns a staged SMS row takes from its customer (aliases c and t as in stageSms).
QString smsInsert(const QString &where)
{
    // The owner is the first placeholder, so callers bind it before the values of where. The
    // blank-number test also drops NULL numbers, since trim of NULL compares as unknown.
    return QStringLiteral(
               "INSERT INTO Temp_Ready_sms (%1, MobileNo, CustomName, MobileType, CustomPosition, CustomSex, "
               "StrDef1, NodeName) "
               "SELECT ?, c.mobileNo, c.CustomName, c.MobileType, c.CustomPosition, c.CustomSex, "
               "c.MyField10, t.nodeName FROM S_CustomInfo c LEFT JOIN S_ClassType t ON c.nodeId = t.ClassId "
               "WHERE (%2) AND trim(c.mobileNo) <> '' ORDER BY c.CustomId")
        .arg(CustomerSearchSchema::ownerColumn(), where);
}

QVariant text(const QString &s)
{
    // A null string is turned into an empty one before binding, so the value bound is never a null
    // QString.
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

} // namespace

QString owner()
{
    // Without a logged-in user, the owner is just "@" followed by the host name.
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
    // This replaces rather than appends: this operator's earlier rows go first, and other
    // operators' rows stay.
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
        // Skipped counts only existing customers with a null or blank number, so an id that no
        // customer has is neither added nor skipped.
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
        // The bind order follows the placeholders: the owner for SELECT ?, then the ids, then the
        // owner again for the NOT EXISTS test.
        insertValues << values << me;
        r.added += Sql::run(QStringLiteral("INSERT INTO S_GroupEmailTemp (%1, customId) SELECT ?, c.CustomId FROM "
                                           "S_CustomInfo c WHERE c.CustomId IN (%2) AND trim(c.ContactEmail) <> '' AND "
                                           "NOT EXISTS (SELECT 1 FROM S_GroupEmailTemp g WHERE g.customId = c.CustomId "
                                           "AND g.%1 = ?) ORDER BY c.CustomId")
                                .arg(CustomerSearchSchema::ownerColumn(), in),
                            insertValues);
        // A customer already staged for this operator is neither added nor skipped, so added plus
        // skipped can be less than the number of ids.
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
    // This is one plain INSERT with no address or duplicate check, so calling it twice stages the
    // customer twice.
    Sql::run(QStringLiteral("INSERT INTO S_GroupEmailTemp (%1, customId) VALUES (?, ?)")
                 .arg(CustomerSearchSchema::ownerColumn()),
             {owner(), customId});
}

QString mailMessage(const Result &result)
{
    // Example: added 5 and skipped 2 give "添加了5条记录，2条空记录没有添加。".
    if (result.skipped > 0)
        return QStringLiteral("添加了%1条记录，%2条空记录没有添加。").arg(result.added).arg(result.skipped);
    return QStringLiteral("添加了%1条记录。").arg(result.added);
}

int addSms(const QList<qint64> &customIds, const QString &owner)
{
    // Unlike stageSms, this keeps the owner's existing rows and counts nothing as skipped.
    const QList<qint64> ids = unique(customIds);
    int added = 0;
    Transaction tx;
    forChunks(ids, [&](QVariantList values, const QString &in) {
        QVariantList insertValues{owner};
        insertValues << values;
        added += Sql::run(smsInsert(QStringLiteral("c.CustomId IN (%1)").arg(in)), insertValues);
    });
    tx.commit();
    return added;
}

int addSmsWhere(const QString &condition, const QVariantList &values, const QString &owner)
{
    // The owner comes before the condition's values because smsInsert's SELECT ? precedes its
    // WHERE.
    QVariantList insertValues{owner};
    insertValues << values;
    Transaction tx;
    const int added = Sql::run(smsInsert(condition), insertValues);
    tx.commit();
    return added;
}

int removeSms(const QList<qint64> &stagedIds, const QString &owner)
{
    const QList<qint64> ids = unique(stagedIds);
    int removed = 0;
    Transaction tx;
    forChunks(ids, [&](QVariantList values, const QString &in) {
        // The owner goes after the ids because ownerCondition follows the IN list; a staged id
        // that belongs to another owner is left alone.
        values << owner;
        removed += Sql::run(QStringLiteral("DELETE FROM Temp_Ready_sms WHERE TempReadySmsID IN (%1) AND ").arg(in) +
                                ownerCondition(),
                            values);
    });
    tx.commit();
    return removed;
}

int clearSms(const QString &owner)
{
    return Sql::run(QStringLiteral("DELETE FROM Temp_Ready_sms WHERE ") + ownerCondition(), {owner});
}

int stagedSmsCount(const QString &owner)
{
    return int(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms WHERE ") + ownerCondition(), {owner}));
}

void showStagedSms(PagedQueryModel &model, const QString &owner)
{
    model.setSource(QStringLiteral("Temp_Ready_sms"), QStringLiteral("TempReadySmsID"),
                    {{QStringLiteral("CustomName"), QStringLiteral("CustomName"), QStringLiteral("姓名")},
                     {QStringLiteral("MobileNo"), QStringLiteral("MobileNo"), QStringLiteral("手机号码")},
                     {QStringLiteral("NodeName"), QStringLiteral("NodeName"), QStringLiteral("所属目录")},
                     {QStringLiteral("MobileType"), QStringLiteral("MobileType"), QStringLiteral("号码类型")},
                     {QStringLiteral("CustomPosition"), QStringLiteral("CustomPosition"), QStringLiteral("职务")},
                     {QStringLiteral("CustomSex"), QStringLiteral("CustomSex"), QStringLiteral("性别")},
                     {QStringLiteral("StrDef1"), QStringLiteral("StrDef1"), QStringLiteral("昵称")}});
    // The grid lists only this owner's rows.
    model.setFilter(ownerCondition(), {owner});
}

int removeBlankSms(const QString &owner)
{
    const QString blank = QStringLiteral(" AND (MobileNo IS NULL OR trim(MobileNo) = '')");
    Transaction tx;
    // Counts and deletes with the same condition inside one transaction, and skips the DELETE when
    // the count is 0.
    const int n = int(
        Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms WHERE ") + ownerCondition() + blank, {owner}));
    if (n > 0)
        Sql::run(QStringLiteral("DELETE FROM Temp_Ready_sms WHERE ") + ownerCondition() + blank, {owner});
    tx.commit();
    return n;
}

int setSmsText(const QString &owner, const QString &smsText)
{
    // Returns the number of rows updated; a null text is stored as empty through text.
    return Sql::run(QStringLiteral("UPDATE Temp_Ready_sms SET SmsInfo = ? WHERE ") + ownerCondition(),
                    {text(smsText), owner});
}

bool personaliseSms(const QString &owner, const std::function<QString(const StagedSms &)> &textOf,
                    const std::function<bool(int done, int total)> &progress)
{
    constexpr int kPage = 2000;
    QSqlDatabase db = Db::connection();
    Transaction tx(db);
    // total is counted once before the loop and is used only in progress reports.
    const int total = stagedSmsCount(owner);
    // Read page by page in key order so the reading cursor never walks over rows this loop has just written.
    const QString select = QStringLiteral("SELECT TempReadySmsID, CustomName, CustomPosition, CustomSex, StrDef1 FROM "
                                          "Temp_Ready_sms WHERE ") +
                           ownerCondition() +
                           QStringLiteral(" AND TempReadySmsID > ? ORDER BY TempReadySmsID LIMIT %1").arg(kPage);
    QSqlQuery update(db);
    // The UPDATE is prepared once and reused for every row; a failed prepare throws before
    // anything is written.
    if (!update.prepare(QStringLiteral("UPDATE Temp_Ready_sms SET SmsInfo = ? WHERE TempReadySmsID = ?")))
        throw DbError(update.lastError().text(), update.lastQuery());
    // Keys start above 0, and each page continues after the last key read. Example: 4,500 rows
    // give pages of 2000, 2000 and 500, then an empty read ends the loop, and progress sees 2000,
    // 4000 and 4500.
    qint64 last = 0;
    int done = 0;
    for (;;) {
        QList<StagedSms> rows;
        QSqlQuery q = Sql::exec(select, {owner, last}, db);
        while (q.next())
            rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString()});
        // Releases the read before the page's updates run on the same connection.
        q.finish();
        if (rows.isEmpty())
            break;
        for (const StagedSms &row : rows) {
            update.addBindValue(text(textOf(row)));
            update.addBindValue(row.id);
            if (!update.exec())
                throw DbError(update.lastError().text(), update.lastQuery());
        }
        last = rows.last().id;
        done += int(rows.size());
        // A false from progress returns before the commit, leaving this loop's updates
        // uncommitted.
        if (progress && !progress(done, total))
            return false;
    }
    tx.commit();
    return true;
}

int stagedSmsCount()
{
    // Counts the staged SMS rows for owner() on this computer.
    return int(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms WHERE ") + ownerCondition(), {owner()}));
}

int stagedMailCount()
{
    // The same count for the group-mail recipients.
    return int(
        Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GroupEmailTemp WHERE ") + ownerCondition(), {owner()}));
}

} // namespace RecipientStaging
