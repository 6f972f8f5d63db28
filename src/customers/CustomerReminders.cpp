/*
 * Turns customer rows and special notices into ReminderEvent values. birthday() and
 * serviceExpiry() read column values from a QVariantMap and set create to false when no date can
 * be worked out. notice() checks a follow-up note and throws DbError with the user's message on
 * bad input. Solar and lunar recurrences are computed through Birthdays and LunarCalendar.
 */
#include "CustomerReminders.h"

#include "common/Birthdays.h"
#include "common/Dates.h"
#include "common/LunarCalendar.h"
#include "data/DbError.h"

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
    // Days ahead come from userDefField4; empty or non-numeric text gives 0 through toInt.
    e.daysAhead = row.value(QStringLiteral("userDefField4")).toString().trimmed().toInt();
    const QString name = row.value(QStringLiteral("CustomName")).toString();
    const QString kind = row.value(QStringLiteral("userDefField5")).toString();
    const QDate birth = dateOf(row.value(QStringLiteral("CustomBirth")));

    // Stays invalid unless the birthday parses and userDefField5 holds exactly the solar or lunar
    // reminder text.
    QDate when;
    if (birth.isValid() && kind == QStringLiteral("公历提醒")) {
        when = Birthdays::nextSolar(birth, today);
        e.leapDay = birth.month() == 2 && birth.day() == 29;
        e.title = name + QStringLiteral(":生日快乐[公历") + Dates::display(birth) + QStringLiteral("]");
    } else if (birth.isValid() && kind == QStringLiteral("农历提醒")) {
        // A birthday the lunar calendar cannot convert leaves when invalid, so no event is
        // created.
        const LunarDate lunar = LunarCalendar::fromSolar(birth);
        if (lunar.isValid()) {
            e.lunarText = Birthdays::lunarText(lunar);
            when = Birthdays::nextLunar(e.lunarText, today);
            e.title = name + QStringLiteral("：生日快乐[农历") + LunarCalendar::inWords(lunar) + QStringLiteral("]");
        }
    }
    // A found date gives an event from 00:00:01 to 00:00:30 that day; otherwise the event is
    // marked not to be created and gets a generic title.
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

QString onceType()
{
    return QStringLiteral("只提醒一次");
}

QString yearlySolarType()
{
    return QStringLiteral("每年公历提醒");
}

QString yearlyLunarType()
{
    return QStringLiteral("每年农历提醒");
}

ReminderEvent notice(const FollowUps::Note &note, const QString &customerName, const QDate &today)
{
    // Checks run in order: date, then type, then days ahead, so the first failing one decides the
    // message.
    if (!note.nextTime.isValid())
        throw DbError(QStringLiteral("请填写提醒日期。"));
    const QString type = note.whoDo.trimmed();
    if (type != onceType() && type != yearlySolarType() && type != yearlyLunarType())
        throw DbError(QStringLiteral("请选择提醒类型。"));
    const QString ahead = note.howDo.trimmed();
    bool ok = true;
    // Empty howDo counts as 0 days; "7" gives 7, while "40" or "x" throws.
    const int days = ahead.isEmpty() ? 0 : ahead.toInt(&ok);
    if (!ok || days < 0 || days > 31)
        throw DbError(QStringLiteral("提前提醒的天数必须是0-31之间的数字。"));

    ReminderEvent e;
    e.key = note.id;
    e.title = customerName + QStringLiteral("：") + note.subject;
    e.note = note.content;
    if (type == onceType()) {
        e.kind = QStringLiteral("4");
        e.start = note.nextTime;
        // A one-off notice lasts 30 minutes from nextTime and keeps the default daysAhead.
        e.end = note.nextTime.addSecs(30 * 60);
        return e;
    }
    e.kind = QStringLiteral("5");
    e.daysAhead = days;
    // Yearly notices use only the date part of nextTime; the time of day is dropped.
    const QDate date = note.nextTime.date();
    QDate when;
    if (type == yearlySolarType()) {
        when = Birthdays::nextSolar(date, today);
        e.leapDay = date.month() == 2 && date.day() == 29;
        e.title += QStringLiteral("[每年公历提醒]");
    } else {
        const LunarDate lunar = LunarCalendar::fromSolar(date);
        if (lunar.isValid()) {
            e.lunarText = Birthdays::lunarText(lunar);
            when = Birthdays::nextLunar(e.lunarText, today);
        }
        // Outside the calendar (or its last year) there is no next lunar date to remind of.
        if (!when.isValid())
            throw DbError(QStringLiteral("该日期不是个合法的农历日期：") + Dates::display(date));
        e.title += QStringLiteral("[每年农历提醒]");
    }
    e.start = QDateTime(when, QTime(0, 0, 1));
    e.end = QDateTime(when, QTime(0, 0, 30));
    return e;
}

} // namespace CustomerReminders
