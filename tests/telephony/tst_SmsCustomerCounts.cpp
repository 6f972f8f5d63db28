/*
 * Checks that the registered SMS counters report how many messages were sent to and received from
 * a customer's mobile number, counting rows of S_SmsLog and Receive_sms. init builds a fresh
 * TestHome, empties the counter registry, registers the SMS counters and seeds both tables; counts
 * then asks for each data row, and cleanup empties the registry again before dropping the home.
 */
#include "telephony/SmsCustomerCounts.h"

#include "TestHome.h"
#include "customers/CustomerActivityCounts.h"
#include "data/Sql.h"

#include <QtTest>

// The customer editor's SMS counts come from the logs telephony keeps, by the customer's mobile number.
class tst_SmsCustomerCounts : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // Empties the registry first so only the counters registered next can answer.
        CustomerActivityCounts::clear();
        registerSmsCustomerCounts();
        // Seeded so each number has different sent and received totals: ...01 is sent 2 and
        // received 1, ...02 is sent 1 and received 3.
        for (const char *mobile : {"13900000001", "13900000001", "13900000002"})
            Sql::run("INSERT INTO S_SmsLog(MobileNo, SmsInfo) VALUES(?, 'x')", {QString::fromLatin1(mobile)});
        for (const char *mobile : {"13900000001", "13900000002", "13900000002", "13900000002"})
            Sql::run("INSERT INTO Receive_sms(MobileNo, sms_content) VALUES(?, 'y')", {QString::fromLatin1(mobile)});
    }
    void cleanup()
    {
        CustomerActivityCounts::clear();
        m_home.reset();
    }

    void counts_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("received");
        QTest::newRow("first") << "13900000001" << qint64(2) << qint64(1);
        QTest::newRow("second") << "13900000002" << qint64(1) << qint64(3);
        QTest::newRow("none") << "13900000009" << qint64(0) << qint64(0);
        // An empty number and a number holding a quote must still give a count of zero rather than
        // no answer.
        QTest::newRow("no number") << "" << qint64(0) << qint64(0);
        QTest::newRow("quote in number") << "139'" << qint64(0) << qint64(0);
    }
    void counts()
    {
        QFETCH(QString, mobile);
        QFETCH(qint64, sent);
        QFETCH(qint64, received);
        // value_or(-1) turns "no answer" into -1, so a row expecting 0 fails unless a counter
        // really answered 0.
        QCOMPARE(CustomerActivityCounts::count(CustomerActivityCounts::SmsSent, 1, mobile).value_or(-1), sent);
        QCOMPARE(CustomerActivityCounts::count(CustomerActivityCounts::SmsReceived, 1, mobile).value_or(-1), received);
        // Only the SMS kinds were registered, so the call count must come back empty for every
        // number.
        QVERIFY(!CustomerActivityCounts::count(CustomerActivityCounts::Calls, 1, mobile)); // not telephony's
    }
};

QTEST_MAIN(tst_SmsCustomerCounts)
#include "tst_SmsCustomerCounts.moc"
