/*
 * Exercises the sale settings helpers: how a customer salutation is built from a name, sex and
 * position, how SMS placeholders are filled, how the SMS template file is read and saved, and how
 * the stored settings and typed-value lists round-trip. The file-backed cases each make a fresh
 * TestHome with no database first, so every load starts from defaults and each test's writes stay
 * in that home.
 */
#include "sales/SaleSettings.h"

#include "TestHome.h"
#include "common/GbkText.h"

#include <QFile>
#include <QtTest>

class TestSaleSettings : public QObject
{
    Q_OBJECT

private slots:
    void salutation_data()
    {
        // The type selects the salutation form; the name passed in is always 张三丰, and the surname
        // forms (4 and above) use only its first character, 张.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name only") << 0 << "男"
                                   << ""
                                   << "张三丰";
        QTest::newRow("name + position") << 1 << "男"
                                         << "店长"
                                         << "张三丰店长";
        // With type 1 an empty position is replaced by 经理 rather than giving the bare name.
        QTest::newRow("empty position is 经理") << 1 << ""
                                                << ""
                                                << "张三丰经理";
        QTest::newRow("name + 先生") << 2 << "男"
                                     << ""
                                     << "张三丰先生";
        QTest::newRow("name + 小姐") << 2 << "女"
                                     << ""
                                     << "张三丰小姐";
        // Type 3 with an empty sex gives the name alone; only 女 adds 女士.
        QTest::newRow("name, sex unknown") << 3 << ""
                                           << ""
                                           << "张三丰";
        QTest::newRow("name + 女士") << 3 << "女"
                                     << ""
                                     << "张三丰女士";
        QTest::newRow("surname + position") << 4 << ""
                                            << "主任"
                                            << "张主任";
        QTest::newRow("surname + 小姐") << 5 << "女"
                                        << ""
                                        << "张小姐";
        QTest::newRow("surname + 女士") << 6 << "女"
                                        << ""
                                        << "张女士";
        // Type 7 picks the suffix by sex: 女 gives 姐 and 男 gives 先生, as the next row shows.
        QTest::newRow("surname + 姐") << 7 << "女"
                                      << ""
                                      << "张姐";
        QTest::newRow("surname + 先生") << 7 << "男"
                                        << ""
                                        << "张先生";
    }

    void salutation()
    {
        QFETCH(int, type);
        QFETCH(QString, sex);
        QFETCH(QString, position);
        QFETCH(QString, expected);
        // Argument order is type, full name, position, sex, which differs from the column order
        // above.
        QCOMPARE(SaleSettings::salutation(type, QStringLiteral("张三丰"), position, sex), expected);
    }

    // Every placeholder is replaced wherever it stands, and a value that reads like a placeholder stays.
    void smsText()
    {
        // A [积分] is appended to the default template, so the trailing 12.50 in the result shows
        // the fourth argument fills [积分] at every occurrence. The second argument's value is
        // itself the text [金额], and it stays literally at the start instead of being replaced by
        // the amount.
        const QString text = SaleSettings::smsText(SaleSettings::defaultSmsTemplate() + QStringLiteral("[积分]"),
                                                   QStringLiteral("[金额]"), QStringLiteral("112.50"),
                                                   QStringLiteral("12.50"), QStringLiteral("80.00"));
        QCOMPARE(text, QStringLiteral("[金额]您好，本次消费80.00，获得积分12.50，您目前积分112.50。感谢惠顾！12.50"));
    }

    // The template file's lines are joined without separators, and it falls back to the default text.
    void templateFile()
    {
        TestHome home(TestHome::Database::None);
        // With no template file in the fresh home, the default text is returned.
        QCOMPARE(SaleSettings::smsTemplate(), SaleSettings::defaultSmsTemplate());
        QFile f(home.file(QStringLiteral("smstemplate.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is written as GBK with CRLF line ends, and the read below must decode it and
        // drop the line breaks: two lines become one string.
        f.write(GbkText::toGbk(QStringLiteral("[称呼]您好，\r\n本次消费[金额]。\r\n")));
        f.close();
        QCOMPARE(SaleSettings::smsTemplate(), QStringLiteral("[称呼]您好，本次消费[金额]。"));
        // Saving replaces the file's content, so the next read returns exactly the saved text.
        QVERIFY(SaleSettings::saveSmsTemplate(QStringLiteral("谢谢[称呼]")));
        QCOMPARE(SaleSettings::smsTemplate(), QStringLiteral("谢谢[称呼]"));
    }

    void settingsAndLists()
    {
        TestHome home(TestHome::Database::None);
        SaleSettings::Settings s = SaleSettings::load();
        // Defaults on a fresh home: a default style of -1, two amount decimals and profit checking
        // on.
        QCOMPARE(s.retail.defaultStyle, -1);
        QCOMPARE(s.amountDecimals, 2);
        QVERIFY(!s.profitCheckOff);
        s.wholesale = {QStringLiteral("物流"), QStringLiteral("月结"), 3};
        s.nameType = 5;
        s.profitCheckOff = true;
        QVERIFY(SaleSettings::save(s));
        const SaleSettings::Settings back = SaleSettings::load();
        QCOMPARE(back.wholesale.send, QStringLiteral("物流"));
        QCOMPARE(back.wholesale.pay, QStringLiteral("月结"));
        QCOMPARE(back.wholesale.defaultStyle, 3);
        QCOMPARE(back.nameType, 5);
        QVERIFY(back.profitCheckOff);

        // The unpaid flag for new bills is stored on its own: each set is read straight back.
        QVERIFY(!SaleSettings::newBillsUnpaid());
        QVERIFY(SaleSettings::setNewBillsUnpaid(true));
        QVERIFY(SaleSettings::newBillsUnpaid());
        QVERIFY(SaleSettings::setNewBillsUnpaid(false));
        QVERIFY(!SaleSettings::newBillsUnpaid());

        // The empty pay way in the first call is not remembered, and repeating 自提 and 小王 in the
        // second call keeps one entry each.
        QVERIFY(SaleSettings::rememberTyped(QStringLiteral("自提"), QString(), QStringLiteral("小王")));
        QVERIFY(SaleSettings::rememberTyped(QStringLiteral("自提"), QStringLiteral("现金"), QStringLiteral("小王")));
        QCOMPARE(SaleSettings::sendWays(), QStringList{QStringLiteral("自提")});
        QCOMPARE(SaleSettings::payWays(), QStringList{QStringLiteral("现金")});
        QCOMPARE(SaleSettings::salespersons(), QStringList{QStringLiteral("小王")});
    }
};

// Runs the slots without a GUI application, since nothing here opens a widget.
QTEST_GUILESS_MAIN(TestSaleSettings)
#include "tst_SaleSettings.moc"
