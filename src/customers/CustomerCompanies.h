#pragma once

#include "data/PagedQueryModel.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The customers seen by their company: the company names for the look-up, the companies of each category
// with their number of customers, the customers of one such company, and what a new customer of that
// company starts with. Customers with no company (NULL or blank) count as the company "未知" of their
// category. Reads S_CustomInfo and S_ClassType; every value is bound.
namespace CustomerCompanies {

inline QString unknownName()
{
    return QStringLiteral("未知");
}

struct Filter {
    QString where;
    QVariantList values;
};

// ---- company names (the look-up) ----
// Contains: the name contains the text (every name when it is empty). Similar: the name contains the text
// or is contained in it (what the customer editor offers when a company name is typed).
enum class Match { Contains, Similar };
// The distinct non-blank company names, one column "company", as a paged source.
void setupNames(PagedQueryModel &model);
Filter namesFilter(const QString &text, Match match = Match::Contains);
// The same names in order, for the command line and tests.
QStringList names(const QString &text, Match match = Match::Contains);

// ---- companies per category ----
struct Group {
    qint64 nodeId = 0;
    QString nodeName;
    QString company; // empty for the customers without a company
    qint64 customers = 0;
    bool isUnknown() const { return company.isEmpty(); }
    QString shownName() const { return isUnknown() ? unknownName() : company; }
};
// Columns "nodeName" ("所属目录"), "company" (shown name, "公司名称"), "contactNum" ("客户数"); the raw
// company ("rawCompany") and the category id ("nodeId") are read through PagedQueryModel::value. Sorted by
// category and company.
void setupGroups(PagedQueryModel &model);
// The shown company name contains the text ("未知" finds the customers without a company); empty: all.
Filter groupsFilter(const QString &text);
void setGroupsFilter(PagedQueryModel &model, const QString &text);
// The group on a row of a model set up by setupGroups; nodeId 0 when the row is out of range.
Group groupAt(const PagedQueryModel &model, int row);
QList<Group> groups(const QString &text = QString());

// ---- the customers of one group ----
// The condition on S_CustomInfo under the alias c, for a model set up by CustomerListQuery::setup.
Filter membersFilter(const Group &group);
void setMembersFilter(PagedQueryModel &model, const Group &group);
QList<qint64> memberIds(const Group &group);

// What a new customer of the company starts with: the company name, and the address, city, province,
// postcode, area code and web address of the given customer of that company (a blank stored as a single
// space is left empty). Pairs of S_CustomInfo column and value, in the editor's column names.
QList<QPair<QString, QString>> inheritedFields(qint64 customId);

} // namespace CustomerCompanies
