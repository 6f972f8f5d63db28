/*
 * Describes the customer grid to PagedQueryModel. columns() pairs each displayed column with its
 * SQL expression and title, setup() installs the joined source, a formatter for stored date
 * strings and the default sort, and filter() builds a parameterised WHERE clause for categories
 * and not-contacted customers. setFilter() only hands that clause and its values to the model.
 */
#include "CustomerListQuery.h"

#include "common/Dates.h"
#include "customers/CustomerRepository.h"

#include <QRegularExpression>

namespace CustomerListQuery {

// List order is the grid's column order; the pairs are static but a fresh Column list is built on
// each call.
QList<PagedQueryModel::Column> columns()
{
    // NodeName is the category name from the joined S_ClassType; every other entry is an
    // S_CustomInfo column.
    static const QList<QPair<const char *, const char *>> list{{"NodeName", "所属目录"},
                                                               {"CustomProvince", "省份"},
                                                               {"CustomCity", "城市"},
                                                               {"CUSTOMREGION", "区县"},
                                                               {"CustomName", "姓名"},
                                                               {"CustomSex", "性别"},
                                                               {"CustomAge", "年龄"},
                                                               {"MyField10", "昵称"},
                                                               {"CustomNo", "客户编号"},
                                                               {"CustomCompany", "公司名称"},
                                                               {"CustomPart", "所在部门"},
                                                               {"CustomPosition", "职务"},
                                                               {"customType", "客户类型"},
                                                               {"mobileNo", "手机号码"},
                                                               {"ContactTel", "联系电话"},
                                                               {"curDate", "登记日期"},
                                                               {"NowPoint", "当前积分"},
                                                               {"totalPoint", "历史总积分"},
                                                               {"ContactEmail", "E-mail"},
                                                               {"CompanyAddress", "公司地址"},
                                                               {"CustomMemo", "备注"},
                                                               {"AlarmDate", "最近交流日期"},
                                                               {"beginDate", "入会开始日期"},
                                                               {"endDate", "入会结束日期"},
                                                               {"fee", "费用"},
                                                               {"CustomBirth", "客户生日"},
                                                               {"PersonId", "身份证号码"},
                                                               {"userDefField1", "OICQ"},
                                                               {"userDefField2", "MSN"},
                                                               {"userDefField3", "电话区号"},
                                                               {"customweb", "网址"},
                                                               {"contactFax", "公司传真"},
                                                               {"CustomWork", "归属业务员"},
                                                               {"postCode", "邮政编码"},
                                                               {"MobileType", "号码类型"},
                                                               {"MyField1", "自定义字段1"},
                                                               {"MyField2", "自定义字段2"},
                                                               {"MyField3", "自定义字段3"},
                                                               {"MyField4", "自定义字段4"},
                                                               {"MyField5", "自定义字段5"},
                                                               {"MyField6", "自定义字段6"},
                                                               {"MyField7", "自定义字段7"},
                                                               {"MyField8", "自定义字段8"},
                                                               {"MyField9", "自定义字段9"},
                                                               {"StrDef1", "家庭地址"},
                                                               {"MyField11", "客户关注"},
                                                               {"AlarmContent", "会员卡类型"},
                                                               {"RemainMoney", "剩余金额"},
                                                               {"RemainCount", "剩余次数"},
                                                               {"realDef1", "每次扣金额"},
                                                               {"intDef", "每次扣次数"},
                                                               {"LastTraceDate", "最后跟踪日期"},
                                                               {"LastSaleDate", "最后销售日期"},
                                                               {"LastEmailDate", "最后邮件日期"},
                                                               {"LastSmsDate", "最后短信日期"},
                                                               {"StrDef3", "淘宝旺旺"}};
    QList<PagedQueryModel::Column> out;
    for (const auto &[field, title] : list) {
        const QString f = QLatin1String(field);
        // Each Column is field, SQL expression, title: "NodeName" maps to "t.nodeName" from the
        // category table, any other name gets the customer alias, e.g. "mobileNo" becomes
        // "c.mobileNo".
        out << PagedQueryModel::Column{
            f, f == QLatin1String("NodeName") ? QStringLiteral("t.nodeName") : QStringLiteral("c.") + f,
            QString::fromUtf8(title)};
    }
    return out;
}

void setup(PagedQueryModel &model)
{
    // The LEFT JOIN keeps customers whose nodeId matches no ClassId, with a null category name;
    // c.CustomId is the key column.
    model.setSource(QStringLiteral("S_CustomInfo c LEFT JOIN S_ClassType t ON c.nodeId = t.ClassId"),
                    QStringLiteral("c.CustomId"), columns());
    // The column index is ignored, so the same rule applies to every cell.
    model.setFormatter([](int, const QVariant &v) -> QVariant {
        // Stored ISO dates are shown in the short form; a time of midnight is left out.
        static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( 00:00:00)?$"));
        // Only string values that are exactly "YYYY-MM-DD" or "YYYY-MM-DD 00:00:00" are
        // reformatted: "2024-03-05 00:00:00" goes through Dates::parseDate and Dates::display,
        // while "2024-03-05 14:20:00" or a non-string value is returned unchanged. The pattern is
        // static, so it is compiled once.
        if (v.typeId() == QMetaType::QString && iso.match(v.toString()).hasMatch())
            return Dates::display(Dates::parseDate(v.toString()));
        return v;
    });
    model.setSortKeys(model.defaultSortKeys());
}

// Conditions are joined with AND, and values are appended in the same order as their placeholders
// so the binding lines up.
Filter filter(const QList<qint64> &nodeIds, int days, const QDate &today)
{
    QStringList conds;
    Filter out;
    if (!nodeIds.isEmpty()) {
        // One placeholder per id: three ids give "?,?,?," chopped to "?,?,?", that is c.nodeId IN
        // (?,?,?), followed by the ids in list order.
        conds << QStringLiteral("c.nodeId IN (%1)").arg(QStringLiteral("?,").repeated(nodeIds.size()).chopped(1));
        for (qint64 id : nodeIds)
            out.values << id;
    }
    if (days >= 1) {
        // AlarmDate > '' leaves out customers with an empty last-contact date (a NULL date fails
        // both comparisons too); the bound from CustomerRepository::notContactedBound is appended
        // after any node ids, matching its placeholder's position.
        conds << QStringLiteral("c.AlarmDate > '' AND c.AlarmDate < ?");
        out.values << CustomerRepository::notContactedBound(days, today);
    }
    // With no categories and days below 1 the clause and values are both empty.
    out.where = conds.join(QStringLiteral(" AND "));
    return out;
}

void setFilter(PagedQueryModel &model, const QList<qint64> &nodeIds, int days, const QDate &today)
{
    const Filter f = filter(nodeIds, days, today);
    model.setFilter(f.where, f.values);
}

} // namespace CustomerListQuery
