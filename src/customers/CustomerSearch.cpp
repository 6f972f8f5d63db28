/*
 * Turns the search window's criteria into a WHERE clause with bound values over the customer
 * grid's source, and hands that clause to a paged model. build checks text lengths through tooLong
 * and maps each text field to its columns with columnsOf. It gives every column a LIKE with a
 * contains pattern. It then puts the index conditions ahead of the LIKEs: one FTS MATCH for texts
 * of three or more characters, and piece lookups for texts of one or two. Their values go first as
 * well, so values and placeholders stay in the same order. The expired-only option returns before
 * any other criterion is read.
 */
#include "CustomerSearch.h"

#include "common/Dates.h"
#include "customers/CustomerRepository.h"
#include "customers/CustomerSearchSchema.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

// Criteria counts as empty only when every text and custom field is blank after trimming and no
// sex, date, narrowing or expiry filter is set; notContactedDays on its own does not count.
bool CustomerSearch::Criteria::isEmpty() const
{
    for (const auto &t : texts)
        if (!t.second.trimmed().isEmpty())
            return false;
    for (const QString &f : myFields)
        if (!f.trimmed().isEmpty())
            return false;
    return sex.isEmpty() && !registeredFrom.isValid() && !registeredTo.isValid() && only == Only::All && !onlyExpired;
}

// Phone is the one field that searches two columns; build joins them with OR.
QStringList CustomerSearch::columnsOf(Text field)
{
    switch (field) {
    case Text::Phone:
        return {QStringLiteral("mobileNo"), QStringLiteral("ContactTel")};
    case Text::Company:
        return {QStringLiteral("CustomCompany")};
    case Text::Address:
        return {QStringLiteral("CompanyAddress")};
    case Text::City:
        return {QStringLiteral("CustomCity")};
    case Text::Type:
        return {QStringLiteral("customType")};
    case Text::Email:
        return {QStringLiteral("ContactEmail")};
    case Text::Position:
        return {QStringLiteral("CustomPosition")};
    case Text::Work:
        return {QStringLiteral("CustomWork")};
    case Text::Province:
        return {QStringLiteral("CustomProvince")};
    case Text::NodeName:
        return {QStringLiteral("NodeName")};
    case Text::Name:
        return {QStringLiteral("CustomName")};
    case Text::CustomNo:
        return {QStringLiteral("CustomNo")};
    case Text::Memo:
        return {QStringLiteral("customMemo")};
    case Text::Qq:
        return {QStringLiteral("userDefField1")};
    case Text::Msn:
        return {QStringLiteral("userDefField2")};
    }
    return {};
}

QString CustomerSearch::labelOf(Text field)
{
    switch (field) {
    case Text::Phone:
        return QStringLiteral("手机或者电话");
    case Text::Company:
        return QStringLiteral("单位名称");
    case Text::Address:
        return QStringLiteral("单位地址");
    case Text::City:
        return QStringLiteral("城市");
    case Text::Type:
        return QStringLiteral("客户类型");
    case Text::Email:
        return QStringLiteral("电子邮件地址");
    case Text::Position:
        return QStringLiteral("职务");
    case Text::Work:
        return QStringLiteral("归属业务员");
    case Text::Province:
        return QStringLiteral("省份");
    case Text::NodeName:
        return QStringLiteral("所属目录");
    case Text::Name:
        return QStringLiteral("姓名");
    case Text::CustomNo:
        return QStringLiteral("客户编号");
    case Text::Memo:
        return QStringLiteral("备注");
    case Text::Qq:
        return QStringLiteral("QQ");
    case Text::Msn:
        return QStringLiteral("MSN");
    }
    return {};
}

// Only NUL characters are removed and nothing is trimmed, so leading and trailing spaces stay part
// of the searched text.
QString CustomerSearch::cleaned(const QString &text)
{
    QString out = text;
    out.remove(QChar(u'\0'));
    return out;
}

QString CustomerSearch::tooLong(const Criteria &criteria)
{
    const auto message = [](const QString &label) {
        return QStringLiteral("查询条件“%1”太长，最多%2个字。").arg(label).arg(kMaxTextLength);
    };
    // Characters as the database counts them, so a character outside the basic plane counts once.
    const auto over = [](const QString &text) { return cleaned(text).toUcs4().size() > kMaxTextLength; };
    for (const auto &[field, value] : criteria.texts)
        if (over(value))
            return message(labelOf(field));
    // Only the first nine custom fields are checked, as build searches only MyField1 to MyField9;
    // the message numbers them from 1, so index 2 is reported as 自定义字段3.
    for (int i = 0; i < criteria.myFields.size() && i < 9; ++i)
        if (over(criteria.myFields.at(i)))
            return message(QStringLiteral("自定义字段%1").arg(i + 1));
    return {};
}

CustomerSearch::Where CustomerSearch::build(const Criteria &criteria, QSqlDatabase db)
{
    Where w;
    QStringList conds;
    // Expired-only replaces every other criterion and skips the length check. endDate > '' drops
    // blank end dates, and the bound is today in storage form, so an end date of today is not yet
    // expired.
    if (criteria.onlyExpired) {
        w.sql = QStringLiteral("c.endDate > '' AND c.endDate < ?");
        w.values << Dates::toStorage(criteria.today);
        return w;
    }
    // The length check runs before any SQL is built, so a text that is too long throws DbError
    // with the same message tooLong gives the window.
    if (const QString problem = tooLong(criteria); !problem.isEmpty())
        throw DbError(problem);

    // Each entry pairs the columns to search with the cleaned text. Texts that are empty after
    // cleaning are dropped, but a text of spaces only is kept and searched.
    QList<QPair<QStringList, QString>> textConds;
    for (const auto &[field, value] : criteria.texts)
        if (const QString text = cleaned(value); !text.isEmpty())
            textConds.append({columnsOf(field), text});
    for (int i = 0; i < criteria.myFields.size() && i < 9; ++i)
        if (const QString text = cleaned(criteria.myFields.at(i)); !text.isEmpty())
            textConds.append({{QStringLiteral("MyField%1").arg(i + 1)}, text});

    // Texts narrow the rows through an index where one fits; LIKE then decides exactly, as the engine's LIKE
    // would.
    const bool fts = CustomerSearchSchema::usesFts(db);
    const bool grams = CustomerSearchSchema::usesGrams(db);
    QList<QPair<QStringList, QString>> indexed;
    QStringList narrowing;
    QVariantList narrowingValues;
    for (const auto &[columns, value] : textConds) {
        // A category name is matched in S_ClassType and never takes part in the index narrowing
        // below; it adds one condition and one value.
        if (columns.first() == QLatin1String("NodeName")) {
            // Through the small category table, so that the customers' category index can be used.
            conds << QStringLiteral("c.nodeId IN (SELECT ClassId FROM S_ClassType WHERE nodeName LIKE ?") +
                         QLatin1String(Sql::likeEscape()) + QStringLiteral(")");
            w.values << Sql::likeContains(value);
            continue;
        }
        QStringList ors;
        for (const QString &col : columns) {
            // Each column gets its own placeholder and its own bound copy of the pattern, so Phone
            // adds two values.
            ors << QStringLiteral("c.") + col + QStringLiteral(" LIKE ?") + QLatin1String(Sql::likeEscape());
            w.values << Sql::likeContains(value);
        }
        conds << (ors.size() == 1 ? ors.first()
                                  : QStringLiteral("(") + ors.join(QStringLiteral(" OR ")) + QStringLiteral(")"));
        // On SQLite, a text of three or more characters is gathered for one combined FTS query,
        // while its LIKE stays as the exact check.
        if (fts && CustomerSearchSchema::indexable(value)) {
            indexed.append({columns, value});
            continue;
        }
        // A short text uses the piece index only when its columns are exactly one of the index's
        // groups and gramCondition finds the lookup selective enough; otherwise LIKE alone
        // decides.
        const int group = CustomerSearchSchema::gramGroup(columns);
        if (grams && group >= 0 && CustomerSearchSchema::gramIndexable(value)) {
            // gramCondition appends its values to narrowingValues only when it returns a
            // condition, which keeps narrowing and narrowingValues in step.
            const QString cond = CustomerSearchSchema::gramCondition(db, group, value, narrowingValues);
            if (!cond.isEmpty())
                narrowing << cond;
        }
    }
    // All indexed texts share one MATCH, placed first. For example, a name text and a company text
    // give one condition whose query holds two column-filtered terms.
    if (!indexed.isEmpty()) {
        narrowing.prepend(QStringLiteral("c.CustomId IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)")
                              .arg(CustomerSearchSchema::ftsTable()));
        narrowingValues.prepend(CustomerSearchSchema::ftsQuery(indexed));
    }
    // Narrowing conditions go before the LIKEs, and their values go before the LIKE values, so
    // each placeholder still meets its own value.
    conds = narrowing + conds;
    w.values = narrowingValues + w.values;

    if (!criteria.sex.isEmpty()) {
        conds << QStringLiteral("c.CustomSex = ?");
        w.values << criteria.sex;
    }
    // Whole days: a registration stamped with a time on the last day is inside the range.
    if (criteria.registeredFrom.isValid()) {
        conds << QStringLiteral("c.curDate >= ?");
        // Together with the upper bound this is a half-open range: the same day for from and to
        // gives that day's start up to the next day's start.
        w.values << Dates::dayStart(criteria.registeredFrom);
    }
    if (criteria.registeredTo.isValid()) {
        conds << QStringLiteral("c.curDate < ?");
        w.values << Dates::nextDayStart(criteria.registeredTo);
    }
    switch (criteria.only) {
    case Only::All:
        break;
    case Only::NotContacted:
        // Below one day no condition is added, so NotContacted with 0 days lists every customer.
        if (criteria.notContactedDays >= 1) {
            // AlarmDate > '' leaves out customers whose AlarmDate is blank.
            conds << QStringLiteral("c.AlarmDate > '' AND c.AlarmDate < ?");
            w.values << CustomerRepository::notContactedBound(criteria.notContactedDays, criteria.today);
        }
        break;
    case Only::WithMobile:
        conds << QStringLiteral("c.mobileNo <> ''");
        break;
    case Only::WithEmail:
        conds << QStringLiteral("c.ContactEmail <> ''");
        break;
    }
    // With no conditions the join is an empty string, which Where treats as every customer.
    w.sql = conds.join(QStringLiteral(" AND "));
    return w;
}

void CustomerSearch::apply(PagedQueryModel &model, const Criteria &criteria)
{
    // A DbError from build is thrown before setFilter, so a text that is too long leaves the
    // model's previous filter in place.
    QSqlDatabase db = Db::connection();
    const Where w = build(criteria, db);
    model.setFilter(w.sql, w.values);
}
