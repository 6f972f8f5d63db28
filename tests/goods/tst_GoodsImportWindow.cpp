/*
 * Drives the TFGoodsImport dialog as a user would: open a CSV file, optionally clear one field's
 * match box and pick a category, then press start, with the prompts answered from a planned list.
 * Each data row gives the prompt texts expected in order, how many goods end up in S_GoodsLib, and
 * whether ErrorInfo.txt is written and handed to the dialog's file opener. Every test function
 * gets a fresh TestHome through init and cleanup.
 */
#include "goods/ui/TFGoodsImport.h"

#include "TestHome.h"
#include "data/Sql.h"
#include "goods/GoodsTypes.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QtTest>

namespace {

// Saves a category with only its name set and returns its new id.
qint64 addType(const QString &name)
{
    GoodsTypes::Type t;
    t.name = name;
    return GoodsTypes::save(t);
}

} // namespace

class tst_GoodsImportWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private slots:
    void init() { m_home.reset(new TestHome); }
    void cleanup() { m_home.reset(); }

    void importFromTheWindow_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("unmatch"); // a match box set to "空"
        QTest::addColumn<bool>("chooseType");
        // Prompt answers in the order they are asked, stored as ints and cast back to
        // Prompt::Answer in the test.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("imported");
        QTest::addColumn<bool>("errorFile");

        // Three data lines: two goods and one of spaces and empty fields, which the import drops
        // as empty. K2 has no barcode and no stock.
        const QByteArray good = "产品名称,货号,单位,零售单价,条码,目前库存,成本单价\n"
                                "可口可乐,K1,瓶,3,6901234567892,24,2.2\n"
                                " , , ,,,,\n"
                                "雪碧,K2,瓶,2.5,,,\n";
        const QString ask = "确实要将Excel文件中的7列导入到目录\"饮料\"中去吗？";
        QTest::newRow("good sheet") << good << QString() << true << QList<int>{Prompt::Yes}
                                    << QStringList{ask, "Excel文件共有记录2条。\r\n\r\n导入的有效记录2条。\r\n\r\n"
                                                        "删除的空记录1条。"}
                                    << 2 << false;
        QTest::newRow("no category") << good << QString() << false << QList<int>{}
                                     << QStringList{"请选择要导入的目录！"} << 0 << false;
        QTest::newRow("declined") << good << QString() << true << QList<int>{Prompt::No} << QStringList{ask} << 0
                                  << false;
        // Clearing the BuyNowPrice box leaves 6 matched fields for 7 columns, which brings a
        // different question in place of the confirmation.
        QTest::newRow("fewer fields than columns, declined")
            << good << "BuyNowPrice" << true << QList<int>{Prompt::No}
            << QStringList{"Excel文件共7列，而您选择与系统对\r\n\r\n应的字段是6个，继续吗？"} << 0 << false;
        // No answer is planned because the missing unit is reported before any question.
        QTest::newRow("unit unmatched") << good << "GoodsUnit" << true << QList<int>{}
                                        << QStringList{"Excel文件必须有单位列。"} << 0 << false;
        QTest::newRow("bad rows") << QByteArray("产品名称,货号,单位,零售单价\n"
                                                "好商品,G1,个,1\n"
                                                "坏价格,B1,个,三块\n")
                                  << QString() << true << QList<int>{Prompt::Yes}
                                  << QStringList{"确实要将Excel文件中的4列导入到目录\"饮料\"中去吗？",
                                                 "EXCEL数据有错误！请检查。"}
                                  << 0 << true;
    }
    void importFromTheWindow()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, unmatch);
        QFETCH(bool, chooseType);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, shown);
        QFETCH(int, imported);
        QFETCH(bool, errorFile);
        addType("食品");
        const qint64 drinks = addType("饮料");
        const QString path = m_home->file("goods.csv");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(csv);
        }
        QFile::remove(m_home->file("ErrorInfo.txt"));

        TFGoodsImport w;
        QStringList opened;
        w.setFileOpener([&](const QString &file) { opened << file; });
        // Pressing start before any file is open only asks for one.
        w.BB_startClick();
        QVERIFY(m_home->prompt().shown("请选择要导入的Excel文件！"));
        m_home->prompt().clear();

        QVERIFY(w.openFile(path));
        // The label counts every line after the header, the blank one included: 3 for the good
        // sheet, 2 for the bad one.
        QCOMPARE(w.recordsLabel()->text(), QString("共%1条记录").arg(csv.count('\n') - 1));
        QCOMPARE(w.matchBox(0)->currentText(), QString("产品名称"));
        QCOMPARE(w.matchBox(0)->itemText(0), QString("空"));
        if (!unmatch.isEmpty())
            w.findChild<QComboBox *>("CB_" + unmatch)->setCurrentIndex(0);
        if (chooseType)
            w.typeBox()->setCurrentIndex(w.typeBox()->findData(drinks));
        QList<Prompt::Answer> plan;
        for (int a : answers)
            plan << Prompt::Answer(a);
        m_home->prompt().plan(plan);
        w.BB_startClick();
        QCOMPARE(m_home->prompt().texts(), shown);
        // Both counts agree, so nothing lands in the other category 食品.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib"), qint64(imported));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib WHERE GoodsTypeId = ?", {drinks}), qint64(imported));
        QCOMPARE(w.result(), int(imported > 0 ? QDialog::Accepted : QDialog::Rejected));
        if (imported > 0) {
            // The barcode keeps all 13 digits, and an empty stock becomes 0.
            QCOMPARE(Sql::scalar("SELECT GoodsBar FROM S_GoodsLib WHERE GoodsNo = 'K1'").toString(),
                     QString("6901234567892"));
            QCOMPARE(Sql::scalar("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsNo = 'K2'").toDouble(), 0.0);
        }
        QCOMPARE(QFile::exists(m_home->file("ErrorInfo.txt")), errorFile);
        // The opener receives the error file only when rows were bad, and nothing otherwise.
        QCOMPARE(opened, errorFile ? QStringList{m_home->file("ErrorInfo.txt")} : QStringList());
        if (errorFile) {
            QFile f(m_home->file("ErrorInfo.txt"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(f.readAll()).contains("零售单价不是数字:三块"));
        }
    }

    void notAWorkbook()
    {
        const QString path = m_home->file("goods.doc");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a table");
        }
        TFGoodsImport w;
        // Opening a file that is not a table fails with exactly one prompt and leaves the record
        // label empty; start then still asks for a file.
        QVERIFY(!w.openFile(path));
        QCOMPARE(m_home->prompt().texts().size(), 1);
        QCOMPARE(w.recordsLabel()->text(), QString());
        w.BB_startClick();
        QVERIFY(m_home->prompt().shown("请选择要导入的Excel文件！"));
    }
};

QTEST_MAIN(tst_GoodsImportWindow)
#include "tst_GoodsImportWindow.moc"
