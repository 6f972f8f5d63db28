/*
 * Field rules that need no database: the carrier lookup passes straight to PhoneNumber::carrier,
 * two anchored patterns are compiled once, and fixed choice lists give codes by their index.
 */
#include "CustomerRules.h"

#include "common/PhoneNumber.h"

#include <QRegularExpression>

namespace CustomerRules {

QString carrierOf(const QString &mobile)
{
    return PhoneNumber::carrier(mobile);
}

bool isElevenDigits(const QString &mobile)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{11}$"));
    // The pattern is anchored at both ends, so twelve digits or digits with spaces fail.
    return re.match(mobile).hasMatch();
}

bool isValidEmail(const QString &email)
{
    // \w limited to ASCII word characters, as the old pattern engine matched them.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*@[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+$"));
    return re.match(email).hasMatch();
}

const QStringList &cardKinds()
{
    static const QStringList kinds{QStringLiteral("不使用会员卡功能"), QStringLiteral("会员卡仅用于身份识别"),
                                   QStringLiteral("刷卡自动扣金额和次数"), QStringLiteral("销售时手动扣卡金额和次数"),
                                   QStringLiteral("销售时手动扣金额和次数(无卡)")};
    return kinds;
}

int cardKindCode(const QString &kind)
{
    const int i = cardKinds().indexOf(kind);
    return i < 0 ? 0 : i;
}

const QStringList &carriers()
{
    static const QStringList list{QStringLiteral("移动"), QStringLiteral("联通"), QStringLiteral("电信"),
                                  QStringLiteral("小灵通"), QStringLiteral("未知")};
    return list;
}

const QStringList &sexes()
{
    static const QStringList list{QStringLiteral("女"), QStringLiteral("男"), QStringLiteral("未知")};
    return list;
}

const QStringList &birthdayReminderKinds()
{
    static const QStringList list{QStringLiteral("不提醒"), QStringLiteral("公历提醒"), QStringLiteral("农历提醒")};
    return list;
}

} // namespace CustomerRules
