/*
 * Table-driven Qt tests for the customer rule helpers: each data function lists inputs with
 * expected results, and its paired slot fetches one row and compares the answer from
 * CustomerRules. The birthday test passes one customer row through CustomerReminders::birthday
 * three times, changing only the reminder setting, and checks the lunar case against
 * LunarCalendar.
 */
#include "customers/CustomerReminders.h"
#include "customers/CustomerRules.h"

#include "common/LunarCalendar.h"

#include <QtTest>

class tst_CustomerRules : public QObject
{
    Q_OBJECT
private slots:
    void carrier_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<bool>("elevenDigits");
        // The carrier is read from the number after a leading +86 or 86, but isElevenDigits judges
        // the whole string. The prefixed rows therefore name the same carrier as the bare number
        // while being false for length.
        QTest::newRow("139") << "13912345678"
                             << "移动" << true;
        QTest::newRow("+86 139") << "+8613912345678"
                                 << "移动" << false;
        QTest::newRow("86 139") << "8613912345678"
                                << "移动" << false;
        QTest::newRow("133") << "13312345678"
                             << "电信" << true;
        QTest::newRow("+86 133") << "+8613312345678"
                                 << "电信" << false;
        QTest::newRow("86 133") << "8613312345678"
                                << "电信" << false;
        // Only seven digits long, yet the carrier still follows the 130 prefix, so length and
        // carrier are separate checks.
        QTest::newRow("seven digits 130") << "1301234"
                                          << "联通" << false;
        QTest::newRow("186") << "18612345678"
                             << "联通" << true;
        QTest::newRow("188") << "18812345678"
                             << "移动" << true;
        // Eleven digits but not a mobile prefix: the length check passes and the carrier is the
        // unknown value.
        QTest::newRow("fixed line") << "02087654321"
                                    << "未知" << true;
        QTest::newRow("860 is not a prefix") << "8601234567"
                                             << "未知" << false;
        QTest::newRow("empty") << ""
                               << "未知" << false;
        QTest::newRow("short") << "13"
                               << "未知" << false;
    }
    void carrier()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, carrier);
        QFETCH(bool, elevenDigits);
        QCOMPARE(CustomerRules::carrierOf(mobile), carrier);
        QCOMPARE(CustomerRules::isElevenDigits(mobile), elevenDigits);
    }

    void email_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "li.ming@example.com.cn" << true;
        QTest::newRow("dash") << "a-b_c@mail-x.cn" << true;
        QTest::newRow("no domain dot") << "a@b" << false;
        QTest::newRow("no at") << "ab.cn" << false;
        QTest::newRow("space") << "a b@c.cn" << false;
        QTest::newRow("double dot") << "a..b@c.cn" << false;
        // A newline after an otherwise valid address must fail, so the whole string is checked,
        // not only a leading match.
        QTest::newRow("newline after") << "a@b.cn\nx" << false;
    }
    void email()
    {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(CustomerRules::isValidEmail(email), valid);
    }

    void birthdayReminder()
    {
        QVariantMap row{{"CustomName", "王五"},
                        {"CustomBirth", "1980-02-29"},
                        {"userDefField5", "公历提醒"},
                        {"userDefField4", "3"}};
        // 1980-02-29 seen from 2025-01-10: 2025 has no 29 February, so the event falls on
        // 2025-02-28 from 00:00:01 to 00:00:30, and daysAhead comes from userDefField4.
        ReminderEvent e = CustomerReminders::birthday(7, row, QDate(2025, 1, 10));
        QVERIFY(e.create);
        QCOMPARE(e.kind, QString("2"));
        QCOMPARE(e.key, 7);
        QCOMPARE(e.start, QDateTime(QDate(2025, 2, 28), QTime(0, 0, 1)));
        QCOMPARE(e.end, QDateTime(QDate(2025, 2, 28), QTime(0, 0, 30)));
        QCOMPARE(e.daysAhead, 3);
        QCOMPARE(e.title, QString("王五:生日快乐[公历1980-2-29]"));
        QVERIFY(e.leapDay); // back on the 29th in leap years

        row["userDefField5"] = "农历提醒";
        e = CustomerReminders::birthday(7, row, QDate(2025, 1, 10));
        const LunarDate lunar = LunarCalendar::fromSolar(QDate(1980, 2, 29));
        QCOMPARE(e.lunarText, QString("%1-%2-%3").arg(lunar.year).arg(lunar.month).arg(lunar.day));
        // The lunar result is checked by its properties: the start is not before today, lies in
        // the birth lunar month, and is on that lunar day or the day before.
        QVERIFY(e.start.date() >= QDate(2025, 1, 10));
        const LunarDate atStart = LunarCalendar::fromSolar(e.start.date());
        QCOMPARE(atStart.month, lunar.month);
        QVERIFY(atStart.day == lunar.day || atStart.day == lunar.day - 1);

        row["userDefField5"] = "不提醒";
        e = CustomerReminders::birthday(7, row, QDate(2025, 1, 10));
        // With reminders off no event is created, and the title uses a full-width colon and other
        // wording than the solar title.
        QVERIFY(!e.create);
        QCOMPARE(e.title, QString("王五：生日提醒"));
    }
};

QTEST_GUILESS_MAIN(tst_CustomerRules)
#include "tst_CustomerRules.moc"
