/*
 * Builds the editor's field table once and looks fields up by column name. all() fills a
 * function-local static list from per-page row lists, turning each row's C strings into QStrings
 * and stamping every row with its page. find() builds, on its first call, a hash from lower-cased
 * column name to index in that same list and returns a pointer into it. Pointers from find() stay
 * valid because the static list is never changed after it is built.
 */
#include "CustomerFields.h"

#include <QHash>

namespace CustomerFields {

// The list is built on the first call only (C++ makes that static initialisation thread-safe) and
// returned by reference afterwards, so every caller sees the same list.
const QList<Field> &all()
{
    using D = CustomerDraft;
    using enum Kind;
    static const QList<Field> fields = [] {
        // Rows hold plain string literals so the table stays compact; member points at the
        // CustomerDraft string the field reads and writes.
        struct Row {
            const char *column;
            const char *label;
            Kind kind;
            QString D::*member;
        };
        // Turns one page's rows into Fields: the column is read as Latin-1 and the label as UTF-8
        // because labels are Chinese, and every row gets the same Page p.
        auto page = [](Page p, std::initializer_list<Row> rows) {
            QList<Field> out;
            for (const Row &r : rows)
                out.append({QLatin1String(r.column), QString::fromUtf8(r.label), r.kind, p, r.member});
            return out;
        };
        // The pages are joined in the order Basic, Other, Memo, MyFields, Member, and rows keep
        // their written order, so list order is the editor's box order (54 fields in all). Each
        // column appears once here, even ignoring case, which find() relies on.
        return page(Page::Basic, {{"CustomName", "姓名", Line, &D::name},
                                  {"CustomSex", "性别", Combo, &D::sex},
                                  {"CustomAge", "年龄", Line, &D::age},
                                  {"customType", "客户类型", Combo, &D::customerType},
                                  {"MyField10", "昵称", Line, &D::nickname},
                                  {"CustomNo", "客户编号", Line, &D::customerNo},
                                  {"mobileNo", "手机号码", Line, &D::mobile},
                                  {"MobileType", "号码类型", Combo, &D::carrier},
                                  {"ContactTel", "联系电话", Line, &D::telephone},
                                  {"CustomCompany", "单位名称", Line, &D::company},
                                  {"CustomPart", "部门", EditCombo, &D::department},
                                  {"CustomPosition", "职务", EditCombo, &D::position},
                                  {"CustomCity", "城市", Line, &D::city},
                                  {"CustomProvince", "省份", Line, &D::province},
                                  {"userDefField3", "区号", Line, &D::areaCode},
                                  {"CUSTOMREGION", "县/区", Line, &D::region},
                                  {"postCode", "邮编", Line, &D::postcode},
                                  {"CompanyAddress", "单位地址", Line, &D::companyAddress},
                                  {"CustomWork", "归属业务员", EditCombo, &D::salesman},
                                  {"curDate", "登记日期", Date, &D::registered}}) +
               page(Page::Other, {{"ContactEmail", "邮箱", Line, &D::email},
                                  {"contactFax", "传真", Line, &D::fax},
                                  {"customweb", "主页", Line, &D::homePage},
                                  {"userDefField1", "QQ", Line, &D::qq},
                                  {"userDefField2", "MSN", Line, &D::msn},
                                  {"StrDef3", "淘宝旺旺", Line, &D::shopChat},
                                  {"PersonId", "身份证号", Line, &D::identityNumber},
                                  {"CustomBirth", "公历生日", Date, &D::birthday},
                                  {"userDefField5", "生日提醒", Combo, &D::birthdayReminder},
                                  {"userDefField4", "提前(天提醒)", Number, &D::reminderDaysAhead},
                                  {"AlarmDate", "最近交流日期", Date, &D::lastContact},
                                  {"StrDef1", "家庭住址", Line, &D::homeAddress},
                                  {"MyField11", "客户关注", Line, &D::interests}}) +
               page(Page::Memo,
                    {{"customMemo", "客户备注", Memo, &D::memo}, {"StrDef2", "照片文件", Line, &D::photoFile}}) +
               page(Page::MyFields, {{"MyField1", "自定义字段1", Line, &D::myField1},
                                     {"MyField2", "自定义字段2", Line, &D::myField2},
                                     {"MyField3", "自定义字段3", Line, &D::myField3},
                                     {"MyField4", "自定义字段4", Line, &D::myField4},
                                     {"MyField5", "自定义字段5", Line, &D::myField5},
                                     {"MyField6", "自定义字段6", Line, &D::myField6},
                                     {"MyField7", "自定义字段7", Line, &D::myField7},
                                     {"MyField8", "自定义字段8", Line, &D::myField8},
                                     {"MyField9", "自定义字段9", Line, &D::myField9}}) +
               page(Page::Member, {{"AlarmContent", "会员卡类型", Combo, &D::cardKind},
                                   {"beginDate", "服务期自", Date, &D::serviceFrom},
                                   {"endDate", "至", Date, &D::serviceTo},
                                   {"fee", "服务费", Money, &D::serviceFee},
                                   {"RemainMoney", "目前金额", Money, &D::balance},
                                   {"RemainCount", "目前次数", Number, &D::remainingCount},
                                   {"NowPoint", "目前积分", Money, &D::points},
                                   {"totalPoint", "历史总积分", Money, &D::totalPoints},
                                   {"realDef1", "每次扣金额", Money, &D::chargePerUse},
                                   {"intDef", "每次扣次数", Number, &D::countPerUse}});
    }();
    return fields;
}

// Lookup ignores case: find("MOBILENO") and find("mobileno") both return the field at index 6,
// "mobileNo".
const Field *find(const QString &column)
{
    // Built on the first call from all(); insert replaces an existing key, so if two rows ever
    // shared a lower-cased column the later row would win.
    static const QHash<QString, qsizetype> byColumn = [] {
        QHash<QString, qsizetype> h;
        for (qsizetype i = 0; i < all().size(); ++i)
            h.insert(all().at(i).column.toLower(), i);
        return h;
    }();
    // -1 marks a column the table does not hold, which becomes nullptr below.
    const qsizetype i = byColumn.value(column.toLower(), -1);
    return i < 0 ? nullptr : &all().at(i);
}

} // namespace CustomerFields
