#pragma once

#include "app/CounterRefresh.h"
#include "common/Dates.h"
#include "data/Sql.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// The main window's counters. Each subsystem registers the counters of the tables it owns (its own
// <Name>Counters.cpp), so that the dashboard never queries another subsystem's tables. A counter counts
// over a half-open range of stored dates, so that values with and without a time of day are both counted;
// its count function throws DbError when the query fails.
namespace DashboardCounters {

struct Period {
    QDate from;
    QDate to; // inclusive
};
Period today(const QDate &day);
Period week(const QDate &day); // Monday to Sunday
Period month(const QDate &day);

enum class Kind { Today, Week, Month, Total, Waiting };
// The period a counter of that kind counts on the day; Total and Waiting ignore it.
Period periodOf(Kind kind, const QDate &day);

struct Counter {
    QString key; // the subject: "customers", "history", "sales", "sms", "mail", "calls.in" ...
    Kind kind = Kind::Today;
    QString caption; // "%1" takes the count: "今天新增客户（%1）"
    int groups = 0;  // the CounterRefresh groups that bring it up to date
    std::function<qint64(const Period &)> count;
};

// Kept inline so that a subsystem's core registers its counters without linking the base library.
class Registry
{
public:
    static Registry &instance();

    // A second registration under the same key and kind replaces the first (tests register per case).
    void add(Counter counter)
    {
        for (Counter &c : m_counters)
            if (c.key == counter.key && c.kind == counter.kind) {
                c = std::move(counter);
                return;
            }
        m_counters.append(std::move(counter));
    }
    // Today, this week and this month of one subject; the captions in that order.
    void addPeriods(const QString &key, const QString (&captions)[3], int groups,
                    const std::function<qint64(const Period &)> &count)
    {
        const Kind kinds[] = {Kind::Today, Kind::Week, Kind::Month};
        for (int i = 0; i < 3; ++i)
            add({key, kinds[i], captions[i], groups, count});
    }
    const Counter *find(const QString &key, Kind kind) const
    {
        for (const Counter &c : m_counters)
            if (c.key == key && c.kind == kind)
                return &c;
        return nullptr;
    }
    const QList<Counter> &counters() const { return m_counters; }
    void clear() { m_counters.clear(); }

private:
    QList<Counter> m_counters;
};

// COUNT(*) of the rows whose date column falls in the period. Table, column and the extra condition are
// fixed by the registering code, never taken from input.
inline qint64 countInRange(const QString &table, const QString &column, const Period &p,
                           const QString &extra = QString())
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 >= ? AND %2 < ?%3").arg(table, column, extra),
                      {Dates::dayStart(p.from), Dates::nextDayStart(p.to)});
}
inline qint64 countAll(const QString &table)
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
}

// The monthly reward strip: one purse a sale, five purses make a diamond, eighteen pictures at most.
struct Reward {
    int diamonds = 0;
    int purses = 0;
};
Reward reward(qint64 salesThisMonth);

// The greeting line: "早上好，" + name + "　今天是" + date + "，星期" + day.
QString greeting(const QString &userName, const QDateTime &now);

} // namespace DashboardCounters
