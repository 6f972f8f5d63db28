#include "SaleLedgerFixture.h"
#include "TestHome.h"
#include "common/Money.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "sales/SaleLedger.h"

#include <QtTest>

namespace {

QStringList texts(const SaleLedger::Report &r)
{
    QStringList t;
    for (const SaleLedger::Finding &f : r.findings)
        t << f.text;
    return t;
}

} // namespace

// The ledger check finds every kind of disagreement between the stored figures and the rows they come from,
// and the repair mends exactly the ones it may.
class tst_SaleLedger : public QObject
{
    Q_OBJECT
private slots:
    void consistentLedgerHasNoFindings()
    {
        TestHome home;
        try {
            SaleLedgerFixture::build();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        const SaleLedger::Report r = SaleLedger::check();
        QVERIFY2(r.consistent(), qPrintable(texts(r).join('\n')));
        QVERIFY(SaleLedger::repair().isEmpty());
    }

    void findings_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("repairable");
        using F = SaleLedger::Finding;
        QTest::newRow("money one fen off")
            << "UPDATE S_SaleMaster SET SaleMoney = SaleMoney + 0.01 WHERE SaleNo = 'XS1'" << int(F::Header)
            << "销售单XS1：销售金额为27.66，按明细应为27.65。" << true;
        QTest::newRow("profit") << "UPDATE S_SaleMaster SET mrefDef1 = 0 WHERE SaleNo = 'XS1'" << int(F::Header)
                                << "销售单XS1：利润为0.00，按明细应为24.97。" << true;
        QTest::newRow("cost flag null") << "UPDATE S_SaleMaster SET mintDef1 = NULL WHERE SaleNo = 'XS1'"
                                        << int(F::Header) << "销售单XS1：成本标记为0，按明细应为-1。" << true;
        QTest::newRow("cost flag with a line without cost")
            << "UPDATE S_SaleMaster SET mintDef1 = -1 WHERE SaleNo = 'XS2'" << int(F::Header)
            << "销售单XS2：成本标记为-1，按明细应为0。" << true;
        QTest::newRow("received") << "UPDATE S_SaleMaster SET RECIEVEMONEY = 27.65 WHERE SaleNo = 'XS1'"
                                  << int(F::Header) << "销售单XS1：已收金额为27.65，按明细应为10.00。" << true;
        QTest::newRow("outstanding") << "UPDATE S_SaleMaster SET NOTRECIEVEMONEY = 0 WHERE SaleNo = 'XS1'"
                                     << int(F::Header) << "销售单XS1：未收金额为0.00，按明细应为17.65。" << true;
        QTest::newRow("fees") << "UPDATE S_SaleMaster SET mrefDef2 = NULL WHERE SaleNo = 'XS1'" << int(F::Header)
                              << "销售单XS1：费用为0.00，按明细应为5.00。" << true;
        QTest::newRow("line changed behind the header")
            << "UPDATE S_SaleSlave SET SaleSlaveMoney = 31 WHERE SaleNo = 'XS1' AND SaleSlaveAmount = 3"
            << int(F::Header) << "销售单XS1：销售金额为27.65，按明细应为28.50。" << true;
        QTest::newRow("receipt removed behind the header")
            << "DELETE FROM S_RECIEVELIST WHERE SaleNo = 'XS2'" << int(F::Header)
            << "销售单XS2：已收金额为4.00，按明细应为0.00。" << true;
        QTest::newRow("paid date while outstanding")
            << "UPDATE S_SaleMaster SET SendDate = '2026-03-05' WHERE SaleNo = 'XS1'" << int(F::PaidDate)
            << "销售单XS1：尚有未收金额17.65，完成收款日期却为2026-03-05。" << true;
        QTest::newRow("paid without a date")
            << "UPDATE S_SaleMaster SET SendDate = NULL WHERE SaleNo = 'XS2'" << int(F::PaidDate)
            << "销售单XS2：已全部收款，完成收款日期却没有填写。" << true;
        QTest::newRow("stock") << "UPDATE S_GoodsLib SET GoodsStock = GoodsStock + 1 WHERE GoodsName = '可乐'"
                               << int(F::Stock) << "商品可乐（货号可乐）：库存为8，按进货和销售明细应为7。" << false;
        QTest::newRow("sold") << "UPDATE S_GoodsLib SET SaleAmount = 0.5 WHERE GoodsName = '矿泉水'" << int(F::Stock)
                              << "商品矿泉水（货号矿泉水）：已销数量为0.50，按销售明细应为1。" << false;
        QTest::newRow("purchase line lost")
            << "DELETE FROM S_BuySlave WHERE GoodsLibId = (SELECT GoodsLibId FROM S_GoodsLib WHERE GoodsName = "
               "'矿泉水')"
            << int(F::Stock) << "商品矿泉水（货号矿泉水）：库存为5，按进货和销售明细应为-1。" << false;
        QTest::newRow("points") << "UPDATE S_CustomInfo SET totalPoint = 3.7" << int(F::Points)
                                << "：历史总积分为3.70，按销售明细应为2.70。" << true;
        QTest::newRow("points null") << "UPDATE S_CustomInfo SET totalPoint = NULL" << int(F::Points)
                                     << "：历史总积分为0，按销售明细应为2.70。" << true;
        QTest::newRow("line points changed")
            << "UPDATE S_SaleSlave SET SaleSlavePoint = -0.6 WHERE SaleSlaveAmount = -1" << int(F::Points)
            << "：历史总积分为2.70，按销售明细应为2.60。" << true;
        QTest::newRow("points without bills") << "INSERT INTO S_CustomInfo(CustomName, totalPoint) VALUES('李四', 1)"
                                              << int(F::Points) << "：历史总积分为1，按销售明细应为0。" << true;
        QTest::newRow("card balance") << "UPDATE S_CustomInfo SET RemainMoney = 81" << int(F::CardLog)
                                      << "：会员卡余额为81.00，最后一条会员卡记录为80.00。" << false;
        QTest::newRow("card uses") << "UPDATE S_CustomInfo SET RemainCount = 4" << int(F::CardLog)
                                   << "：会员卡余次数为4，最后一条会员卡记录为3。" << false;
        QTest::newRow("card chain broken") << "UPDATE S_MoneyLog SET OldMoney = 90 WHERE LogFlag = 5" << int(F::CardLog)
                                           << "的原金额90.00与上一条记录的新金额100.00不符。" << false;
        QTest::newRow("card uses chain broken") << "UPDATE S_MoneyLog SET OldCounter = 4 WHERE LogFlag = 5"
                                                << int(F::CardLog) << "的原次数4与上一条记录的新次数5不符。" << false;
    }
    void findings()
    {
        QFETCH(QString, sql);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, repairable);
        TestHome home;
        SaleLedgerFixture::build();
        // Outside what the check looks at: a goods whose stock was set by hand, a card-less customer.
        Sql::run("UPDATE S_GoodsLib SET GoodsStock = 99 WHERE GoodsName = '旧货'");
        Sql::run("INSERT INTO S_CustomInfo(CustomName) VALUES('王五')");
        QVERIFY(SaleLedger::check().consistent());

        Sql::run(sql);
        SaleLedger::Report r = SaleLedger::check();
        QVERIFY2(!r.consistent(), qPrintable(sql));
        QCOMPARE(int(r.findings.first().kind), kind);
        QVERIFY2(r.findings.first().text.contains(text), qPrintable(texts(r).join('\n')));

        const QStringList changes = SaleLedger::repair();
        QVERIFY(!changes.isEmpty());
        r = SaleLedger::check();
        QCOMPARE(r.consistent(), repairable);
        QCOMPARE(changes.contains("库存/会员卡记录需要人工核对。"), !repairable);
        if (!repairable) {
            QCOMPARE(int(r.findings.first().kind), kind);
            QVERIFY(r.findings.first().text.contains(text));
        }
    }

    // The repair brings TotalPoint to the lines and moves NowPoint by the same difference, so points the
    // customer already spent stay spent; bills are recomputed as a save would (a paid bill keeps its date).
    void repairMovesPointsRelatively()
    {
        TestHome home;
        const SaleLedgerFixture::Ids ids = SaleLedgerFixture::build();
        const QVariant paidOn = Sql::scalar("SELECT SendDate FROM S_SaleMaster WHERE SaleNo = 'XS2'");
        Sql::run("UPDATE S_CustomInfo SET totalPoint = 12.7, NowPoint = 4 WHERE CustomId = ?", {ids.customer});
        Sql::run("UPDATE S_SaleMaster SET SaleMoney = 0, mrefDef1 = 0 WHERE SaleNo = 'XS2'");
        const QStringList changes = SaleLedger::repair();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0), QString("销售单XS2：已按明细重新计算。"));
        QVERIFY2(changes.at(1).endsWith("历史总积分由12.70改为2.70，当前积分相应调整-10。"), qPrintable(changes.at(1)));
        QCOMPARE(Money::toFen(
                     Sql::scalar("SELECT totalPoint FROM S_CustomInfo WHERE CustomId = ?", {ids.customer}).toDouble()),
                 270);
        QCOMPARE(Money::toFen(
                     Sql::scalar("SELECT NowPoint FROM S_CustomInfo WHERE CustomId = ?", {ids.customer}).toDouble()),
                 -600);
        QCOMPARE(Sql::scalar("SELECT SaleMoney FROM S_SaleMaster WHERE SaleNo = 'XS2'").toDouble(), 4.0);
        QCOMPARE(Sql::scalar("SELECT SendDate FROM S_SaleMaster WHERE SaleNo = 'XS2'"), paidOn);
        QVERIFY(SaleLedger::check().consistent());
    }

    // A failing repair leaves everything as it was; without the right to sell it changes nothing.
    void repairIsAllOrNothing()
    {
        TestHome home;
        const SaleLedgerFixture::Ids ids = SaleLedgerFixture::build();
        Sql::run("UPDATE S_CustomInfo SET totalPoint = 5 WHERE CustomId = ?", {ids.customer});
        Sql::run("UPDATE S_SaleMaster SET SaleMoney = 1");
        Sql::run("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON S_CustomInfo BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY_THROWS_EXCEPTION(DbError, SaleLedger::repair());
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_SaleMaster WHERE SaleMoney = 1"), 2);
        QCOMPARE(SaleLedger::check().findings.size(), 3);
        Sql::run("DROP TRIGGER refuse");

        DataModule::instance().setRights({{"L15", true}});
        const auto restore = qScopeGuard([] { DataModule::instance().setRights({}); });
        try {
            SaleLedger::repair();
            QFAIL("repaired without the right to sell");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QString("您没有销售管理的权限。"));
        }
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_SaleMaster WHERE SaleMoney = 1"), 2);
    }
};

QTEST_GUILESS_MAIN(tst_SaleLedger)
#include "tst_SaleLedger.moc"
