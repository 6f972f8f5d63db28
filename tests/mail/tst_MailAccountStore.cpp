/*
 * Tests that saving and reading mail accounts round-trips every field, keeps the password sealed
 * in the table, and refuses unsafe addresses. Each test opens a TestHome, which owns the files
 * checked here, including secret.key. Accounts go in through MailAccountStore::save and come back
 * through find or all. The tests also read and write the S_EmailSetup and s_CompanyName tables
 * directly with Sql to check what lands there.
 */
#include "HostileAddresses.h"
#include "TestHome.h"

#include "common/SecretBox.h"
#include "data/Sql.h"
#include "mail/MailAccountStore.h"
#include "mail/MailAddress.h"

#include <stdexcept>

#include <QtTest>

class tst_MailAccountStore : public QObject
{
    Q_OBJECT

private slots:
    void saveAndRead();
    void passwordNeverStoredInClear();
    void clearPasswordOfOlderCopiesIsRead();
    void defaultAccountsFirst();
    void pauseSettings();
    void unsafeAddressIsNotSaved_data();
    void unsafeAddressIsNotSaved();
};

namespace {
// Builds a minimal account from an address. The user name is the part before '@' and the SMTP host
// is "smtp." plus the part after it. The password mixes a single quote, a double quote and a
// non-ASCII character, so quoting, encoding and sealing all get exercised.
MailAccount account(const QString &address, bool isDefault = false)
{
    MailAccount a;
    a.emailAddress = address;
    a.userName = address.section(QLatin1Char('@'), 0, 0);
    a.password = QStringLiteral("pa'ss\"密");
    a.smtpHost = QStringLiteral("smtp.") + address.section(QLatin1Char('@'), 1);
    a.isDefault = isDefault;
    return a;
}
} // namespace

void tst_MailAccountStore::saveAndRead()
{
    TestHome home;
    MailAccount a = account(QStringLiteral("zhang@163.com"));
    a.showName = QStringLiteral("张三");
    a.replyAddress = QStringLiteral("reply@163.com");
    a.ssl = true;
    a.intervalSeconds = QStringLiteral("7");
    a.mailsPerConnection = QStringLiteral("12");
    a.testResult = QStringLiteral("成功");
    a.showSignature = true;
    a.signature = QStringLiteral("此致\r\n敬礼");
    // save gives a fresh account its id, which find then uses to read the row back.
    MailAccountStore::save(a);
    QVERIFY(a.id > 0);
    auto read = MailAccountStore::find(a.id);
    QVERIFY(read.has_value());
    QCOMPARE(read->showName, a.showName);
    QCOMPARE(read->password, a.password);
    QCOMPARE(read->replyAddress, a.replyAddress);
    QCOMPARE(read->ssl, true);
    QCOMPARE(read->intervalSeconds, QStringLiteral("7"));
    QCOMPARE(read->mailsPerConnection, QStringLiteral("12"));
    QCOMPARE(read->testResult, QStringLiteral("成功"));
    QCOMPARE(read->signature, a.signature);
    // Reads the raw column from the table, not through the store, so the stored text itself is
    // checked.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT userDefField5 FROM S_EmailSetup")).toString(), QStringLiteral("否"));

    // Saving an account that already has an id updates its row, so all() still holds one account
    // afterwards.
    read->password = QStringLiteral("new");
    MailAccountStore::save(*read);
    QCOMPARE(MailAccountStore::find(a.id)->password, QStringLiteral("new"));
    QCOMPARE(MailAccountStore::all().size(), 1);
    MailAccountStore::remove(a.id);
    QVERIFY(MailAccountStore::isEmpty());
}

void tst_MailAccountStore::passwordNeverStoredInClear()
{
    TestHome home;
    MailAccount a = account(QStringLiteral("li@qq.com"));
    MailAccountStore::save(a);
    // The raw column must hold a sealed value that does not contain the clear password.
    const QString stored = Sql::scalar(QStringLiteral("SELECT UserPassword FROM S_EmailSetup")).toString();
    QVERIFY(SecretBox::isSealed(stored));
    QVERIFY(!stored.contains(QStringLiteral("pa'ss")));
    QVERIFY(stored.size() <= 100); // fits the column
    // the key lives in the home, never in the database
    QVERIFY(QFile::exists(home.file(QStringLiteral("secret.key"))));

    // a lost key leaves the account readable, with its password to be typed again
    QFile::remove(home.file(QStringLiteral("secret.key")));
    // With the key file gone, find still returns the account, but marks the password unreadable
    // and leaves it empty.
    auto read = MailAccountStore::find(a.id);
    QVERIFY(read.has_value());
    QCOMPARE(read->emailAddress, a.emailAddress);
    QVERIFY(!read->passwordReadable);
    QVERIFY(read->password.isEmpty());
}

void tst_MailAccountStore::clearPasswordOfOlderCopiesIsRead()
{
    TestHome home;
    // Writes a row straight into the table with an unsealed password, bypassing the store.
    Sql::run(QStringLiteral("INSERT INTO S_EmailSetup (EmailAddress, UserPassword) VALUES (?, ?)"),
             {QStringLiteral("old@x.com"), QStringLiteral("plainold")});
    const QList<MailAccount> all = MailAccountStore::all();
    QCOMPARE(all.size(), 1);
    // A password that is not sealed is taken as it stands.
    QCOMPARE(all.first().password, QStringLiteral("plainold"));
    MailAccount a = all.first();
    MailAccountStore::save(a); // sealed from now on
    QVERIFY(SecretBox::isSealed(Sql::scalar(QStringLiteral("SELECT UserPassword FROM S_EmailSetup")).toString()));
}

// all() lists the default accounts first and keeps save order within each group. signatureAccount
// gives the first non-default account here.
void tst_MailAccountStore::defaultAccountsFirst()
{
    TestHome home;
    for (auto [address, isDefault] :
         {std::pair{"a@x.com", false}, {"b@x.com", true}, {"c@x.com", false}, {"d@x.com", true}}) {
        MailAccount a = account(QString::fromLatin1(address), isDefault);
        MailAccountStore::save(a);
    }
    QStringList order;
    for (const MailAccount &a : MailAccountStore::all())
        order << a.emailAddress;
    QCOMPARE(order, (QStringList{"b@x.com", "d@x.com", "a@x.com", "c@x.com"}));
    QCOMPARE(MailAccountStore::signatureAccount()->emailAddress, QStringLiteral("a@x.com"));
}

void tst_MailAccountStore::pauseSettings()
{
    TestHome home;
    // Before any save, the pause settings come back empty.
    QCOMPARE(MailAccountStore::pauseSettings().afterMails, QString());
    MailAccountStore::savePauseSettings({QStringLiteral("30"), QStringLiteral("5")});
    QCOMPARE(MailAccountStore::pauseSettings().afterMails, QStringLiteral("30"));
    QCOMPARE(MailAccountStore::pauseSettings().minutes, QStringLiteral("5"));
    // The settings live in a single s_CompanyName row, and saving again does not add a second row.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM s_CompanyName")), 1);

    Sql::run(QStringLiteral("DELETE FROM s_CompanyName"));
    // With the row deleted, saving creates it again.
    MailAccountStore::savePauseSettings({QStringLiteral("0"), QStringLiteral("0")});
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM s_CompanyName")), 1);
}

void tst_MailAccountStore::unsafeAddressIsNotSaved_data()
{
    QTest::addColumn<bool>("reply"); // the reply address holds it, else the sender address
    QTest::addColumn<QString>("address");
    for (const HostileAddress &h : hostileAddresses()) {
        // Entries that carry a cc address are skipped. Every other entry is tried once in the
        // sender field and once in the reply field.
        if (!h.cc.isEmpty())
            continue;
        QTest::addRow("sender: %s", h.name) << false << h.sendTo;
        QTest::addRow("reply: %s", h.name) << true << h.sendTo;
    }
}

// An address that would break the envelope or a header never reaches the table, on insert or update; the
// refusal is the one the sender gives for it.
void tst_MailAccountStore::unsafeAddressIsNotSaved()
{
    QFETCH(bool, reply);
    QFETCH(QString, address);
    TestHome home;
    MailAccount kept = account(QStringLiteral("zhang@163.com"));
    MailAccountStore::save(kept);
    // The first pass tries a new account; the second changes the already saved one, so both insert
    // and update are covered.
    for (const bool update : {false, true}) {
        MailAccount a = update ? kept : account(QStringLiteral("li@163.com"));
        (reply ? a.replyAddress : a.emailAddress) = address;
        QString message;
        try {
            MailAccountStore::save(a);
        } catch (const std::invalid_argument &e) {
            message = QString::fromStdString(e.what());
        }
        // If save did not throw, message stays empty, and the comparison against a non-empty
        // refusal fails.
        QCOMPARE(message, MailAddress::refusal(address));
        // addressProblem gives the same text without saving anything.
        QCOMPARE(MailAccountStore::addressProblem(address), message);
    }
    // After both attempts, only the first account remains, unchanged, with no reply address.
    const QList<MailAccount> all = MailAccountStore::all();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().emailAddress, QStringLiteral("zhang@163.com"));
    QCOMPARE(all.first().replyAddress, QString());
}

QTEST_GUILESS_MAIN(tst_MailAccountStore)
#include "tst_MailAccountStore.moc"
