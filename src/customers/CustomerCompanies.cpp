/*
 * Builds the SQL sources and bound filters that show customers grouped by company, for both paged
 * models and plain queries. kNamesSource feeds the company look-up, kGroupsSource the company rows
 * of each category, and membersFilter the customers behind one such row. Each group row carries a
 * text key "nodeId|company" that groupOfKey splits back into a Group, so a row picked in a model
 * leads to its members filter and to memberIds. The model setters and the list functions call the
 * same filter builders, so both see the same rows.
 */
#include "CustomerCompanies.h"

#include "data/Sql.h"

namespace CustomerCompanies {
namespace {

// Distinct non-blank names; a name of spaces only is no company.
const QString kNamesSource = QStringLiteral(
    "(SELECT DISTINCT CustomCompany AS company FROM S_CustomInfo WHERE LENGTH(TRIM(CustomCompany)) > 0) n");

// One row per category and company. NULL and blank companies are one company, '' inside and "未知" shown,
// so that the customers saved without a company are found again under their category. The key carries the
// category id and the stored name, which is what the customers of the row are selected by.
const QString kGroupsSource =
    QStringLiteral("(SELECT x.nodeId AS nodeId, t.nodeName AS nodeName, x.company AS rawCompany, "
                   "CASE WHEN x.company = '' THEN '未知' ELSE x.company END AS shownCompany, COUNT(*) AS contactNum, "
                   "CAST(x.nodeId AS TEXT) || '|' || x.company AS groupKey "
                   "FROM (SELECT nodeId, CASE WHEN CustomCompany IS NULL OR TRIM(CustomCompany) = '' THEN '' "
                   "ELSE CustomCompany END AS company FROM S_CustomInfo) x "
                   "JOIN S_ClassType t ON x.nodeId = t.ClassId GROUP BY x.nodeId, t.nodeName, x.company) g");

// Splits at the first bar only, so a company containing '|' stays whole: "4|A|B" gives nodeId 4
// and company "A|B", and "4|" gives the unknown group of category 4. No bar, or nothing before it,
// leaves nodeId 0.
Group groupOfKey(const QVariant &key)
{
    Group g;
    const QString k = key.toString();
    const qsizetype bar = k.indexOf(QLatin1Char('|'));
    if (bar <= 0)
        return g;
    g.nodeId = k.left(bar).toLongLong();
    g.company = k.mid(bar + 1);
    return g;
}

} // namespace

void setupNames(PagedQueryModel &model)
{
    // The name itself is the paging key because the source already makes names distinct.
    model.setSource(kNamesSource, QStringLiteral("n.company"),
                    {{QStringLiteral("company"), QStringLiteral("n.company"), QStringLiteral("单位名称")}});
}

Filter namesFilter(const QString &text, Match match)
{
    const QString t = text.trimmed();
    // Blank text gives an empty filter, so every name is listed.
    if (t.isEmpty())
        return {};
    if (match == Match::Contains)
        return {QStringLiteral("n.company LIKE ?") + Sql::likeEscape(), {Sql::likeContains(t)}};
    // Only names no longer than the text can be inside it, and only those become a pattern, so that one
    // over-long stored name cannot make every look-up slow.
    return {QStringLiteral("(n.company LIKE ? ESCAPE '\\' OR (LENGTH(n.company) <= ? AND ? LIKE '%' || "
                           "REPLACE(REPLACE(REPLACE(n.company, '\\', '\\\\'), '%', '\\%'), '_', '\\_') || '%' "
                           "ESCAPE '\\'))"),
            {Sql::likeContains(t), t.toUcs4().size(), t}};
}

QStringList names(const QString &text, Match match)
{
    const Filter f = namesFilter(text, match);
    // WHERE is only added when the filter has a condition.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT n.company FROM ") + kNamesSource +
                                (f.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + f.where) +
                                QStringLiteral(" ORDER BY n.company"),
                            f.values);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void setupGroups(PagedQueryModel &model)
{
    // groupKey is the model key, so keyAt returns exactly what groupOfKey splits.
    model.setSource(kGroupsSource, QStringLiteral("g.groupKey"),
                    {{QStringLiteral("nodeName"), QStringLiteral("g.nodeName"), QStringLiteral("所属目录")},
                     {QStringLiteral("company"), QStringLiteral("g.shownCompany"), QStringLiteral("公司名称")},
                     {QStringLiteral("contactNum"), QStringLiteral("g.contactNum"), QStringLiteral("客户数")}});
    model.setSortKeys({{QStringLiteral("nodeName"), false}, {QStringLiteral("company"), false}});
}

Filter groupsFilter(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Matching the shown name means typing unknownName finds the group of customers without a
    // company.
    return {QStringLiteral("g.shownCompany LIKE ?") + Sql::likeEscape(), {Sql::likeContains(t)}};
}

void setGroupsFilter(PagedQueryModel &model, const QString &text)
{
    const Filter f = groupsFilter(text);
    model.setFilter(f.where, f.values);
}

Group groupAt(const PagedQueryModel &model, int row)
{
    Group g = groupOfKey(model.keyAt(row));
    // A row whose key cannot be split returns the empty group without reading the row's other
    // values.
    if (g.nodeId == 0)
        return g;
    g.nodeName = model.value(row, QStringLiteral("nodeName")).toString();
    g.customers = model.value(row, QStringLiteral("contactNum")).toLongLong();
    return g;
}

QList<Group> groups(const QString &text)
{
    const Filter f = groupsFilter(text);
    // groupKey as the last sort key keeps the order fixed when two categories share a name.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT g.groupKey, g.nodeName, g.contactNum FROM ") + kGroupsSource +
                                (f.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + f.where) +
                                QStringLiteral(" ORDER BY g.nodeName, g.shownCompany, g.groupKey"),
                            f.values);
    QList<Group> out;
    while (q.next()) {
        Group g = groupOfKey(q.value(0));
        g.nodeName = q.value(1).toString();
        g.customers = q.value(2).toLongLong();
        out << g;
    }
    return out;
}

Filter membersFilter(const Group &group)
{
    // NULL and blank are tested explicitly, as an equality with '' misses NULL and space-only
    // names; this mirrors the CASE in kGroupsSource so the members match the row's count.
    if (group.isUnknown())
        return {QStringLiteral("c.nodeId = ? AND (c.CustomCompany IS NULL OR TRIM(c.CustomCompany) = '')"),
                {group.nodeId}};
    // A named company matches by exact equality with the stored name, which the key carries
    // unchanged.
    return {QStringLiteral("c.nodeId = ? AND c.CustomCompany = ?"), {group.nodeId, group.company}};
}

void setMembersFilter(PagedQueryModel &model, const Group &group)
{
    const Filter f = membersFilter(group);
    model.setFilter(f.where, f.values);
}

QList<qint64> memberIds(const Group &group)
{
    const Filter f = membersFilter(group);
    // The alias c is the one membersFilter's conditions are written against.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT c.CustomId FROM S_CustomInfo c WHERE ") + f.where +
                                QStringLiteral(" ORDER BY c.CustomId"),
                            f.values);
    QList<qint64> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

QList<QPair<QString, QString>> inheritedFields(qint64 customId)
{
    // The order of these columns is the order of the returned pairs.
    static const char *const columns[] = {"CustomCompany", "CompanyAddress", "CustomCity", "CustomProvince",
                                          "postCode",      "userDefField3",  "customweb"};
    QStringList list;
    for (const char *c : columns)
        list << QLatin1String(c);
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT ") + list.join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM S_CustomInfo WHERE CustomId = ?"),
                            {customId});
    QList<QPair<QString, QString>> out;
    // An unknown customer gives an empty list.
    if (!q.next())
        return out;
    for (int i = 0; i < list.size(); ++i) {
        const QString v = q.value(i).toString();
        // A space-only value comes back as an empty string; any other value is kept as stored,
        // untrimmed.
        out.append({list.at(i), v.trimmed().isEmpty() ? QString() : v});
    }
    return out;
}

} // namespace CustomerCompanies
