/*
 * Checks IdentityNumber::parse on 15- and 18-character numbers, comparing each row's status,
 * birthday and check-character flag, and checks checkCharacter and the two user messages. A row
 * whose status is not Ok always expects an invalid QDate, so a birthday is reported only for
 * accepted numbers.
 */
#include "common/IdentityNumber.h"

#include <QtTest>

using IdentityNumber::Status;

class TestIdentityNumber : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void messages();
};

void TestIdentityNumber::parse_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("status");
    QTest::addColumn<QDate>("birthday");
    QTest::addColumn<bool>("checksum");

    // Status travels through an int column, and parse casts its result the same way before
    // comparing.
    const int ok = int(Status::Ok);
    const int bad = int(Status::BadNumber);
    const int length = int(Status::WrongLength);
    QTest::newRow("18, valid") << QStringLiteral("11010519491231002X") << ok << QDate(1949, 12, 31) << true;
    QTest::newRow("18, lower-case x") << QStringLiteral("11010519491231002x") << ok << QDate(1949, 12, 31) << true;
    // A wrong check character leaves the status Ok and the birthday set. Only checksumValid turns
    // false, so the check is reported apart from acceptance.
    QTest::newRow("18, wrong check") << QStringLiteral("110105194912310021") << ok << QDate(1949, 12, 31) << false;
    QTest::newRow("18, 29 Feb 1980") << QStringLiteral("440524198002290010") << ok << QDate(1980, 2, 29) << true;
    // 1981 has no 29 February, so the number is BadNumber with no birthday. Yet checksumValid
    // stays true, because the check character is judged even when the date fails.
    QTest::newRow("18, 29 Feb 1981") << QStringLiteral("440524198102290018") << bad << QDate() << true;
    QTest::newRow("18, letter inside") << QStringLiteral("1101051949A231002X") << bad << QDate() << false;
    // Fifteen-character numbers carry a two-digit year read as 19xx, so 49 gives 1949 and 80 gives
    // 1980. They have no check character, so each such row expects false.
    QTest::newRow("15 characters") << QStringLiteral("110105491231002") << ok << QDate(1949, 12, 31) << false;
    QTest::newRow("15, 29 Feb 1980") << QStringLiteral("440524800229001") << ok << QDate(1980, 2, 29) << false;
    QTest::newRow("15, 29 Feb 1981") << QStringLiteral("440524810229001") << bad << QDate() << false;
    QTest::newRow("15, month 13") << QStringLiteral("110105491331002") << bad << QDate() << false;
    QTest::newRow("15, X is not a digit") << QStringLiteral("11010549123100X") << bad << QDate() << false;
    QTest::newRow("surrounding blanks") << QStringLiteral(" 110105491231002 ") << ok << QDate(1949, 12, 31) << false;
    // Sixteen characters give WrongLength, not BadNumber, and so does a null QString.
    QTest::newRow("16 characters") << QStringLiteral("1101054912310021") << length << QDate() << false;
    QTest::newRow("empty") << QString() << length << QDate() << false;
}

void TestIdentityNumber::parse()
{
    QFETCH(QString, number);
    QFETCH(int, status);
    QFETCH(QDate, birthday);
    QFETCH(bool, checksum);
    const IdentityNumber::Result r = IdentityNumber::parse(number);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.birthday, birthday);
    QCOMPARE(r.checksumValid, checksum);
}

void TestIdentityNumber::messages()
{
    // The first 17 characters of the valid row give X, its own 18th character. Sixteen characters
    // give a null QChar.
    QCOMPARE(IdentityNumber::checkCharacter(QStringLiteral("11010519491231002")), QLatin1Char('X'));
    QCOMPARE(IdentityNumber::checkCharacter(QStringLiteral("1101051949123100")), QChar());
    QCOMPARE(IdentityNumber::message(Status::WrongLength),
             QStringLiteral("身份证号码必须是15位或者18位数字，请检查！"));
    QCOMPARE(IdentityNumber::message(Status::BadNumber), QStringLiteral("身份证号码输入有误！"));
}

QTEST_GUILESS_MAIN(TestIdentityNumber)
#include "tst_IdentityNumber.moc"
