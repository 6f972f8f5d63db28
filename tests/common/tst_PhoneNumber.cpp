/*
 * Tests PhoneNumber::normalise, kind, carrier and split against the shipped tables, then CityTable
 * and CarrierTable on their own. Each test that goes through PhoneNumber or CityTable::shipped
 * first creates a TestHome, because homeCopiesOverride shows that city.xml and carriers.txt in
 * that home replace the shipped tables. brokenFiles builds its tables straight from paths, XML and
 * text, and creates none.
 */
#include "common/AppHome.h"
#include "common/GbkText.h"
#include "common/PhoneNumber.h"

#include "TestHome.h"

#include <QtTest>

using PhoneNumber::Kind;

class TestPhoneNumber : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void split_data();
    void split();
    void shippedCities();
    void cityLookup();
    void homeCopiesOverride();
    void brokenFiles();
    void longDigitRuns();
};

void TestPhoneNumber::classify_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("carrier");

    // Carriers are compared as text, with 未知 where no carrier is stored.
    const int mobile = int(Kind::Mobile);
    const int fixed = int(Kind::LongDistance);
    const int other = int(Kind::Other);
    QTest::newRow("139") << QStringLiteral("13912345678") << QStringLiteral("13912345678") << mobile << "移动";
    // These rows show +86, 86 and 0086 dropped in front of a mobile number, spaces and dashes
    // removed, and full-width digits and plus signs folded. All of them reduce to the same 11
    // digits.
    QTest::newRow("+86 139") << QStringLiteral("+8613912345678") << QStringLiteral("13912345678") << mobile << "移动";
    QTest::newRow("86 139") << QStringLiteral("8613912345678") << QStringLiteral("13912345678") << mobile << "移动";
    QTest::newRow("spaced and dashed") << QStringLiteral("+86 139-1234-5678") << QStringLiteral("13912345678") << mobile
                                       << "移动";
    QTest::newRow("0086 133") << QStringLiteral("0086 13312345678") << QStringLiteral("13312345678") << mobile
                              << "电信";
    // A trunk 0 in front of a mobile number is dropped as well.
    QTest::newRow("leading 0") << QStringLiteral("013012345678") << QStringLiteral("13012345678") << mobile << "联通";
    QTest::newRow("full-width") << QStringLiteral("＋８６ １３９ １２３４ ５６７８") << QStringLiteral("13912345678")
                                << mobile << "移动";
    QTest::newRow("147") << QStringLiteral("14712345678") << QStringLiteral("14712345678") << mobile << "移动";
    QTest::newRow("166") << QStringLiteral("16612345678") << QStringLiteral("16612345678") << mobile << "联通";
    QTest::newRow("191") << QStringLiteral("19112345678") << QStringLiteral("19112345678") << mobile << "电信";
    QTest::newRow("198") << QStringLiteral("19812345678") << QStringLiteral("19812345678") << mobile << "移动";
    QTest::newRow("192 has no stored carrier")
        << QStringLiteral("19212345678") << QStringLiteral("19212345678") << mobile << "未知";
    // 170 numbers take their carrier from four digits, so 1700, 1703 and 1709 give three different
    // carriers, while 165 is settled by three.
    QTest::newRow("1700 virtual") << QStringLiteral("17001234567") << QStringLiteral("17001234567") << mobile << "电信";
    QTest::newRow("1703 virtual") << QStringLiteral("17031234567") << QStringLiteral("17031234567") << mobile << "移动";
    QTest::newRow("1709 virtual") << QStringLiteral("17091234567") << QStringLiteral("17091234567") << mobile << "联通";
    QTest::newRow("165 virtual") << QStringLiteral("16512345678") << QStringLiteral("16512345678") << mobile << "移动";
    // Seven digits are too few for Mobile, yet the carrier still comes from the 130 prefix, so
    // carrier does not depend on kind.
    QTest::newRow("seven digits 130") << QStringLiteral("1301234") << QStringLiteral("1301234") << other << "联通";
    // 106 numbers are Other, with or without +86 in front.
    QTest::newRow("106 sender") << QStringLiteral("10690123456") << QStringLiteral("10690123456") << other << "小灵通";
    QTest::newRow("+86 106 sender") << QStringLiteral("+8610690123456") << QStringLiteral("10690123456") << other
                                    << "小灵通";
    // Fixed lines keep their trunk 0, and +86 10 becomes 010, so the country code is replaced by 0
    // rather than dropped.
    QTest::newRow("Beijing") << QStringLiteral("010-12345678") << QStringLiteral("01012345678") << fixed << "未知";
    QTest::newRow("+86 Beijing") << QStringLiteral("+86 10 6123 4567") << QStringLiteral("01061234567") << fixed
                                 << "未知";
    QTest::newRow("+86 Shenzhen") << QStringLiteral("+86 755 1234 5678") << QStringLiteral("075512345678") << fixed
                                  << "未知";
    QTest::newRow("brackets") << QStringLiteral("(0755) 1234-5678") << QStringLiteral("075512345678") << fixed
                              << "未知";
    QTest::newRow("local number") << QStringLiteral("8765 4321") << QStringLiteral("87654321") << other << "未知";
    QTest::newRow("service") << QStringLiteral("95588") << QStringLiteral("95588") << other << "未知";
    // A foreign number keeps its country code, with + written as 00: +44 20 7946 0000 becomes
    // 00442079460000.
    QTest::newRow("abroad") << QStringLiteral("+44 20 7946 0000") << QStringLiteral("00442079460000") << other
                            << "未知";
    QTest::newRow("no digits") << QStringLiteral("无") << QString() << other << "未知";
    // A plus sign with nothing after it is no number, not the international prefix 00.
    QTest::newRow("lone plus") << QStringLiteral("+") << QString() << other << "未知";
    QTest::newRow("plus signs") << QStringLiteral("+++") << QString() << other << "未知";
    QTest::newRow("full-width plus, dash") << QStringLiteral("＋ -") << QString() << other << "未知";
    // A country code with no number after it also gives an empty string.
    QTest::newRow("country code only") << QStringLiteral("+86") << QString() << other << "未知";
}

void TestPhoneNumber::classify()
{
    QFETCH(QString, raw);
    QFETCH(QString, number);
    QFETCH(int, kind);
    QFETCH(QString, carrier);
    TestHome home(TestHome::Database::None);
    QCOMPARE(PhoneNumber::normalise(raw), number);
    QCOMPARE(int(PhoneNumber::kind(number)), kind);
    // carrier is given the raw text, not the normalised number.
    QCOMPARE(PhoneNumber::carrier(raw), carrier);
}

void TestPhoneNumber::split_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("areaCode");
    QTest::addColumn<QString>("searchKey");
    QTest::addColumn<QString>("localNumber");
    QTest::addColumn<QString>("mobileNumber");

    // split looks the prefix up in the city table. A code missing from it, such as 0699, leaves
    // areaCode empty and the whole number as searchKey and localNumber.
    QTest::newRow("3-digit code") << QStringLiteral("01012345678") << QStringLiteral("010")
                                  << QStringLiteral("12345678") << QStringLiteral("12345678") << QString();
    QTest::newRow("4-digit code") << QStringLiteral("075512345678") << QStringLiteral("0755")
                                  << QStringLiteral("12345678") << QStringLiteral("12345678") << QString();
    QTest::newRow("4-digit code, 7 digits") << QStringLiteral("05791234567") << QStringLiteral("0579")
                                            << QStringLiteral("1234567") << QStringLiteral("1234567") << QString();
    QTest::newRow("unknown code") << QStringLiteral("06991234567") << QString() << QStringLiteral("06991234567")
                                  << QStringLiteral("06991234567") << QString();
    // A mobile number goes to mobileNumber without its trunk 0 and leaves localNumber empty.
    // searchKey is the local part for fixed lines, the mobile number for mobiles, and the whole
    // number otherwise.
    QTest::newRow("mobile with 0") << QStringLiteral("013912345678") << QString() << QStringLiteral("13912345678")
                                   << QString() << QStringLiteral("13912345678");
    QTest::newRow("local") << QStringLiteral("87654321") << QString() << QStringLiteral("87654321")
                           << QStringLiteral("87654321") << QString();
}

void TestPhoneNumber::split()
{
    QFETCH(QString, raw);
    QFETCH(QString, areaCode);
    QFETCH(QString, searchKey);
    QFETCH(QString, localNumber);
    QFETCH(QString, mobileNumber);
    TestHome home(TestHome::Database::None);
    const PhoneNumber::Parts p = PhoneNumber::split(raw);
    QCOMPARE(p.areaCode, areaCode);
    QCOMPARE(p.searchKey, searchKey);
    QCOMPARE(p.localNumber, localNumber);
    QCOMPARE(p.mobileNumber, mobileNumber);
}

void TestPhoneNumber::shippedCities()
{
    TestHome home(TestHome::Database::None);
    const CityTable &table = CityTable::shipped();
    // The size is printed on failure, so a shrunken table shows how many cities it kept.
    QVERIFY2(table.cities().size() >= 337, qPrintable(QString::number(table.cities().size())));
    static const QRegularExpression code(QStringLiteral("^0\\d{2,3}$"));
    static const QRegularExpression postcode(QStringLiteral("^\\d{6}$"));
    QSet<QString> threeDigit;
    for (const CityTable::City &c : table.cities()) {
        QVERIFY2(code.match(c.areaCode).hasMatch(), qPrintable(c.name));
        QVERIFY2(postcode.match(c.postcode).hasMatch(), qPrintable(c.name));
        // Stored names carry no 市, yet byName below finds 苏州 with or without it.
        QVERIFY2(!c.province.isEmpty() && !c.name.contains(QStringLiteral("市")), qPrintable(c.name));
        if (c.areaCode.size() == 3)
            threeDigit.insert(c.areaCode);
    }
    // The split tries 3-digit codes first: no 4-digit code may start with one.
    for (const CityTable::City &c : table.cities())
        QVERIFY2(c.areaCode.size() == 3 || !threeDigit.contains(c.areaCode.left(3)), qPrintable(c.name));
}

void TestPhoneNumber::cityLookup()
{
    TestHome home(TestHome::Database::None);
    const CityTable &table = CityTable::shipped();
    // byName and byAreaCode return a value that tests false for an unknown name or code.
    const auto suzhou = table.byName(QStringLiteral("苏州市"));
    QVERIFY(suzhou);
    QCOMPARE(suzhou->areaCode, QStringLiteral("0512"));
    QCOMPARE(suzhou->province, QStringLiteral("江苏"));
    QCOMPARE(suzhou->postcode, QStringLiteral("215000"));
    QCOMPARE(table.byName(QStringLiteral("苏州"))->areaCode, QStringLiteral("0512"));
    QCOMPARE(table.byName(QStringLiteral("北京市"))->areaCode, QStringLiteral("010"));
    QCOMPARE(table.byAreaCode(QStringLiteral("0755"))->name, QStringLiteral("深圳"));
    QCOMPARE(table.byAreaCode(QStringLiteral("0898"))->name, QStringLiteral("海口")); // shared: the first wins
    QVERIFY(!table.byName(QStringLiteral("不存在")));
    QVERIFY(!table.byAreaCode(QStringLiteral("0699")));
}

void TestPhoneNumber::homeCopiesOverride()
{
    TestHome home(TestHome::Database::None);
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<全国地级市><Area><城市>测试市</城市>"
                       "<区号>0699</区号><省份>测试</省份><邮编>999000</邮编></Area></全国地级市>\n");
    QFile cities(home.file(QStringLiteral("city.xml")));
    QVERIFY(cities.open(QIODevice::WriteOnly));
    // The XML declares GB2312 and is written as GBK bytes, so its Chinese element names only load
    // if that encoding is honoured.
    cities.write(GbkText::toGbk(xml));
    cities.close();
    QFile carriers(home.file(QStringLiteral("carriers.txt")));
    QVERIFY(carriers.open(QIODevice::WriteOnly));
    carriers.write(GbkText::toGbk(QStringLiteral("# ours\n139=联通\n1391=电信\n")));
    carriers.close();

    // The home city.xml replaces the shipped table entirely. One city is left, and its code 0699,
    // unknown to the shipped table, now splits.
    QCOMPARE(CityTable::shipped().cities().size(), 1);
    QCOMPARE(PhoneNumber::split(QStringLiteral("06991234567")).areaCode, QStringLiteral("0699"));
    QCOMPARE(CityTable::shipped().byName(QStringLiteral("测试"))->postcode, QStringLiteral("999000"));
    // A four-digit prefix wins over a three-digit one: 1391 gives 电信, while 1392 falls back to
    // 139. 133 is absent from the home file and is no longer found at all.
    QCOMPARE(PhoneNumber::carrier(QStringLiteral("13912345678")), QStringLiteral("电信"));
    QCOMPARE(PhoneNumber::carrier(QStringLiteral("13922345678")), QStringLiteral("联通"));
    QCOMPARE(PhoneNumber::carrier(QStringLiteral("13312345678")), QStringLiteral("未知"));
}

void TestPhoneNumber::brokenFiles()
{
    // load on a missing file gives a result that tests false. fromXml refuses both an Area without
    // the expected children under another root and XML cut off mid-element.
    QVERIFY(!CityTable::load(QStringLiteral("/nonexistent/city.xml")));
    QVERIFY(!CityTable::fromXml("<?xml version=\"1.0\"?><cities><Area/></cities>"));
    QVERIFY(!CityTable::fromXml("<?xml version=\"1.0\"?><全国地级市><Area><城市>x"));
    QVERIFY(!CarrierTable::load(QStringLiteral("/nonexistent/carriers.txt")));
    // Lines that are not "prefix=carrier" with a 3- or 4-digit prefix are skipped.
    const CarrierTable t = CarrierTable::fromText(QStringLiteral("13=移动\n12345=联通\nabc=电信\n139\n188=移动\n"));
    QCOMPARE(t.prefixCount(), 1);
    QCOMPARE(t.carrier(u"18812345678"), QStringLiteral("移动"));
    QCOMPARE(t.carrier(u"13912345678"), QStringLiteral("未知"));
    QCOMPARE(t.carrier(u"18"), QStringLiteral("未知"));
}

// Carrier files and numbers come from users: runs of digits far longer than an int holds must be skipped,
// not summed (the sanitizer build stops on the overflow).
void TestPhoneNumber::longDigitRuns()
{
    const QString longRun(40, QLatin1Char('9'));
    // 2147483648 is one above the largest 32-bit int, and 00000000001390 would read as 1390. Both
    // are still skipped, like the 40 nines, because a line is judged by its digit count, so only
    // 139 remains.
    const CarrierTable t =
        CarrierTable::fromText(longRun + QStringLiteral("=移动\n") + QStringLiteral("2147483648=联通\n") +
                               QStringLiteral("00000000001390=电信\n139=联通\n"));
    QCOMPARE(t.prefixCount(), 1);
    QCOMPARE(t.carrier(u"13912345678"), QStringLiteral("联通"));
    QCOMPARE(t.carrier(QStringView(longRun)), QStringLiteral("未知"));
    TestHome home(TestHome::Database::None);
    // The same long run given to PhoneNumber yields no carrier and kind Other.
    QCOMPARE(PhoneNumber::carrier(longRun), QStringLiteral("未知"));
    QCOMPARE(int(PhoneNumber::split(longRun).kind), int(Kind::Other));
}

QTEST_GUILESS_MAIN(TestPhoneNumber)
#include "tst_PhoneNumber.moc"
