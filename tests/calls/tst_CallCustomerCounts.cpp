/*
 * Checks that registering the call-count source makes CustomerActivityCounts answer the Calls
 * count from S_TelRecord rows matched by CustomId, and that clearing its registry leaves no answer
 * at all.
 */
#include "calls/CallCustomerCounts.h"

#include "TestHome.h"
#include "customers/CustomerActivityCounts.h"
#include "data/Sql.h"

#include <QtTest>

// The customer editor's call count comes from the call log, by the customer's key.
class tst_CallCustomerCounts : public QObject
{
    Q_OBJECT

private slots:
    void countsTheCustomersCalls()
    {
        TestHome home;
        CustomerActivityCounts::clear();
        registerCallCustomerCounts();
        // Three rows for customer 4, one for 5 and one for -1, all with the same phone, so
        // customer 6 getting 0 shows the count goes by key and not by number.
        for (int id : {4, 4, 4, 5, -1})
            Sql::run("INSERT INTO S_TelRecord(CustomId, userDefField5) VALUES(?, '13900000001')", {id});
        QCOMPARE(CustomerActivityCounts::count(CustomerActivityCounts::Calls, 4, "13900000001").value_or(-1),
                 qint64(3));
        QCOMPARE(CustomerActivityCounts::count(CustomerActivityCounts::Calls, 5, QString()).value_or(-1), qint64(1));
        QCOMPARE(CustomerActivityCounts::count(CustomerActivityCounts::Calls, 6, "13900000001").value_or(-1),
                 qint64(0));
        CustomerActivityCounts::clear();
        // After clear() the optional is empty rather than zero, because no source answers.
        QVERIFY(!CustomerActivityCounts::count(CustomerActivityCounts::Calls, 4, QString()));
    }
};

QTEST_MAIN(tst_CallCustomerCounts)
#include "tst_CallCustomerCounts.moc"
