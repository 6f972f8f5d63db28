/*
 * Checks that after registerMailCustomerHooks the customer side's two questions are answered from
 * the mail tables: whether an account exists comes from S_EmailSetup rows, and the count of mails
 * sent to a customer comes from S_EmailResult rows grouped by customId.
 */
#include "mail/MailCustomerHooks.h"

#include "TestHome.h"
#include "customers/CustomerActivityCounts.h"
#include "customers/MailAccountCheck.h"
#include "data/Sql.h"

#include <QtTest>

// What the customer windows ask of mail: the mails sent to a customer and whether an account exists.
class tst_MailCustomerHooks : public QObject
{
    Q_OBJECT

private slots:
    void answersFromTheMailTables()
    {
        TestHome home;
        // Both registries are cleared first so that no registration from an earlier run decides
        // the answers.
        CustomerActivityCounts::clear();
        MailAccountCheck::install({});
        QVERIFY(!MailAccountCheck::anyAccount()); // nothing registered: no account
        registerMailCustomerHooks();
        // Registering alone is not enough; the answer follows the table, which is still empty.
        QVERIFY(!MailAccountCheck::anyAccount());
        Sql::run("INSERT INTO S_EmailSetup(EmailAddress) VALUES('a@b.cn')");
        QVERIFY(MailAccountCheck::anyAccount());
        // Customer 7 gets two result rows and 8 one, so a count of 2 shows that 8's row is left
        // out.
        for (int id : {7, 7, 8})
            Sql::run("INSERT INTO S_EmailResult(customId, EmailSubject) VALUES(?, 's')", {id});
        QCOMPARE(CustomerActivityCounts::count(CustomerActivityCounts::MailsSent, 7, QString()).value_or(-1),
                 qint64(2));
        // A customer with no rows must get 0, not an empty answer, which value_or would turn into
        // -1.
        QCOMPARE(CustomerActivityCounts::count(CustomerActivityCounts::MailsSent, 9, "13900000001").value_or(-1),
                 qint64(0));
        // Cleared again so later tests do not see these hooks.
        CustomerActivityCounts::clear();
        MailAccountCheck::install({});
    }
};

QTEST_MAIN(tst_MailCustomerHooks)
#include "tst_MailCustomerHooks.moc"
