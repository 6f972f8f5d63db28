/*
 * Tests the dashboard counters that registerCoreModules puts into a singleton registry. Each
 * counter is found by key and Kind, and counts rows in the period that periodOf gives for a day.
 * init clears and re-registers before each test, so a replaced counter does not carry over. The
 * tests cover which kinds each subject has and their refresh groups, and replacement on a second
 * registration. They also cover week and month bounds, counts over dates stored with and without a
 * time, and call direction. The reward split and greeting text are checked last.
 */
#include "app/DashboardCounters.h"
#include "data/Sql.h"
#include "shell/CoreModules.h"

#include "TestHome.h"

#include <QtTest>

class tst_DashboardCounts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void everySubjectHasItsCounters_data();
    void everySubjectHasItsCounters();
    void aSecondRegistrationReplacesTheFirst();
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

using DashboardCounters::Kind;

// A missing counter ends the run through qFatal, so the counter is never dereferenced as null.
static qint64 count(const char *key, Kind kind, const QDate &day = kDay)
{
    const DashboardCounters::Counter *c = DashboardCounters::Registry::instance().find(QLatin1String(key), kind);
    if (!c)
        qFatal("no counter %s", key);
    // The period is derived from the kind and the day; kDay is used when no day is given.
    return c->count(DashboardCounters::periodOf(kind, day));
}

void tst_DashboardCounts::init()
{
    DashboardCounters::Registry::instance().clear();
    registerCoreModules();
}

void tst_DashboardCounts::everySubjectHasItsCounters_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<int>("group");
    // Every subject has the four period kinds; sms adds Waiting, and the two call counters have
    // only Today.
    const QList<int> periods{int(Kind::Today), int(Kind::Week), int(Kind::Month), int(Kind::Total)};
    QTest::newRow("customers") << "customers" << periods << int(CounterRefresh::Customers);
    QTest::newRow("history") << "history" << periods << int(CounterRefresh::History);
    QTest::newRow("sales") << "sales" << periods << int(CounterRefresh::Sales);
    QTest::newRow("sms") << "sms" << (periods + QList<int>{int(Kind::Waiting)}) << int(CounterRefresh::Sms);
    QTest::newRow("mail") << "mail" << periods << int(CounterRefresh::Mail);
    QTest::newRow("incoming calls") << "calls.in" << QList<int>{int(Kind::Today)} << int(CounterRefresh::Calls);
    QTest::newRow("outgoing calls") << "calls.out" << QList<int>{int(Kind::Today)} << int(CounterRefresh::Calls);
}

void tst_DashboardCounts::everySubjectHasItsCounters()
{
    QFETCH(QString, key);
    QFETCH(QList<int>, kinds);
    QFETCH(int, group);
    for (int k : kinds) {
        const DashboardCounters::Counter *c = DashboardCounters::Registry::instance().find(key, Kind(k));
        QVERIFY2(c, qPrintable(QStringLiteral("%1 kind %2").arg(key).arg(k)));
        // Each caption holds a %1 placeholder for the number.
        QVERIFY(c->caption.contains(QLatin1String("%1")));
        // Its own group refreshes it; a total also follows the totals and its subject's group.
        QVERIFY(c->groups & group);
        if (Kind(k) == Kind::Total)
            QVERIFY(c->groups & CounterRefresh::Totals);
    }
    const DashboardCounters::Counter *waitingMail =
        DashboardCounters::Registry::instance().find(QStringLiteral("mail"), Kind::Waiting);
    // Waiting mail is checked apart from the mail row, and it must follow the WaitingMail group.
    QVERIFY(waitingMail && (waitingMail->groups & CounterRefresh::WaitingMail));
}

void tst_DashboardCounts::aSecondRegistrationReplacesTheFirst()
{
    const qsizetype before = DashboardCounters::Registry::instance().counters().size();
    registerCoreModules();
    // Registering the same keys and kinds again replaces the counters rather than adding new ones.
    QCOMPARE(DashboardCounters::Registry::instance().counters().size(), before);
    // The new sms Today counter takes the old one's place: the count becomes 7 and the total
    // number of counters stays the same.
    DashboardCounters::Registry::instance().add({QStringLiteral("sms"), Kind::Today, QStringLiteral("x%1"),
                                                 CounterRefresh::Sms, [](const auto &) { return 7; }});
    QCOMPARE(DashboardCounters::Registry::instance().counters().size(), before);
    QCOMPARE(count("sms", Kind::Today), 7);
}

void tst_DashboardCounts::periods()
{
    // The week runs Monday to Sunday, and the month from the 1st to its last day.
    QCOMPARE(DashboardCounters::week(kDay).from, QDate(2026, 12, 14));
    QCOMPARE(DashboardCounters::week(kDay).to, QDate(2026, 12, 20));
    QCOMPARE(DashboardCounters::month(kDay).from, QDate(2026, 12, 1));
    QCOMPARE(DashboardCounters::month(kDay).to, QDate(2026, 12, 31));
}

void tst_DashboardCounts::rangesCountStoredDatesWithAndWithoutTime()
{
    TestHome home;
    // today (date only and with time), earlier this week, earlier this month, last month, next month
    const QStringList stamps{"2026-12-16", "2026-12-16 23:59:59", "2026-12-14 00:00:00",
                             "2026-12-02", "2026-11-30 23:59:59", "2027-01-01 00:00:00"};
    for (const QString &s : stamps) {
        // Bill numbers are unique: each row gets its own.
        const QString saleNo = QStringLiteral("n%1").arg(stamps.indexOf(s));
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, curDate) VALUES (?, ?)"),
                 {QStringLiteral("客户"), s});
        Sql::run(QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES (?, ?)"),
                 {QStringLiteral("1"), s});
        Sql::run(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate) VALUES (?, ?)"), {saleNo, s});
        Sql::run(QStringLiteral("INSERT INTO S_SmsLog (CurTime) VALUES (?)"), {s});
        Sql::run(QStringLiteral("INSERT INTO S_EmailResult (SendDate) VALUES (?)"), {s});
    }
    // notices and remarks are not follow-ups; a null kind is
    Sql::run(QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES ('notice', '2026-12-16')"));
    Sql::run(QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES ('remark', '2026-12-16')"));
    Sql::run(QStringLiteral("INSERT INTO S_CustomHistory (recNo, recTime) VALUES (NULL, '2026-12-16')"));

    for (const char *key : {"customers", "sales", "sms", "mail"}) {
        QCOMPARE(count(key, Kind::Today), 2);
        QCOMPARE(count(key, Kind::Week), 3);
        QCOMPARE(count(key, Kind::Month), 4);
    }
    // History today is 3: the two stamped rows plus the NULL-kind row, without notice and remark.
    // The month is 4+1=5, but the total of 9 also counts notice and remark.
    QCOMPARE(count("history", Kind::Today), 3);
    QCOMPARE(count("history", Kind::Month), 5);
    QCOMPARE(count("customers", Kind::Total), 6);
    QCOMPARE(count("history", Kind::Total), 9);
    QCOMPARE(count("sales", Kind::Total), 6);
    QCOMPARE(count("mail", Kind::Total), 6);
    QCOMPARE(count("sms", Kind::Total), 6);
}

void tst_DashboardCounts::callsByDirection()
{
    TestHome home;
    // userDefField2 holds the call kind and userDefField10 the time. Today has two incoming calls
    // (mobile and landline) and two outgoing; the 15th and "其它" count for neither.
    const QList<QStringList> calls{{"手机来电", "2026-12-16 08:00:00"}, {"座机来电", "2026-12-16 23:00:00"},
                                   {"手机去电", "2026-12-16 09:00:00"}, {"座机去电", "2026-12-16 10:00:00"},
                                   {"手机来电", "2026-12-15 10:00:00"}, {"其它", "2026-12-16 10:00:00"}};
    for (const QStringList &c : calls)
        Sql::run(QStringLiteral("INSERT INTO S_TelRecord (userDefField2, userDefField10) VALUES (?, ?)"), {c[0], c[1]});
    QCOMPARE(count("calls.in", Kind::Today), 2);
    QCOMPARE(count("calls.out", Kind::Today), 2);
}

void tst_DashboardCounts::reward_data()
{
    QTest::addColumn<int>("sales");
    QTest::addColumn<int>("diamonds");
    QTest::addColumn<int>("purses");
    QTest::newRow("none") << 0 << 0 << 0;
    // Each five sales make a diamond and the remainder shows as purses: 23 gives 4 diamonds and 3
    // purses.
    QTest::newRow("four") << 4 << 0 << 4;
    QTest::newRow("five") << 5 << 1 << 0;
    QTest::newRow("23") << 23 << 4 << 3;
    // The pictures are capped at 18. 89 sales give 17 diamonds with 4 sales over, but only one
    // slot is left, so 1 purse.
    QTest::newRow("89") << 89 << 17 << 1; // one picture left for purses
    QTest::newRow("90") << 90 << 18 << 0;
    // 90 and more sales fill all 18 slots with diamonds.
    QTest::newRow("100") << 100 << 18 << 0;
}

void tst_DashboardCounts::reward()
{
    QFETCH(int, sales);
    QFETCH(int, diamonds);
    QFETCH(int, purses);
    const DashboardCounters::Reward r = DashboardCounters::reward(sales);
    QCOMPARE(r.diamonds, diamonds);
    QCOMPARE(r.purses, purses);
}

void tst_DashboardCounts::greeting_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    // 11:59 is still morning, 12:00 starts the afternoon and 18:00 the evening. The name is
    // followed by a full-width space, and the date is not zero-padded.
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
    QCOMPARE(DashboardCounters::greeting(QStringLiteral("张三"), now), text);
}

QTEST_GUILESS_MAIN(tst_DashboardCounts)
#include "tst_DashboardCounts.moc"
