#include "CustomerReminders.h"

#include "common/Birthdays.h"
#include "common/Dates.h"
#include "common/LunarCalendar.h"

namespace CustomerReminders {

namespace {
QDate dateOf(const QVariant &v)
{
    return Dates::parseDate(v.toString());
}
} // namespace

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
        when = Birthdays::nextSolar(birth, today);
        e.title = name + QStringLiteral(":生日快乐[公历") + Dates::display(birth) + QStringLiteral("]");
    } else if (birth.isValid() && kind == QStringLiteral("农历提醒")) {
        const LunarDate lunar = LunarCalendar::fromSolar(birth);
        if (lunar.isValid()) {
            e.lunarText = Birthdays::lunarText(lunar);
            when = Birthdays::nextLunar(e.lunarText, today);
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
