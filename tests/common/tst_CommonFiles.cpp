/*
 * Tests the shared file and value helpers. These cover INI files read the way Windows reads them,
 * XML settings written in GB2312, plain list files, money held as whole fen, and date formatting
 * and parsing. Pinyin initials of GBK text and the choice of the narrowest charset for a string
 * are covered too. Each slot works either on its own temporary folder or on plain values, so no
 * state passes between slots.
 */
#include "common/Dates.h"
#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/ListFile.h"
#include "common/Money.h"
#include "common/Pinyin.h"
#include "common/XmlSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestCommonFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iniFileForgivesLikeWindows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaultsort.ini"));
        // The file does not exist yet, so every read returns the default given.
        IniFile missing(path);
        QCOMPARE(missing.readString(QStringLiteral("SORT1"), QStringLiteral("FIELDNAME"), QStringLiteral("x")),
                 QStringLiteral("x"));
        QCOMPARE(missing.readInteger(QStringLiteral("SORT1"), QStringLiteral("SORTTYPE"), 7), 7);

        IniFile ini(path);
        // Writing creates the file; the integer is stored in the same text file as the string.
        QVERIFY(ini.writeString(QStringLiteral("SORT1"), QStringLiteral("FIELDNAME"), QStringLiteral("客户名称")));
        QVERIFY(ini.writeInteger(QStringLiteral("SORT1"), QStringLiteral("SORTTYPE"), 1));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes on disk are GBK, not UTF-8.
        QVERIFY(f.readAll().contains(GbkText::toGbk(QStringLiteral("客户名称")))); // GBK on disk

        IniFile again(path);
        // Section and key names match regardless of case.
        QCOMPARE(again.readString(QStringLiteral("sort1"), QStringLiteral("fieldname")), QStringLiteral("客户名称"));
        QCOMPARE(again.readInteger(QStringLiteral("Sort1"), QStringLiteral("SortType")), 1);
        // A value that is not a number makes readInteger return the default.
        QCOMPARE(again.readInteger(QStringLiteral("SORT1"), QStringLiteral("FIELDNAME"), -1), -1); // not a number

        // Files saved as UTF-8 by other tools read as well.
        QFile utf8(dir.filePath(QStringLiteral("u.ini")));
        QVERIFY(utf8.open(QIODevice::WriteOnly));
        // The UTF-8 file has spaces around '=' and an upper-case section, yet a lower-case section
        // name reads the value.
        utf8.write(QStringLiteral("[A]\nname = 张三\n").toUtf8());
        utf8.close();
        QCOMPARE(IniFile(utf8.fileName()).readString(QStringLiteral("a"), QStringLiteral("NAME")),
                 QStringLiteral("张三"));
    }

    void xmlSettingsRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SmsCount.xml"));
        // Reading a file that is not there gives an empty optional.
        QVERIFY(!XmlSettings::read(path, QStringLiteral("短信群发设置")));
        const XmlSettings::Values values = {{QStringLiteral("群发数"), QStringLiteral("199")},
                                            {QStringLiteral("备注"), QStringLiteral("<&\"'>")}};
        QVERIFY(XmlSettings::write(path, QStringLiteral("短信群发设置"), values));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The declaration must name GB2312, and the root name must appear in GB2312 bytes.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
        QVERIFY(bytes.contains(GbkText::encode(QStringLiteral("短信群发设置"), GbkText::Charset::Gb2312)));

        const auto read = XmlSettings::read(path, QStringLiteral("短信群发设置"));
        QVERIFY(read);
        // Values compare equal as a whole, so no key is lost or added on the way.
        QCOMPARE(*read, values);
        // A file whose root element has another name gives no values.
        QVERIFY(!XmlSettings::read(path, QStringLiteral("拨号设置"))); // another root
    }

    void listFileKeepsEntries()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.txt"));
        QVERIFY(ListFile::read(path).isEmpty());
        QVERIFY(ListFile::append(path, QStringLiteral("北京")));
        QVERIFY(ListFile::append(path, QStringLiteral(" 上海 ")));
        QVERIFY(ListFile::append(path, QStringLiteral("北京")));
        // The list read back holds each entry once, trimmed, in the order it was first appended.
        QCOMPARE(ListFile::read(path), (QStringList{QStringLiteral("北京"), QStringLiteral("上海")}));
    }

    void money_data()
    {
        // fen is the value in hundredths, rounded half away from zero on the decimal as written.
        // 1.005 gives 101 even though the double stored for 1.005 lies slightly below it.
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("fen");
        QTest::newRow("1.005") << 1.005 << qint64(101);
        QTest::newRow("2.345") << 2.345 << qint64(235);
        QTest::newRow("-2.345") << -2.345 << qint64(-235);
        QTest::newRow("0.125") << 0.125 << qint64(13);
        QTest::newRow("10.995") << 10.995 << qint64(1100);
        // A value under half a fen rounds to zero, with no negative zero.
        QTest::newRow("-0.004") << -0.004 << qint64(0);
        // A value of 15 significant digits still converts exactly.
        QTest::newRow("big") << 9999999999999.99 << qint64(999999999999999);
    }

    void money()
    {
        QFETCH(double, value);
        QFETCH(qint64, fen);
        QCOMPARE(Money::toFen(value), fen);
        // Rounding first and then converting gives the same fen, so round never shifts a value by
        // one fen.
        QCOMPARE(Money::toFen(Money::round(value)), fen);
    }

    // Products are rounded once, on the exact decimal value: doubles alone would give 3.01 for 3 x 1.005.
    void moneyProduct_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::addColumn<qint64>("fen");
        // 3 x 1.005 is exactly 3.015, which rounds up to 302.
        QTest::newRow("3 x 1.005") << 3.0 << 1.005 << 1.0 << qint64(302);
        QTest::newRow("discount") << 2.0 << 50.0 << 0.8 << qint64(8000);
        QTest::newRow("return") << -2.0 << 19.99 << 1.0 << qint64(-3998);
        QTest::newRow("half away from zero") << -1.0 << 0.125 << 1.0 << qint64(-13);
        // 0.5 x 1.234567 x 0.95 is 0.586419325, which rounds to 59 fen.
        QTest::newRow("six decimals") << 0.5 << 1.234567 << 0.95 << qint64(59);
        // 0.001 x 0.001 is a millionth, far under half a fen, so it gives 0.
        QTest::newRow("tiny") << 0.001 << 0.001 << 1.0 << qint64(0);
        QTest::newRow("zero") << 0.0 << 12.5 << 1.0 << qint64(0);
    }

    void moneyProduct()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(qint64, fen);
        QCOMPARE(Money::productFen(a, b, c), fen);
    }

    void moneyText()
    {
        // format writes fen with a sign and two decimals and no thousands separators, so -5
        // becomes -0.05.
        QCOMPARE(Money::format(-5), QStringLiteral("-0.05"));
        QCOMPARE(Money::format(123456), QStringLiteral("1234.56"));
        // parse accepts full-width digits and rounds extra decimals half away from zero: -3.456 is
        // -345.6 fen, giving -346.
        QCOMPARE(Money::parse(QStringLiteral("１２.５")), std::optional<qint64>(1250));
        QCOMPARE(Money::parse(QStringLiteral("-3.456")), std::optional<qint64>(-346));
        // Trailing letters and empty text give no value.
        QVERIFY(!Money::parse(QStringLiteral("12a")));
        QVERIFY(!Money::parse(QStringLiteral("")));
    }

    void dates()
    {
        const QDate wed(2024, 2, 28);
        // Weeks run Monday to Sunday: Wednesday 2024-02-28 lies in the week of 26 February to 3
        // March.
        QCOMPARE(Dates::weekStart(wed), QDate(2024, 2, 26));
        QCOMPARE(Dates::weekEnd(wed), QDate(2024, 3, 3));
        QCOMPARE(Dates::weekStart(QDate(2024, 3, 3)), QDate(2024, 2, 26)); // Sunday ends the week
        QCOMPARE(Dates::monthEnd(wed), QDate(2024, 2, 29));
        // Display text drops leading zeros, while stored text keeps them.
        QCOMPARE(Dates::display(QDate(2024, 3, 5)), QStringLiteral("2024-3-5"));
        QCOMPARE(Dates::toStorage(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
        // parseDate reads single-digit fields and '/' separators as well.
        QCOMPARE(Dates::parseDate(QStringLiteral("2024-3-5")), QDate(2024, 3, 5));
        QCOMPARE(Dates::parseDate(QStringLiteral("2024/03/05")), QDate(2024, 3, 5));
        QCOMPARE(Dates::parseDateTime(QStringLiteral("2024-03-05 08:09:10")),
                 QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
        QVERIFY(!Dates::parseDate(QStringLiteral("2023-2-29")).isValid());
        // The stored form is read by position: the same answers as the general pattern.
        QCOMPARE(Dates::parseDateTime(QStringLiteral("2024-02-29 23:59:59")),
                 QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
        QCOMPARE(Dates::parseDateTime(QStringLiteral("2024-02-29")), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        // Days and times that do not exist are refused, including 24:00 and minute 60.
        QVERIFY(!Dates::parseDateTime(QStringLiteral("2023-02-29 10:00:00")).isValid());
        QVERIFY(!Dates::parseDateTime(QStringLiteral("2024-03-05 24:00:00")).isValid());
        QVERIFY(!Dates::parseDateTime(QStringLiteral("2024-03-05 08:60:00")).isValid());
        QVERIFY(!Dates::parseDateTime(QStringLiteral("2024-13-05")).isValid());
        // An ISO 'T' between date and time is accepted.
        QCOMPARE(Dates::parseDateTime(QStringLiteral("2024-03-05T08:09:10")),
                 QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
        QVERIFY(!Dates::parseDate(QStringLiteral("abc")).isValid());
    }

    void pinyin_data()
    {
        // ASCII letters and digits pass through unchanged, while level-2 characters, punctuation
        // and GBK extension codes give a space.
        QTest::addColumn<QByteArray>("gbk");
        QTest::addColumn<QString>("initials");
        QTest::newRow("mixed") << GbkText::toGbk(QStringLiteral("中华ab1人民")) << QStringLiteral("ZHab1RM");
        // The byte rows sit on the edges of the ranges their names give, so an off-by-one boundary
        // shows up as a wrong letter.
        QTest::newRow("first A") << QByteArray("\xB0\xA1") << QStringLiteral("A");
        QTest::newRow("X ends at D1B8") << QByteArray("\xD1\xB8") << QStringLiteral("X");
        QTest::newRow("Y starts at D1B9") << QByteArray("\xD1\xB9") << QStringLiteral("Y");
        QTest::newRow("last Z") << QByteArray("\xD7\xF9") << QStringLiteral("Z");
        QTest::newRow("level 2") << QByteArray("\xD8\xA1") << QStringLiteral(" ");
        QTest::newRow("punctuation") << GbkText::toGbk(QStringLiteral("，")) << QStringLiteral(" ");
        QTest::newRow("GBK extension, low trail byte") << QByteArray("\xB0\x40") << QStringLiteral(" ");
    }

    void pinyin()
    {
        QFETCH(QByteArray, gbk);
        QFETCH(QString, initials);
        // The bytes are decoded from GBK first, so initials works on the QString.
        QCOMPARE(Pinyin::initials(GbkText::fromGbk(gbk)), initials);
    }

    void charsets()
    {
        using GbkText::Charset;
        // narrowestCharset picks the smallest of Ascii, Gb2312, Gbk and Utf8 that holds the whole
        // text, and an emoji needs Utf8.
        QCOMPARE(GbkText::narrowestCharset(QStringLiteral("abc")), Charset::Ascii);
        QCOMPARE(GbkText::narrowestCharset(QStringLiteral("中文")), Charset::Gb2312);
        QCOMPARE(GbkText::narrowestCharset(QStringLiteral("镕")), Charset::Gbk); // not in GB2312
        QCOMPARE(GbkText::narrowestCharset(QStringLiteral("😀")), Charset::Utf8);
        // A character found only in GBK survives the round trip through toGbk and fromGbk.
        QCOMPARE(GbkText::fromGbk(GbkText::toGbk(QStringLiteral("镕基"))), QStringLiteral("镕基"));
        // decodeAuto recognises GBK bytes without being told the charset.
        QCOMPARE(GbkText::decodeAuto(GbkText::toGbk(QStringLiteral("中文"))), QStringLiteral("中文"));
    }
};

QTEST_GUILESS_MAIN(TestCommonFiles)
#include "tst_CommonFiles.moc"
