/*
 * Answers each dashboard counter with a direct COUNT over its own table. Every dated counter goes
 * through inRange, which compares the column with the start of the first day and the start of the
 * day after the last. So a one-day period on D counts from D 00:00 up to, but not including, D+1
 * 00:00. The two call counters take one day. Totals and waiting counts have no period, and reward
 * and greeting work as in DashboardCounters.
 */
#include "app/DashboardCounts.h"

#include "common/Dates.h"
#include "data/Sql.h"

#include <algorithm>

namespace DashboardCounts {
namespace {
// The extra condition is appended as it stands after the range, so a non-empty one must begin with
// " AND ".
qint64 inRange(const QString &table, const QString &column, const Period &p, const QString &extra = QString())
{
    // Table and column names are fixed by the callers below, never taken from input.
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 >= ? AND %2 < ?%3").arg(table, column, extra),
                      {Dates::dayStart(p.from), Dates::nextDayStart(p.to)});
}
} // namespace

Period today(const QDate &day)
{
    return {day, day};
}
Period week(const QDate &day)
{
    return {Dates::weekStart(day), Dates::weekEnd(day)};
}
Period month(const QDate &day)
{
    return {Dates::monthStart(day), Dates::monthEnd(day)};
}

qint64 customers(const Period &p)
{
    return inRange(QStringLiteral("S_CustomInfo"), QStringLiteral("curDate"), p);
}

// Rows with a NULL recNo are kept explicitly, because a NULL compared with <> is unknown in SQL
// and would drop them.
qint64 history(const Period &p)
{
    return inRange(QStringLiteral("S_CustomHistory"), QStringLiteral("recTime"), p,
                   QStringLiteral(" AND (recNo IS NULL OR (recNo <> 'notice' AND recNo <> 'remark'))"));
}

qint64 sales(const Period &p)
{
    return inRange(QStringLiteral("S_SaleMaster"), QStringLiteral("SaleDate"), p);
}
qint64 sentSms(const Period &p)
{
    return inRange(QStringLiteral("S_SmsLog"), QStringLiteral("CurTime"), p);
}
qint64 sentMail(const Period &p)
{
    return inRange(QStringLiteral("S_EmailResult"), QStringLiteral("SendDate"), p);
}

qint64 waitingMail()
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailWait"));
}
qint64 waitingSms()
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM Ready_sms"));
}

// Counts only the given day, built through today(day). Any type text containing 来电 counts, and the
// date lives in userDefField10.
qint64 incomingCalls(const QDate &day)
{
    return inRange(QStringLiteral("S_TelRecord"), QStringLiteral("userDefField10"), today(day),
                   QStringLiteral(" AND userDefField2 LIKE '%来电%'"));
}

// Only the two exact outgoing type texts count, and any other text is left out.
qint64 outgoingCalls(const QDate &day)
{
    return inRange(QStringLiteral("S_TelRecord"), QStringLiteral("userDefField10"), today(day),
                   QStringLiteral(" AND (userDefField2 = '手机去电' OR userDefField2 = '座机去电')"));
}

// Five separate counts with no period and no shared transaction.
Totals totals()
{
    Totals t;
    t.customers = Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo"));
    t.history = Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomHistory"));
    t.sales = Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SaleMaster"));
    t.mail = Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailResult"));
    t.sms = Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog"));
    return t;
}

// Non-positive n gives an empty strip, and purses are capped so that diamonds plus purses stay at
// most 18.
Reward reward(qint64 n)
{
    Reward r;
    if (n <= 0)
        return r;
    r.diamonds = int(std::min<qint64>(n / 5, 18));
    if (r.diamonds < 18)
        r.purses = int(std::min<qint64>(n % 5, 18 - r.diamonds));
    return r;
}

// Before 12 is morning, 12 to 17 is afternoon, and 18 onward is evening. For example, 17:59 gets
// the afternoon greeting.
QString greeting(const QString &userName, const QDateTime &now)
{
    const int hour = now.time().hour();
    const QString hello = hour < 12   ? QStringLiteral("早上好，")
                          : hour < 18 ? QStringLiteral("下午好，")
                                      : QStringLiteral("晚上好，");
    static const QString days = QStringLiteral("日一二三四五六");
    return hello + userName + QStringLiteral("　今天是") + Dates::display(now.date()) + QStringLiteral("，星期") +
           days.at(now.date().dayOfWeek() % 7);
}

} // namespace DashboardCounts
