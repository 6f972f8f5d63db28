/*
 * Tests AmountInCapitals, which writes a money amount in Chinese capital numerals. fromFen gets
 * whole-fen inputs, boundary values and negatives, tooLarge checks that out-of-range input is
 * refused, and hzMoney gets decimal strings. Each _data slot defines named columns and rows, and
 * QtTest runs the matching test slot once per row.
 */
#include "common/AmountInCapitals.h"

#include <QtTest>

class TestAmountInCapitals : public QObject
{
    Q_OBJECT

private slots:
    void capitals_data();
    void capitals();
    void tooLarge();
    void hzMoney_data();
    void hzMoney();
};

void TestAmountInCapitals::capitals_data()
{
    // Amounts are given in fen, hundredths of a yuan, so 12345678912 fen is 123456789.12 yuan.
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("text");

    QTest::newRow("100") << qint64(10000) << QStringLiteral("壹佰圆整");
    QTest::newRow("1010") << qint64(101000) << QStringLiteral("壹仟零壹拾圆整");
    QTest::newRow("10.5") << qint64(1050) << QStringLiteral("壹拾圆零伍角整");
    QTest::newRow("1.05") << qint64(105) << QStringLiteral("壹圆零伍分");
    QTest::newRow("20000.1") << qint64(2000010) << QStringLiteral("贰万圆零壹角整");
    QTest::newRow("1000000") << qint64(100000000) << QStringLiteral("壹佰万圆整");
    QTest::newRow("123456789.12") << qint64(12345678912)
                                  << QStringLiteral("壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖圆壹角贰分");
    // Below one yuan the expected text still keeps 圆 but has nothing before it, so 0 fen gives
    // only 圆整.
    QTest::newRow("0.5") << qint64(50) << QStringLiteral("圆零伍角整");
    QTest::newRow("0") << qint64(0) << QStringLiteral("圆整");
    QTest::newRow("-5") << qint64(-500) << QStringLiteral("负伍圆整");
    // A group of four zeros says nothing, not even its 万.
    QTest::newRow("100000000") << qint64(10000000000) << QStringLiteral("壹亿圆整");
    QTest::newRow("100010000") << qint64(10001000000) << QStringLiteral("壹亿零壹万圆整");
    QTest::newRow("10000001") << qint64(1000000100) << QStringLiteral("壹仟万零壹圆整");
    QTest::newRow("1000000000000") << qint64(100000000000000) << QStringLiteral("壹万亿圆整");
    QTest::newRow("1000100000000") << qint64(100010000000000) << QStringLiteral("壹万零壹亿圆整");
    QTest::newRow("1000.05") << qint64(100005) << QStringLiteral("壹仟圆零伍分");
    QTest::newRow("0.01") << qint64(1) << QStringLiteral("圆零壹分");
    // The largest and smallest rows must still convert, while tooLarge expects one fen further out
    // to fail.
    QTest::newRow("largest") << AmountInCapitals::MaxFen
                             << QStringLiteral("玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆玖角玖分");
    QTest::newRow("smallest") << -AmountInCapitals::MaxFen
                              << QStringLiteral("负玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆玖角玖分");
}

void TestAmountInCapitals::capitals()
{
    QFETCH(qint64, fen);
    QFETCH(QString, text);
    QCOMPARE(AmountInCapitals::fromFen(fen), std::optional<QString>(text));
}

void TestAmountInCapitals::tooLarge()
{
    // Out-of-range input yields an empty optional rather than any text.
    QVERIFY(!AmountInCapitals::fromFen(AmountInCapitals::MaxFen + 1));
    QVERIFY(!AmountInCapitals::fromFen(-AmountInCapitals::MaxFen - 1));
    // fromYuan takes a floating yuan amount, and 1e13 yuan is 10^15 fen, beyond the largest row's
    // value.
    QVERIFY(!AmountInCapitals::fromYuan(1e13));
}

void TestAmountInCapitals::hzMoney_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("text"); // empty: not set

    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("（人民币大写）：圆整");
    QTest::newRow("1.05") << QStringLiteral("1.05") << QStringLiteral("（人民币大写）：壹圆零伍分");
    QTest::newRow("13 digits exact") << QStringLiteral("9999999999999.99")
                                     << QStringLiteral("（人民币大写）：玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰"
                                                       "玖拾玖圆玖角玖分");
    // A 14-digit integer part is beyond the 13-digit maximum, so hzMoney should return no value.
    QTest::newRow("14 digits") << QStringLiteral("10000000000000") << QString();
    QTest::newRow("not a number") << QStringLiteral("abc") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestAmountInCapitals::hzMoney()
{
    QFETCH(QString, total);
    QFETCH(QString, text);
    const auto result = AmountInCapitals::hzMoney(total);
    QCOMPARE(result.value_or(QString()), text);
    // This check is what separates an empty optional from a returned empty string, since value_or
    // maps both to empty text.
    QCOMPARE(result.has_value(), !text.isEmpty());
}

// Q_OBJECT is declared in this .cpp, so the generated moc file must be included after the class.
QTEST_GUILESS_MAIN(TestAmountInCapitals)
#include "tst_AmountInCapitals.moc"
