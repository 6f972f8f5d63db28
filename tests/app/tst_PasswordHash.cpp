/*
 * Checks that PasswordHash::hash gives a salted, marked form that fits the column. It also checks
 * that verify compares typed text against a hashed value, a clear-text value or an empty one.
 */
#include "common/PasswordHash.h"

#include <QtTest>

class tst_PasswordHash : public QObject
{
    Q_OBJECT
private slots:
    void storedFormFitsTheColumn();
    void verify_data();
    void verify();
};

void tst_PasswordHash::storedFormFitsTheColumn()
{
    const QString a = PasswordHash::hash(QStringLiteral("密码123"));
    const QString b = PasswordHash::hash(QStringLiteral("密码123"));
    QVERIFY(PasswordHash::isHashed(a));
    // The stored form must stay within 50 characters.
    QVERIFY(a.size() <= 50);
    QVERIFY2(a != b, "each hash has its own salt");
    QVERIFY(!a.contains(QStringLiteral("密码123")));
}

void tst_PasswordHash::verify_data()
{
    // The "#hash:" rows are hashed when the test runs, because each hash has a new salt.
    QTest::addColumn<QString>("stored"); // "#hash:x" = PasswordHash::hash(x)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::newRow("hash, right") << "#hash:abc"
                                 << "abc" << true;
    QTest::newRow("hash, wrong") << "#hash:abc"
                                 << "abd" << false;
    QTest::newRow("hash, case") << "#hash:abc"
                                << "ABC" << false;
    QTest::newRow("hash, empty typed") << "#hash:abc"
                                       << "" << false;
    QTest::newRow("hash, chinese") << "#hash:店主一号"
                                   << "店主一号" << true;
    QTest::newRow("clear text, right") << "secret"
                                       << "secret" << true;
    QTest::newRow("clear text, wrong") << "secret"
                                       << "secre" << false;
    // An injection string is compared as plain text and does not match.
    QTest::newRow("clear text, injection") << "secret"
                                           << "x' or 'a'='a" << false;
    // An empty stored value matches only empty typed text.
    QTest::newRow("none, empty") << ""
                                 << "" << true;
    QTest::newRow("none, typed") << ""
                                 << "abc" << false;
    // A damaged hash must not match empty typed text.
    QTest::newRow("damaged hash") << "$p1$AAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAA!"
                                  << "" << false;
}

void tst_PasswordHash::verify()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    if (stored.startsWith(QStringLiteral("#hash:")))
        stored = PasswordHash::hash(stored.mid(6));
    QCOMPARE(PasswordHash::verify(typed, stored), matches);
}

QTEST_GUILESS_MAIN(tst_PasswordHash)
#include "tst_PasswordHash.moc"
