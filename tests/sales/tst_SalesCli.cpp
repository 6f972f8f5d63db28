#include "CliRun.h"
#include "SaleLedgerFixture.h"
#include "TestHome.h"
#include "common/Money.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "data/Db.h"
#include "data/Sql.h"
#include "sales/SaleBills.h"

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

// The ledger and the rows a sale command writes besides it.
QString salesText()
{
    QStringList rows{ledgerText()};
    for (const char *sql : {"SELECT SaleNo, RECIEVEMONEY FROM S_RECIEVELIST ORDER BY RECIEVELISTID",
                            "SELECT SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney FROM S_SaleSlave ORDER BY "
                            "SaleSlaveID"}) {
        QSqlQuery q = Sql::exec(QString::fromUtf8(sql));
        while (q.next())
            rows << q.value(0).toString() + '|' + q.value(1).toString();
    }
    return rows.join('\n');
}

qint64 fen(const QVariant &v)
{
    return Money::toFen(v.toDouble());
}

QVariant goodsValue(qint64 id, const char *column)
{
    return Sql::scalar(QStringLiteral("SELECT %1 FROM S_GoodsLib WHERE GoodsLibId = ?").arg(QLatin1String(column)),
                       {id});
}

QVariant customerValue(qint64 id, const char *column)
{
    return Sql::scalar(QStringLiteral("SELECT %1 FROM S_CustomInfo WHERE CustomId = ?").arg(QLatin1String(column)),
                       {id});
}

qint64 addCustomer(const QString &number, const QString &name)
{
    CustomerRepository::SaveRequest r;
    r.changes = {{"nodeId", CategoryTree::ensureFirst()}, {"CustomNo", number}, {"CustomName", name}};
    return CustomerRepository::save(r).customId;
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

    // tangyue-cli sale new/pay/list/delete on one home: what each changes, and that each refusal changes nothing.
    void saleCommands()
    {
        TestHome home;
        const qint64 cola = SaleLedgerFixture::goods(
            "可乐", 6.0,
            {{"GoodsNo", "KL"}, {"GoodsBar", "6901"}, {"GoodsStock", 20.0}, {"GoodsPoint", 0.5}, {"RealDef1", 8.0}});
        const qint64 cake = SaleLedgerFixture::goods(
            "蛋糕", 9.0, {{"GoodsNo", "DG"}, {"GoodsBar", "6902"}, {"GoodsStock", 5.0}, {"GoodsPoint", 1.0}});
        SaleLedgerFixture::goods("同号甲", 1.0, {{"GoodsNo", "SAME"}});
        SaleLedgerFixture::goods("同号乙", 1.0, {{"GoodsNo", "SAME"}});
        const qint64 zhang = addCustomer("C001", "张三");
        addCustomer("C002", "李四");
        addCustomer("C002", "李四二");
        const auto cli = [&home](const QStringList &args) {
            Db::closeConnection();
            return runCliIn(home.path(), QStringList{"sale"} + args);
        };

        // 3 colas by number at the retail price, one cake given back at 12.50 by barcode: 17.50, 0.50 points.
        CliResult r = cli({"new", "--customer", "C001", "--unpaid", "--date", "2026-03-05", "KL:3", "6902:-1:12.5"});
        QCOMPARE(r.exitCode, 0);
        const QString first = r.out.trimmed();
        std::optional<SaleBills::Bill> b = SaleBills::load(first);
        QVERIFY2(b, qPrintable(r.out + r.err));
        QCOMPARE(b->header.date, QDate(2026, 3, 5));
        QCOMPARE(b->header.customId, zhang);
        QCOMPARE(b->header.moneyFen, qint64(1750));
        QCOMPARE(b->header.outstandingFen, qint64(1750));
        QVERIFY(!b->header.paidDate.isValid());
        QCOMPARE(b->lines.size(), 2);
        QCOMPARE(fen(goodsValue(cola, "GoodsStock")), qint64(1700));
        QCOMPARE(fen(goodsValue(cola, "SaleAmount")), qint64(300));
        QCOMPARE(fen(goodsValue(cake, "GoodsStock")), qint64(600));
        QCOMPARE(fen(goodsValue(cake, "SaleAmount")), qint64(-100));
        QCOMPARE(fen(customerValue(zhang, "NowPoint")), qint64(50));
        QCOMPARE(fen(customerValue(zhang, "totalPoint")), qint64(50));

        // Paid in two parts; the second, without an amount, takes what is outstanding.
        r = cli({"pay", first, "10"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("已收：10.00，未收：7.50\n"));
        r = cli({"pay", first});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("已收：17.50，未收：0.00\n收款完成。\n"));
        QCOMPARE(SaleBills::receipts(first).size(), 2);
        QVERIFY(SaleBills::load(first)->header.paidDate.isValid());

        // Wholesale (RealDef1) and paid at save; a bill that only takes goods back is paid negative.
        r = cli({"new", "--customer", "C001", "--wholesale", "6901:1"});
        QCOMPARE(r.exitCode, 0);
        b = SaleBills::load(r.out.trimmed());
        QVERIFY(b);
        QCOMPARE(b->header.moneyFen, qint64(800));
        QCOMPARE(b->header.receivedFen, qint64(800));
        r = cli({"new", "--customer", "C001", "KL:-2:10:0.5"});
        QCOMPARE(r.exitCode, 0);
        const QString giveBack = r.out.trimmed();
        b = SaleBills::load(giveBack);
        QVERIFY(b);
        QCOMPARE(b->header.moneyFen, qint64(-1000));
        QCOMPARE(b->header.receivedFen, qint64(-1000));
        QCOMPARE(fen(goodsValue(cola, "GoodsStock")), qint64(1800)); // 17 - 1 + 2
        QCOMPARE(fen(customerValue(zhang, "NowPoint")), qint64(50 + 50 - 100));

        r = cli({"list", "--customer", "C001", "--from", "2026-03-01", "--to", "2026-03-31"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, first + "\t2026-03-05\t张三\t17.50\t17.50\t0.00\n");
        r = cli({"list"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.count('\n'), 3);
        r = cli({"list", "--unpaid"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString());

        // Refusals: exit 1, a message, nothing written.
        const QList<std::pair<QStringList, QString>> refusals{
            {{"new", "--customer", "C999", "KL:1"}, "没有客户编号为 C999 的客户！"},
            {{"new", "--customer", "C002", "KL:1"}, "有多个客户的客户编号是 C002"},
            {{"new", "--customer", "C001", "KL:1", "NOPE:1"}, "没有条码或货号为 NOPE 的商品！"},
            {{"new", "--customer", "C001", "KL:1", "SAME:1"}, "有多个商品的条码或货号是 SAME"},
            {{"new", "--customer", "C001", "KL:0"}, "销售数量不正确"},
            {{"new", "--customer", "C001", "KL:x"}, "销售数量不正确"},
            {{"new", "--customer", "C001", "KL:1:-3"}, "销售单价不正确"},
            {{"new", "--customer", "C001", "KL:1:10:1.5"}, "折扣必须是0和1之间的小数！"},
            {{"new", "--customer", "C001", "KL"}, "销售商品格式不正确"},
            {{"new", "--customer", "C001", "--date", "2026-02-30", "KL:1"}, "日期格式不正确"},
            {{"new", "--customer", "C001"}, "用法："},
            {{"new", "KL:1"}, "用法："},
            {{"new", "--customer", "C001", "--paid", "KL:1"}, "用法："},
            {{"pay", first, "1"}, "收款金额超过了未收金额！"},
            {{"pay", first}, "该销售单没有未收金额。"},
            {{"pay", first, "0"}, "收款金额不能为0！"},
            {{"pay", first, "abc"}, "收款金额不正确"},
            {{"pay", "XS404", "5"}, "没有销售单号为 XS404 的销售单！"},
            {{"delete", first}, "该销售单已经录入收款明细，请先删除！"},
            {{"delete", "XS404"}, "没有销售单号为 XS404 的销售单！"},
            {{"list", "--from", "2026-13-01"}, "日期格式不正确"},
            {{"list", "--customer", "C999"}, "没有客户编号为 C999 的客户！"},
            {{"list", "--paid"}, "用法："},
            {{"frob"}, "用法："},
        };
        const QString before = salesText();
        for (const auto &[args, text] : refusals) {
            r = cli(args);
            const QString what = args.join(' ') + " -> " + r.err;
            QVERIFY2(r.exitCode == 1, qPrintable(what));
            QVERIFY2(r.err.contains(text), qPrintable(what));
            QVERIFY2(r.out.isEmpty(), qPrintable(what));
            QCOMPARE(salesText(), before);
        }

        // Deleting an unpaid bill puts the goods back and takes the points back exactly.
        r = cli({"new", "--customer", "C001", "--unpaid", "DG:2"});
        QCOMPARE(r.exitCode, 0);
        const QString second = r.out.trimmed();
        QCOMPARE(fen(goodsValue(cake, "GoodsStock")), qint64(400));
        QCOMPARE(fen(customerValue(zhang, "NowPoint")), qint64(200));
        r = cli({"delete", second});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("删除完成，库存改变，积分改变。\n"));
        QVERIFY(!SaleBills::load(second));
        QCOMPARE(salesText(), before);
        r = cli({"delete", second});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(salesText(), before);
    }
};

QTEST_GUILESS_MAIN(tst_SalesCli)
#include "tst_SalesCli.moc"
