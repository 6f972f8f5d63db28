/*
 * Builds one SQL condition over customers joined to their category and reuses it for the paged
 * list, the count, staging everything and reading recipients, so each of these agrees on who is a
 * candidate. condition collects placeholders and values in matching order, and callers place its
 * text after kFrom and WHERE. Recipient rows are read by column position from kRecipientColumns.
 */
#include "telephony/GroupSendCandidates.h"

#include "common/Dates.h"
#include "customers/CategoryTree.h"
#include "customers/RecipientStaging.h"
#include "data/PagedQueryModel.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"

namespace GroupSendCandidates {

namespace {

// The LEFT JOIN keeps customers whose nodeId has no category row; their nodeName is then null.
const QString kFrom = QStringLiteral("S_CustomInfo c LEFT JOIN S_ClassType t ON c.nodeId = t.ClassId");

} // namespace

Condition condition(const Filter &f, const QDateTime &now)
{
    Condition c;
    // No category and not all categories: a condition that is always false, so the list is empty,
    // the count 0 and nothing is staged.
    if (!f.allCategories && f.nodeId == 0) {
        c.sql = QStringLiteral("1 = 0");
        return c;
    }
    // Numbers made only of spaces count as missing.
    c.sql = QStringLiteral("c.mobileNo IS NOT NULL AND trim(c.mobileNo) <> ''");
    if (!f.allCategories) {
        // One placeholder per node id; when withDescendants returns nothing, nodeId alone is used,
        // e.g. node 7 gives "c.nodeId IN (?)" bound to 7.
        const QList<qint64> nodes = CategoryTree().withDescendants(f.nodeId);
        QStringList marks;
        for (qint64 id : nodes) {
            marks << QStringLiteral("?");
            c.values << id;
        }
        if (nodes.isEmpty()) {
            marks << QStringLiteral("?");
            c.values << f.nodeId;
        }
        c.sql += QStringLiteral(" AND c.nodeId IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    if (f.carrier != SmsQueue::Carrier::All) {
        c.sql += QStringLiteral(" AND c.MobileType = ?");
        c.values << SmsQueue::carrierFilterValues(f.carrier);
    }
    // Each exclusion is an index probe by number (Temp_Ready_sms, Ready_sms, S_SmsLog(MobileNo, CurTime)).
    c.sql +=
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Temp_Ready_sms s WHERE s.MobileNo = c.mobileNo AND s.%1 = ?)")
            .arg(SchemaDefs::stagingOwnerColumn());
    // Values must follow the placeholders in text order: node ids, carrier, owner, then the log
    // time.
    c.values << f.owner;
    c.sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Ready_sms r WHERE r.MobileNo = c.mobileNo)");
    if (f.hours > 0) {
        c.sql += QStringLiteral(
            " AND NOT EXISTS (SELECT 1 FROM S_SmsLog l WHERE l.MobileNo = c.mobileNo AND l.CurTime >= ?)");
        // With hours 24 the bound time is now minus 86400 seconds, and any number logged at or
        // after it is left out.
        c.values << Dates::toStorage(now.addSecs(-qint64(f.hours) * 3600));
    }
    return c;
}

void show(PagedQueryModel &model)
{
    // Each column triple is name, expression and heading; c.CustomId is the key.
    model.setSource(kFrom, QStringLiteral("c.CustomId"),
                    {{QStringLiteral("CustomName"), QStringLiteral("c.CustomName"), QStringLiteral("姓名")},
                     {QStringLiteral("mobileNo"), QStringLiteral("c.mobileNo"), QStringLiteral("手机号码")},
                     {QStringLiteral("NodeName"), QStringLiteral("t.nodeName"), QStringLiteral("所属目录")},
                     {QStringLiteral("MobileType"), QStringLiteral("c.MobileType"), QStringLiteral("号码类型")},
                     {QStringLiteral("CustomPosition"), QStringLiteral("c.CustomPosition"), QStringLiteral("职务")},
                     {QStringLiteral("CustomSex"), QStringLiteral("c.CustomSex"), QStringLiteral("性别")},
                     {QStringLiteral("CustomCompany"), QStringLiteral("c.CustomCompany"), QStringLiteral("单位")}});
}

void setFilter(PagedQueryModel &model, const Filter &filter, const QDateTime &now)
{
    const Condition c = condition(filter, now);
    model.setFilter(c.sql, c.values);
}

qint64 count(const Filter &filter, const QDateTime &now)
{
    const Condition c = condition(filter, now);
    // Uses the same FROM and condition as the list, so the count matches what the list shows.
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM ") + kFrom + QStringLiteral(" WHERE ") + c.sql, c.values);
}

int stageAll(const Filter &filter, const QDateTime &now)
{
    const Condition c = condition(filter, now);
    return RecipientStaging::addSmsWhere(c.sql, c.values, filter.owner);
}

QString countText(qint64 n)
{
    return QStringLiteral("记录数：") + QString::number(n);
}

namespace {

Recipient readRecipient(const QSqlQuery &q)
{
    // Positions 0 to 7 follow kRecipientColumns; only the number is trimmed, and MyField10 becomes
    // the nickname.
    return {q.value(0).toLongLong(), q.value(1).toString().trimmed(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString(),   q.value(5).toString(),           q.value(6).toString(), q.value(7).toString()};
}

const QString kRecipientColumns = QStringLiteral("SELECT c.CustomId, c.mobileNo, c.CustomName, t.nodeName, "
                                                 "c.MobileType, c.CustomPosition, c.CustomSex, c.MyField10 FROM ");

} // namespace

std::optional<Recipient> customerWithNumber(const QString &mobileNo)
{
    // The trimmed input is compared exactly with the stored number; among duplicates the lowest
    // CustomId wins.
    QSqlQuery q =
        Sql::exec(kRecipientColumns + kFrom + QStringLiteral(" WHERE c.mobileNo = ? ORDER BY c.CustomId LIMIT 1"),
                  {mobileNo.trimmed()});
    if (!q.next())
        return std::nullopt;
    return readRecipient(q);
}

QList<Recipient> recipients(const Filter &filter, const QDateTime &now)
{
    const Condition c = condition(filter, now);
    QList<Recipient> out;
    QSqlQuery q = Sql::exec(kRecipientColumns + kFrom + QStringLiteral(" WHERE ") + c.sql +
                                QStringLiteral(" ORDER BY c.CustomId"),
                            c.values);
    while (q.next())
        out.append(readRecipient(q));
    return out;
}

} // namespace GroupSendCandidates
