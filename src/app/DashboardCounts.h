#pragma once

#include <QDate>
#include <QString>

// The main window's counters, each a COUNT over a half-open range of stored dates, so that values with
// and without a time of day are both counted. Every function throws DbError when the query fails.
namespace DashboardCounts {

struct Period {
    QDate from;
    QDate to; // inclusive
};
Period today(const QDate &day);
Period week(const QDate &day); // Monday to Sunday
Period month(const QDate &day);

qint64 customers(const Period &p);
qint64 history(const Period &p); // notices and remarks are not follow-ups
qint64 sales(const Period &p);
qint64 sentSms(const Period &p);
qint64 sentMail(const Period &p);
qint64 waitingMail();
qint64 waitingSms();
qint64 incomingCalls(const QDate &day);
qint64 outgoingCalls(const QDate &day);

struct Totals {
    qint64 customers = 0, history = 0, sales = 0, mail = 0, sms = 0;
};
Totals totals();

// The monthly reward strip: one purse a sale, five purses make a diamond, eighteen pictures at most.
struct Reward {
    int diamonds = 0;
    int purses = 0;
};
Reward reward(qint64 salesThisMonth);

// The greeting line: "早上好，" + name + "　今天是" + date + "，星期" + day.
QString greeting(const QString &userName, const QDateTime &now);

} // namespace DashboardCounts
