#include "app/DashboardCounts.h"
#include "data/Sql.h"

#include "TestHome.h"

#include <QtTest>

class tst_DashboardCounts : public QObject
{
    Q_OBJECT
private slots:
    void periods();
    void rangesCountStoredDatesWithAndWithoutTime();
    void callsByDirection();
    void reward_data();
    void reward();
    void greeting_data();
    void greeting();
};

// Wednesday 2026-12-16: its week runs Monday 12-14 to Sunday 12-20.
static const QDate kDay(2026, 12, 16);

void tst_DashboardCounts::periods()
{
    QCOMPARE(DashboardCounts::week(kDay).from, QDate(2026, 12, 14));
    QCOMPARE(DashboardCounts::week(kDay).to, QDate(2026, 12, 20));
    QCOMPARE(DashboardCounts::month(kDay).from, QDate(2026, 12, 1));
    QCOMPARE(DashboardCounts::month(kDay).to, QDate(2026, 12, 31));
}

void tst_DashboardCounts::rangesCountStoredDatesWithAndWithoutTime()
{
    TestHome home;
    // today (date only and with time), earlier this week, earlier this month, last month, next month
    const QStringList stamps{"2026-12-16", "2026-12-16 23:59:59", "2026-12-14 00:00:00",
                             "2026-12-02", "2026-11-30 23:59:59", "2027-01-01 00:00:00"};
    for (const QString &s : stamps) {
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, curDate) VALUES (?, ?)"),
                 {QStringLiteral("客户"), s});
        Sql::run(QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES (?, ?)"),
                 {QStringLiteral("1"), s});
        Sql::run(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate) VALUES (?, ?)"), {QStringLiteral("n"), s});
        Sql::run(QStringLiteral("INSERT INTO S_SmsLog (CurTime) VALUES (?)"), {s});
        Sql::run(QStringLiteral("INSERT INTO S_EmailResult (SendDate) VALUES (?)"), {s});
    }
    // notices and remarks are not follow-ups; a null kind is
    Sql::run(QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES ('notice', '2026-12-16')"));
    Sql::run(QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES ('remark', '2026-12-16')"));
    Sql::run(QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES (NULL, '2026-12-16')"));

    using namespace DashboardCounts;
    const QList<std::function<qint64(const Period &)>> counters{customers, sales, sentSms, sentMail};
    for (const auto &count : counters) {
        QCOMPARE(count(today(kDay)), 2);
        QCOMPARE(count(week(kDay)), 3);
        QCOMPARE(count(month(kDay)), 4);
    }
    QCOMPARE(history(today(kDay)), 3);
    QCOMPARE(history(month(kDay)), 5);
    const Totals t = totals();
    QCOMPARE(t.customers, 6);
    QCOMPARE(t.history, 9);
    QCOMPARE(t.sales, 6);
    QCOMPARE(t.mail, 6);
    QCOMPARE(t.sms, 6);
}

void tst_DashboardCounts::callsByDirection()
{
    TestHome home;
    const QList<QStringList> calls{{"手机来电", "2026-12-16 08:00:00"}, {"座机来电", "2026-12-16 23:00:00"},
                                   {"手机去电", "2026-12-16 09:00:00"}, {"座机去电", "2026-12-16 10:00:00"},
                                   {"手机来电", "2026-12-15 10:00:00"}, {"其它", "2026-12-16 10:00:00"}};
    for (const QStringList &c : calls)
        Sql::run(QStringLiteral("INSERT INTO S_TelRecord (userDefField2, userDefField10) VALUES (?, ?)"), {c[0], c[1]});
    QCOMPARE(DashboardCounts::incomingCalls(kDay), 2);
    QCOMPARE(DashboardCounts::outgoingCalls(kDay), 2);
}

void tst_DashboardCounts::reward_data()
{
    QTest::addColumn<int>("sales");
    QTest::addColumn<int>("diamonds");
    QTest::addColumn<int>("purses");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("four") << 4 << 0 << 4;
    QTest::newRow("five") << 5 << 1 << 0;
    QTest::newRow("23") << 23 << 4 << 3;
    QTest::newRow("89") << 89 << 17 << 1; // one picture left for purses
    QTest::newRow("90") << 90 << 18 << 0;
    QTest::newRow("100") << 100 << 18 << 0;
}

void tst_DashboardCounts::reward()
{
    QFETCH(int, sales);
    QFETCH(int, diamonds);
    QFETCH(int, purses);
    const DashboardCounts::Reward r = DashboardCounts::reward(sales);
    QCOMPARE(r.diamonds, diamonds);
    QCOMPARE(r.purses, purses);
}

void tst_DashboardCounts::greeting_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::newRow("morning, Wednesday") << QDateTime(kDay, QTime(11, 59)) << "早上好，张三　今天是2026-12-16，星期三";
    QTest::newRow("noon") << QDateTime(kDay, QTime(12, 0)) << "下午好，张三　今天是2026-12-16，星期三";
    QTest::newRow("evening, Sunday") << QDateTime(QDate(2026, 12, 20), QTime(18, 0))
                                     << "晚上好，张三　今天是2026-12-20，星期日";
    QTest::newRow("Saturday, short date")
        << QDateTime(QDate(2027, 1, 2), QTime(8, 0)) << "早上好，张三　今天是2027-1-2，星期六";
}

void tst_DashboardCounts::greeting()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QCOMPARE(DashboardCounts::greeting(QStringLiteral("张三"), now), text);
}

QTEST_GUILESS_MAIN(tst_DashboardCounts)
#include "tst_DashboardCounts.moc"
