/*
 * Builds the strings of a notices-window row from an event and the current moment, with no state
 * and no store access. row takes the kind and key from UserField0 and UserField1, adds the start
 * with its weekday, and adds dueText. dueText either gives a birthday day count or joins
 * distanceText with repeatText in parentheses. Mode changes only how yearly reminders of kinds "2"
 * and "5" are worded.
 */
#include "planner/NoticeTexts.h"

#include "common/Dates.h"

#include <cstdlib>

namespace NoticeTexts {

namespace {

bool isYearlyReminderKind(const QString &kind)
{
    // Kinds "2" and "5" are the yearly reminders whose repeat text is withheld or replaced.
    return kind == QLatin1String("2") || kind == QLatin1String("5");
}

// Whole minutes between the two moments, whichever comes first.
qint64 minutesApart(const QDateTime &start, const QDateTime &now)
{
    // Absolute difference in seconds, truncated to whole minutes, so 59 seconds count as 0.
    return std::llabs(now.secsTo(start)) / 60;
}

} // namespace

QString weekdayName(const QDate &date)
{
    static const QString names = QStringLiteral("日一二三四五六");
    // dayOfWeek runs from Monday 1 to Sunday 7; % 7 maps Sunday to index 0, the first character,
    // and Friday 5 to index 5.
    return QStringLiteral("星期") + names.at(date.dayOfWeek() % 7);
}

QString distanceText(const QDateTime &start, const QDateTime &now)
{
    // A start equal to now counts as still ahead.
    const bool past = now > start;
    const qint64 m = minutesApart(start, now);
    const qint64 d = m / 1440;
    QString amount;
    // Under a day the amount is whole hours, or minutes below an hour. Days are truncated for a
    // past start but counted up for a future one: 2 days 3 hours ahead (3060 minutes, d = 2) shows
    // 3 days, while the same distance past shows 2.
    if (d <= 0) {
        const qint64 h = m / 60;
        amount = h <= 0 ? QStringLiteral("%1 分钟").arg(m) : QStringLiteral("%1 小时").arg(h);
    } else {
        amount = QStringLiteral("%1 天").arg(past ? d : d + 1);
    }
    return (past ? QStringLiteral("已过期 ") : QStringLiteral("距现在还有 ")) + amount;
}

QString repeatText(const PlannerEvent &event, Mode mode)
{
    const QDate date = event.start.date();
    const QTime time = event.start.time();
    const QString w = weekdayName(date);
    const QString clock = QStringLiteral("%1时%2分").arg(time.hour()).arg(time.minute());
    const bool allDay = event.allDay;
    const auto pick = [&](const QString &whole, const QString &timed) { return allDay ? whole : timed; };
    switch (event.repeatCode) {
    case PlannerEvent::Daily:
        return pick(QStringLiteral("每天提醒"), QStringLiteral("每天 %1 提醒").arg(clock));
    case PlannerEvent::Weekly:
        return pick(QStringLiteral("每周 %1 提醒").arg(w), QStringLiteral("每周 %1 %2 提醒").arg(w, clock));
    case PlannerEvent::MonthlyWeekday: {
        // The week of the month comes from the day number: day 15 gives (14 / 7) + 1 = 3, and day
        // 29 gives 5.
        const int n = (date.day() - 1) / 7 + 1;
        return pick(QStringLiteral("每月第 %1 周的 %2 提醒").arg(n).arg(w),
                    QStringLiteral("每月第 %1周的 %2 %3 提醒").arg(n).arg(w, clock));
    }
    case PlannerEvent::MonthlyDate:
        return pick(QStringLiteral("每月第 %1 天提醒").arg(date.day()),
                    QStringLiteral("每月第 %1 天 %2 提醒").arg(date.day()).arg(clock));
    case PlannerEvent::YearlyDate:
        // Kinds "2" and "5" never use the ordinary yearly wording: a kind "2" in Rebuild mode
        // names the birthday date, and every other case is empty. Other yearly-date events fall
        // through to the yearly-day wording.
        if (isYearlyReminderKind(event.userFields.value(0))) {
            if (mode == Mode::Rebuild && event.userFields.value(0) == QLatin1String("2"))
                return QStringLiteral("生日提醒：%1月%2日").arg(date.month()).arg(date.day());
            return {};
        }
        [[fallthrough]];
    case PlannerEvent::YearlyDay:
        return pick(QStringLiteral("每年 %1月%2日 提醒").arg(date.month()).arg(date.day()),
                    QStringLiteral("每年 %1月%2日 %3 提醒").arg(date.month()).arg(date.day()).arg(clock));
    case PlannerEvent::EveryNDays:
        return pick(QStringLiteral("每隔 %1 天提醒").arg(event.customInterval),
                    QStringLiteral("每隔 %1 天 %2 提醒").arg(event.customInterval).arg(clock));
    // NoRepeat and unknown codes have no repeat text, so dueText shows the distance alone.
    default:
        return {};
    }
}

QString dueText(const PlannerEvent &event, const QDateTime &now, Mode mode)
{
    // The description must also contain "生日", so a kind "2" or "5" reminder without it gets the
    // ordinary wording.
    if (mode == Mode::Alert && isYearlyReminderKind(event.userFields.value(0)) &&
        event.description.contains(QStringLiteral("生日"))) {
        const bool past = now > event.start;
        const qint64 d = minutesApart(event.start, now) / 1440;
        // Less than a whole day either way marks today or tomorrow; beyond that, past counts are
        // truncated and future ones counted up, as in distanceText.
        if (d < 1)
            return past ? QStringLiteral("[今日寿星]") : QStringLiteral("[明日寿星]");
        return past ? QStringLiteral("已经过了 %1 天").arg(d) : QStringLiteral("距现在还有 %1 天").arg(d + 1);
    }
    QString text = distanceText(event.start, now);
    const QString repeat = repeatText(event, mode);
    if (!repeat.isEmpty())
        text += QLatin1Char('(') + repeat + QLatin1Char(')');
    return text;
}

QString startText(const PlannerEvent &event)
{
    return Dates::display(event.start) + QLatin1Char(' ') + weekdayName(event.start.date());
}

Row row(const PlannerEvent &event, const QDateTime &now, Mode mode)
{
    Row r;
    r.id = event.id;
    // value() yields an empty string when the list is shorter, so an event without user fields
    // still gets a row.
    r.kind = event.userFields.value(0);
    r.key = event.userFields.value(1);
    r.startText = startText(event);
    r.subject = event.description;
    r.dueText = dueText(event, now, mode);
    return r;
}

} // namespace NoticeTexts
