#include "CustomerRules.h"

#include <QRegularExpression>

namespace CustomerRules {

QString carrierOf(const QString &mobile)
{
    QString head = mobile.left(3);
    if (head == QLatin1String("+86"))
        head = mobile.mid(3, 3);
    else if (head == QLatin1String("861"))
        head = mobile.mid(2, 3);
    if (head.size() < 3)
        return QStringLiteral("未知");
    static const QStringList mobileCn = QStringLiteral("134 135 136 137 138 139 150 151 152 157 158 159 187 188")
                                            .split(QLatin1Char(' '));
    static const QStringList unicom = QStringLiteral("130 131 132 155 156 185 186").split(QLatin1Char(' '));
    static const QStringList telecom = QStringLiteral("133 153 180 189").split(QLatin1Char(' '));
    if (mobileCn.contains(head))
        return QStringLiteral("移动");
    if (unicom.contains(head))
        return QStringLiteral("联通");
    if (telecom.contains(head))
        return QStringLiteral("电信");
    return QStringLiteral("未知");
}

bool isElevenDigits(const QString &mobile)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{11}$"));
    return re.match(mobile).hasMatch();
}

bool isValidEmail(const QString &email)
{
    // \w limited to ASCII word characters, as the old pattern engine matched them.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*@[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+$"));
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

QDate nextSolarBirthday(const QDate &birthday, const QDate &today)
{
    if (!birthday.isValid() || !today.isValid())
        return {};
    auto inYear = [&](int year) {
        QDate d(year, birthday.month(), birthday.day());
        if (!d.isValid())
            d = QDate(year, birthday.month(), birthday.day() - 1);
        return d;
    };
    QDate d = inYear(today.year());
    if (d < today)
        d = inYear(today.year() + 1);
    return d;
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
