#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "common/Clock.h"
#include "data/Db.h"

class PagedQueryModel;

// The conditions of the customer search, turned into a WHERE clause over the customer grid's source
// (S_CustomInfo c LEFT JOIN S_ClassType t) with every value bound. Text conditions match anywhere in the
// field, with % and _ in the user's text taken literally; text of three characters or more goes through
// the substring index first, and one or two characters of a name or phone number through the short-text
// index, so a large table is not scanned.
class CustomerSearch
{
public:
    enum class Text {
        Phone,    // 手机或者电话: mobile number or telephone
        Company,  // 单位名称
        Address,  // 单位地址
        City,     // 城市
        Type,     // 客户类型
        Email,    // 电子邮件地址
        Position, // 职务
        Work,     // 归属业务员
        Province, // 省份
        NodeName, // 所属目录
        Name,     // 姓名
        CustomNo, // 客户编号
        Memo,     // 备注
        Qq,       // QQ
        Msn,      // MSN
    };
    // The context-menu narrowing of the results.
    enum class Only { All, NotContacted, WithMobile, WithEmail };

    struct Criteria {
        QList<QPair<Text, QString>> texts;
        QString sex;          // exact
        QDate registeredFrom; // 登记日期自 (inclusive), invalid when not ticked
        QDate registeredTo;   // 至 (the whole day included)
        QStringList myFields; // MyField1 ... MyField9 by position; empty entries are ignored
        Only only = Only::All;
        int notContactedDays = 0; // the days limit for Only::NotContacted (no narrowing below 1)
        bool onlyExpired = false; // endDate before today (replaces everything else, as its label does)
        QDate today = Clock::current().today();

        void set(Text field, const QString &value) { texts.append({field, value}); }
        bool isEmpty() const;
    };

    struct Where {
        QString sql; // empty: every customer
        QVariantList values;
    };

    // The longest text one condition takes: the widest text column searched holds 255 characters, and the
    // cost of a substring match grows with the square of the text's length.
    static constexpr int kMaxTextLength = 255;

    // The columns (as the grid names them) a text condition looks in.
    static QStringList columnsOf(Text field);
    // The caption of a text condition, as the search window labels its box.
    static QString labelOf(Text field);
    // The text as it is searched for: NUL characters, which no saved value holds, are left out.
    static QString cleaned(const QString &text);
    // The message for the first condition whose text is longer than kMaxTextLength; empty when all fit.
    static QString tooLong(const Criteria &criteria);
    // Throws DbError with tooLong's message when a text is too long.
    static Where build(const Criteria &criteria, QSqlDatabase db = Db::connection());
    // Makes sure the index exists, then filters the model (set up by CustomerListQuery); the caller reloads.
    static void apply(PagedQueryModel &model, const Criteria &criteria);
};
