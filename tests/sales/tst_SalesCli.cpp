#include "CliRun.h"
#include "SaleLedgerFixture.h"
#include "TestHome.h"
#include "data/Db.h"
#include "data/Sql.h"

#include <QSqlRecord>
#include <QtTest>

namespace {

// What the check looks at, as text, to see that a refused command changed nothing.
QString ledgerText()
{
    QStringList rows;
    for (const char *sql : {"SELECT SaleNo, SaleMoney, mrefDef1, mintDef1, RECIEVEMONEY, NOTRECIEVEMONEY, mrefDef2, "
                            "SendDate FROM S_SaleMaster ORDER BY SaleNo",
                            "SELECT CustomId, totalPoint, NowPoint FROM S_CustomInfo ORDER BY CustomId",
                            "SELECT GoodsLibId, GoodsStock, SaleAmount FROM S_GoodsLib ORDER BY GoodsLibId"}) {
        QSqlQuery q = Sql::exec(QString::fromUtf8(sql));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join('|');
        }
    }
    return rows.join('\n');
}

} // namespace

// tangyue-cli check [--repair], run as the real program against a home's database.
class tst_SalesCli : public QObject
{
    Q_OBJECT
private slots:
    void checkAndRepair()
    {
        TestHome home;
        SaleLedgerFixture::build();
        Db::closeConnection();
        CliResult r = runCliIn(home.path(), {"check"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("账目一致。\n"));

        // A header off by a fen and a hand-set stock: both reported, one line each.
        Sql::run("UPDATE S_SaleMaster SET SaleMoney = 27.66 WHERE SaleNo = 'XS1'");
        Sql::run("UPDATE S_GoodsLib SET GoodsStock = 8 WHERE GoodsName = '可乐'");
        Db::closeConnection();
        r = runCliIn(home.path(), {"check"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString("销售单XS1：销售金额为27.66，按明细应为27.65。\n"
                                "商品可乐（货号可乐）：库存为8，按进货和销售明细应为7。\n"));

        // Repair mends the header, says the stock is for a person, and still fails on the stock.
        r = runCliIn(home.path(), {"check", "--repair"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString("销售单XS1：已按明细重新计算。\n库存/会员卡记录需要人工核对。\n"
                                "商品可乐（货号可乐）：库存为8，按进货和销售明细应为7。\n"));
        QCOMPARE(Sql::scalar("SELECT SaleMoney FROM S_SaleMaster WHERE SaleNo = 'XS1'").toDouble(), 27.65);

        Sql::run("UPDATE S_GoodsLib SET GoodsStock = 7 WHERE GoodsName = '可乐'");
        Sql::run("UPDATE S_CustomInfo SET totalPoint = 10");
        Db::closeConnection();
        r = runCliIn(home.path(), {"check", "--repair"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("历史总积分由10改为2.70"));
        QVERIFY(r.out.endsWith("账目一致。\n"));
        r = runCliIn(home.path(), {"check"});
        QCOMPARE(r.exitCode, 0);
    }

    // Bad options: exit 1 with a message and nothing changed, even where a repair would have changed something.
    void badOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown option") << QStringList{"check", "--fix"};
        QTest::newRow("repair twice") << QStringList{"check", "--repair", "--repair"};
        QTest::newRow("extra word") << QStringList{"check", "--repair", "now"};
        QTest::newRow("word") << QStringList{"check", "all"};
    }
    void badOptions()
    {
        QFETCH(QStringList, args);
        TestHome home;
        SaleLedgerFixture::build();
        Sql::run("UPDATE S_SaleMaster SET SaleMoney = 1");
        const QString before = ledgerText();
        Db::closeConnection();
        const CliResult r = runCliIn(home.path(), args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("未知选项：") && r.err.contains("用法：tangyue-cli check [--repair]"),
                 qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(ledgerText(), before);
    }
};

QTEST_GUILESS_MAIN(tst_SalesCli)
#include "tst_SalesCli.moc"
