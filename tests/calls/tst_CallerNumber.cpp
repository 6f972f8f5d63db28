/*
 * Unit checks of number handling with no devices or service: CallerNumber::classify splits a
 * reported number into kind, search key, area code, local and mobile parts, and
 * CustomerPhoneIndex::entriesFor turns a customer's mobile and telephone fields into the phone
 * entries the index stores. Both are data-driven, one row per case.
 */
#include "TestHome.h"
#include "calls/CallerNumber.h"
#include "calls/CustomerPhoneIndex.h"
#include "telephony/Ucs2Text.h"

#include <QtTest>

// Numbers as devices report them: decoding, classification and the entries the customer index keeps.
class tst_CallerNumber : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void classify_data();
    void classify();
    void entries_data();
    void entries();

private:
    TestHome *m_home = nullptr;
};

void tst_CallerNumber::initTestCase()
{
    // No database is needed, as both functions work on strings alone.
    m_home = new TestHome(TestHome::Database::None);
}

// The home goes with the test: nothing is left in the temporary folder.
void tst_CallerNumber::cleanupTestCase()
{
    delete std::exchange(m_home, nullptr);
}

void tst_CallerNumber::classify_data()
{
    QTest::addColumn<QString>("reported");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("searchKey");
    QTest::addColumn<QString>("areaCode");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("mobile");

    // The kinds are compared as ints so the data columns can hold them.
    const int mobile = int(PhoneNumber::Kind::Mobile), far = int(PhoneNumber::Kind::LongDistance),
              other = int(PhoneNumber::Kind::Other);
    const QString m = QStringLiteral("13912345678");
    // A mobile is its own search key and has no area or local part.
    QTest::newRow("mobile") << m << mobile << m << ""
                            << "" << m;
    QTest::newRow("+86") << "+8613912345678" << mobile << m << ""
                         << "" << m;
    // Country prefixes +86, 86 and 0086 are all stripped to the same 11-digit mobile.
    QTest::newRow("86") << "8613912345678" << mobile << m << ""
                        << "" << m;
    QTest::newRow("0086") << "008613912345678" << mobile << m << ""
                          << "" << m;
    // Twelve digits led by a 0 are read as a mobile with an extra 0 in front.
    QTest::newRow("leading 0, 12 digits") << "013912345678" << mobile << m << ""
                                          << "" << m;
    // The number may come as UCS-2 hex, in either letter case, and is decoded first.
    QTest::newRow("ucs2 +86") << Ucs2Text::ucs2Hex(u"+8613912345678") << mobile << m << ""
                              << "" << m;
    QTest::newRow("ucs2 lower case") << Ucs2Text::ucs2Hex(u"13912345678").toLower() << mobile << m << ""
                                     << "" << m;
    // For 010 and 0512 the search key is the local part, with the area code kept apart.
    QTest::newRow("3-digit area code") << "01065432100" << far << "65432100"
                                       << "010"
                                       << "65432100"
                                       << "";
    QTest::newRow("4-digit area code") << "051265432100" << far << "65432100"
                                       << "0512"
                                       << "65432100"
                                       << "";
    // Numbers with no area code or mobile form are Other, searched and kept as local as they are.
    QTest::newRow("local 8 digits") << "65432100" << other << "65432100"
                                    << ""
                                    << "65432100"
                                    << "";
    QTest::newRow("local 7 digits") << "6543210" << other << "6543210"
                                    << ""
                                    << "6543210"
                                    << "";
    // Digit strings that look like hex groups but are not a multiple of four, or do not start with 00.
    QTest::newRow("00 digits, odd length") << "0031003" << other << "0031003"
                                           << ""
                                           << "0031003"
                                           << "";
    // Eight digits not starting 00 are not taken as hex either.
    QTest::newRow("8 digits not ucs2") << "12345678" << other << "12345678"
                                       << ""
                                       << "12345678"
                                       << "";
    // A short service number stays Other and unchanged.
    QTest::newRow("service number") << "10086" << other << "10086"
                                    << ""
                                    << "10086"
                                    << "";
}

void tst_CallerNumber::classify()
{
    QFETCH(QString, reported);
    const PhoneNumber::Parts p = CallerNumber::classify(reported);
    QTEST(int(p.kind), "kind");
    QTEST(p.searchKey, "searchKey");
    QTEST(p.areaCode, "areaCode");
    QTEST(p.localNumber, "local");
    QTEST(p.mobileNumber, "mobile");
}

void tst_CallerNumber::entries_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("telephone");
    // Each expected entry is the stored phone and its one-letter kind, in the order returned.
    QTest::addColumn<QStringList>("expected"); // phone:kind

    // Spaces are removed from the number.
    QTest::newRow("mobile only") << "139 1234 5678"
                                 << "" << QStringList{"13912345678:F"};
    QTest::newRow("+86 mobile") << "+8613912345678"
                                << "" << QStringList{"13912345678:F"};
    QTest::newRow("long distance with dash") << ""
                                             << "0512-65432100" << QStringList{"051265432100:F", "65432100:L"};
    // Several telephones are split on a comma, a full-width semicolon and the text before a digit
    // run; 6543211 has no area code and gets yet another kind.
    QTest::newRow("several telephones") << ""
                                        << "0512-65432100, 6543211；手机13800000000"
                                        << QStringList{"051265432100:F", "65432100:L", "6543211:B", "13800000000:F"};
    // Full-width digits count as digits and are converted.
    QTest::newRow("full-width digits") << "" << QStringLiteral("６５４３２１００") << QStringList{"65432100:B"};
    // The same number in both fields is stored once.
    QTest::newRow("same number twice") << "13912345678"
                                       << "13912345678" << QStringList{"13912345678:F"};
    // A field with no digits gives no entries.
    QTest::newRow("no digits") << ""
                               << "无" << QStringList{};
}

void tst_CallerNumber::entries()
{
    QFETCH(QString, mobile);
    QFETCH(QString, telephone);
    QStringList got;
    for (const CustomerPhoneIndex::Entry &e : CustomerPhoneIndex::entriesFor(mobile, telephone))
        got << e.phone + QLatin1Char(':') + QLatin1Char(e.kind);
    QTEST(got, "expected");
}

QTEST_GUILESS_MAIN(tst_CallerNumber)
#include "tst_CallerNumber.moc"
