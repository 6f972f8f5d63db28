#include "CustomerReminders.h"

#include "common/Dates.h"
#include "common/LunarCalendar.h"
#include "customers/CustomerRules.h"

namespace CustomerReminders {

namespace {
QDate dateOf(const QVariant &v)
{
    return Dates::parseDate(v.toString());
}
} // namespace

QDate nextLunarBirthday(int lunarMonth, int lunarDay, const QDate &reference)
{
    const LunarDate now = LunarCalendar::fromSolar(reference);
    if (!now.isValid())
        return {};
    auto solarIn = [&](int year) {
        int day = lunarDay;
        if (!LunarCalendar::isValid(year, lunarMonth, day))
            --day;
        return LunarCalendar::toSolar(year, lunarMonth, day);
    };
    QDate d = solarIn(now.year);
    if (d.isValid() && reference > d)
        d = solarIn(now.year + 1);
    return d;
}

ReminderEvent birthday(qint64 customId, const QVariantMap &row, const QDate &today)
{
    ReminderEvent e;
    e.kind = QStringLiteral("2");
    e.key = customId;
    e.note = QStringLiteral("生日快乐！");
    e.daysAhead = row.value(QStringLiteral("userDefField4")).toString().trimmed().toInt();
    const QString name = row.value(QStringLiteral("CustomName")).toString();
    const QString kind = row.value(QStringLiteral("userDefField5")).toString();
    const QDate birth = dateOf(row.value(QStringLiteral("CustomBirth")));

    QDate when;
    if (birth.isValid() && kind == QStringLiteral("公历提醒")) {
        when = CustomerRules::nextSolarBirthday(birth, today);
        e.title = name + QStringLiteral(":生日快乐[公历") + Dates::display(birth) + QStringLiteral("]");
    } else if (birth.isValid() && kind == QStringLiteral("农历提醒")) {
        const LunarDate lunar = LunarCalendar::fromSolar(birth);
        if (lunar.isValid()) {
            when = nextLunarBirthday(lunar.month, lunar.day, today);
            e.lunarText = QStringLiteral("%1-%2-%3").arg(lunar.year).arg(lunar.month).arg(lunar.day);
            e.title = name + QStringLiteral("：生日快乐[农历") + LunarCalendar::inWords(lunar) + QStringLiteral("]");
        }
    }
    if (when.isValid()) {
        e.start = QDateTime(when, QTime(0, 0, 1));
        e.end = QDateTime(when, QTime(0, 0, 30));
    } else {
        e.create = false;
        e.title = name + QStringLiteral("：生日提醒");
    }
    return e;
}

ReminderEvent serviceExpiry(qint64 customId, const QVariantMap &row)
{
    ReminderEvent e;
    e.kind = QStringLiteral("3");
    e.key = customId;
    e.title = row.value(QStringLiteral("CustomName")).toString() + QStringLiteral(":服务到期提醒");
    const QDate end = dateOf(row.value(QStringLiteral("endDate")));
    if (end.isValid()) {
        e.start = QDateTime(end, QTime(0, 0, 0));
        e.end = QDateTime(end, QTime(0, 0, 30));
    } else {
        e.create = false;
    }
    return e;
}

} // namespace CustomerReminders
