/*
 * Tests for the sale ledger check and its repair, run against databases that each test builds.
 * Most tests start from the consistent ledger that SaleLedgerFixture::build makes. The data-driven
 * cases corrupt one stored figure with raw SQL, then expect a finding of a given kind and text,
 * and state whether repair restores consistency. The random runs drive LedgerRun through hundreds
 * of bill operations, some with an aborting trigger injected; they compare ledgerSnapshot before
 * and after each failed step and call SaleLedger::check after every step. A last test saves bills
 * from two threads at once and checks that no sale number is shared.
 */
#include "SaleLedgerFixture.h"
#include "TestHome.h"
#include "common/Money.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "sales/SaleBills.h"
#include "sales/SaleLedger.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

namespace {

// Joins nothing itself; collects every finding's text in report order so a failed assertion can
// print the whole report.
QStringList texts(const SaleLedger::Report &r)
{
    QStringList t;
    for (const SaleLedger::Finding &f : r.findings)
        t << f.text;
    return t;
}

// Everything an operation may change, as text, to compare before and after a refused or failed one.
QString ledgerSnapshot()
{
    QStringList rows;
    // ORDER BY 1 fixes the row order, so two snapshots of unchanged tables compare equal text for
    // text; purchase tables are included because stock depends on them.
    for (const char *sql :
         {"SELECT GoodsLibId, GoodsStock, SaleAmount, BuyNowPrice, LastPrice, LastSaleDate, IntDef2 FROM S_GoodsLib "
          "ORDER BY 1",
          "SELECT CustomId, totalPoint, NowPoint, RemainMoney, RemainCount, LastSaleDate, AlarmDate FROM "
          "S_CustomInfo ORDER BY 1",
          "SELECT * FROM S_SaleMaster ORDER BY 1", "SELECT * FROM S_SaleSlave ORDER BY 1",
          "SELECT * FROM S_RECIEVELIST ORDER BY 1", "SELECT * FROM S_PayoutList ORDER BY 1",
          "SELECT * FROM S_PayoutType ORDER BY 1", "SELECT * FROM S_MoneyLog ORDER BY 1",
          "SELECT * FROM S_BuyMaster ORDER BY 1", "SELECT * FROM S_BuySlave ORDER BY 1"}) {
        QSqlQuery q = Sql::exec(QString::fromUtf8(sql));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            rows << cells.join(QLatin1Char('|'));
        }
        // A separator after each table keeps a row that leaves one table and appears in the next
        // from comparing equal.
        rows << QStringLiteral("--");
    }
    return rows.join(QLatin1Char('\n'));
}

// A random pick among the rows a query lists (its first column); empty when there are none.
QVariant pick(QRandomGenerator &rng, const QString &sql)
{
    QVariantList all;
    QSqlQuery q = Sql::exec(sql);
    while (q.next())
        all << q.value(0);
    // bounded(n) yields 0 to n-1, so the index is always in range; callers test the invalid
    // QVariant with isValid and skip the operation.
    return all.isEmpty() ? QVariant() : all.at(int(rng.bounded(quint32(all.size()))));
}

// A run of random bill operations against one ledger, as users at a shop would do them.
class LedgerRun
{
public:
    // Sets up the shared data every operation draws on: four goods with awkward prices (1.005,
    // 0.333333, 0 and 2.4), three of them with extra point fields, and one provider for purchases.
    // It also adds three customers with 300 on the card, 10 uses and no points. The first two
    // carry withoutCardKind in AlarmContent and the third does not.
    explicit LedgerRun(quint32 seed)
        : m_rng(seed)
    {
        m_goods << SaleLedgerFixture::goods(QStringLiteral("可乐"), 1.005, {{QStringLiteral("GoodsPoint"), 0.5}})
                << SaleLedgerFixture::goods(QStringLiteral("矿泉水"), 0.333333)
                << SaleLedgerFixture::goods(QStringLiteral("饼干"), 0, {{QStringLiteral("GoodsPoint"), 1.25}})
                << SaleLedgerFixture::goods(QStringLiteral("散装米"), 2.4,
                                            {{QStringLiteral("GoodsPoint"), 0.1}, {QStringLiteral("IntDef1"), 3}});
        GoodsProviders::Provider p;
        p.fields.insert(QStringLiteral("GProviderName"), QStringLiteral("供货商"));
        m_provider = GoodsProviders::save(p);
        for (const QString &kind : {SaleBills::withoutCardKind(), SaleBills::withoutCardKind(), QString()}) {
            Sql::run(QStringLiteral("INSERT INTO S_CustomInfo(CustomName, AlarmContent, RemainMoney, RemainCount, "
                                    "totalPoint, NowPoint) VALUES(?, ?, 300, 10, 0, 0)"),
                     {QStringLiteral("客户%1").arg(m_customers.size() + 1), kind});
            // The new customer's id is read back as the largest CustomId right after its insert;
            // that depends on ids growing.
            m_customers << Sql::scalar(QStringLiteral("SELECT MAX(CustomId) FROM S_CustomInfo")).toLongLong();
        }
    }

    // One random operation; its name for the failure message. Refusals and injected failures throw DbError.
    QString step()
    {
        // bounded(16) yields 0 to 15. Purchases (0, 1) and sales (4, 5) each own two cases, so new
        // bills come twice as often as any single other operation, and the default takes 15.
        switch (m_rng.bounded(16)) {
        case 0:
        case 1:
            return purchase();
        case 2: {
            const QVariant no = pick(m_rng, QStringLiteral("SELECT BuyNo FROM S_BuyMaster"));
            if (no.isValid())
                PurchaseBills::appendLine(no.toString(), buyLine());
            return QStringLiteral("purchase line appended");
        }
        case 3: {
            const QVariant id = pick(m_rng, QStringLiteral("SELECT BuySlaveID FROM S_BuySlave"));
            if (id.isValid())
                PurchaseBills::removeLine(id.toLongLong());
            return QStringLiteral("purchase line removed");
        }
        case 4:
        case 5:
            return sale();
        case 6: {
            const QVariant no = pick(m_rng, QStringLiteral("SELECT SaleNo FROM S_SaleMaster"));
            if (no.isValid())
                SaleBills::appendLine(no.toString(), saleLine());
            return QStringLiteral("sale line appended");
        }
        case 7: {
            const QVariant id = pick(m_rng, QStringLiteral("SELECT SaleSlaveID FROM S_SaleSlave"));
            if (!id.isValid())
                return QStringLiteral("no line to correct");
            // Loads the stored line, then changes its quantity and discount, and in one case of
            // three its price to 0.995, before correctLine saves it back.
            SaleBills::Line l = *SaleBills::lineById(id.toLongLong());
            l.quantity = quantity();
            l.price = m_rng.bounded(3) == 0 ? QVariant(0.995) : l.price;
            l.discount = discount();
            SaleBills::correctLine(l);
            return QStringLiteral("sale line corrected");
        }
        case 8: {
            const QVariant id = pick(m_rng, QStringLiteral("SELECT SaleSlaveID FROM S_SaleSlave"));
            if (id.isValid())
                SaleBills::removeLine(id.toLongLong());
            return QStringLiteral("sale line removed");
        }
        case 9: {
            const QVariant no = pick(m_rng, QStringLiteral("SELECT SaleNo FROM S_SaleMaster"));
            if (no.isValid())
                SaleBills::removeBill(no.toString());
            return QStringLiteral("sale bill removed");
        }
        case 10: {
            const QVariant no = pick(m_rng, QStringLiteral("SELECT SaleNo FROM S_SaleMaster"));
            if (!no.isValid())
                return QStringLiteral("no bill to receive");
            const auto bill = SaleBills::load(no.toString());
            // The outstanding amount, a part of it, one fen more (refused) or 0 (refused).
            const qint64 out = bill->header.outstandingFen;
            // For an outstanding 1765 fen the candidates are 1765, 882, 1766 and 0. For a return
            // bill with -300 the third candidate is -301, one fen further from zero, so it exceeds
            // the amount owed in either direction.
            const qint64 fen = QList<qint64>{out, out / 2, out + (out < 0 ? -1 : 1), 0}.at(int(m_rng.bounded(4)));
            SaleBills::saveReceipt({0, no.toString(), QDate(2026, 3, 5), fen, QStringLiteral("随机")});
            return QStringLiteral("receipt of %1").arg(fen);
        }
        case 11: {
            const QVariant id = pick(m_rng, QStringLiteral("SELECT RECIEVELISTID FROM S_RECIEVELIST"));
            if (id.isValid())
                SaleBills::removeReceipt(id.toLongLong());
            return QStringLiteral("receipt removed");
        }
        case 12: {
            const QVariant no = pick(m_rng, QStringLiteral("SELECT SaleNo FROM S_SaleMaster"));
            if (no.isValid())
                SaleBills::saveFee({0, no.toString(), QDate(2026, 3, 5), QStringLiteral("运费"),
                                    qint64(m_rng.bounded(1, 2000)), QString()});
            const QVariant id = pick(m_rng, QStringLiteral("SELECT PayoutListID FROM S_PayoutList"));
            // Removes a random fee half the time, independently of whether one was just added.
            if (id.isValid() && m_rng.bounded(2) == 0)
                SaleBills::removeFee(id.toLongLong());
            return QStringLiteral("fees");
        }
        case 13: {
            const QVariant no = pick(m_rng, QStringLiteral("SELECT SaleNo FROM S_SaleMaster"));
            if (no.isValid())
                SaleBills::deductWithoutCard(
                    {no.toString(), qint64(m_rng.bounded(0, 5000)), qint64(m_rng.bounded(0, 3))});
            return QStringLiteral("card deduction");
        }
        case 14: {
            const QVariant no =
                pick(m_rng, QStringLiteral("SELECT SaleNo FROM S_SaleMaster WHERE DecMoney <> 0 OR DecCounter <> 0"));
            if (no.isValid())
                SaleBills::reverseDeduction(no.toString(), nullptr);
            return QStringLiteral("deduction reversed");
        }
        default: {
            const QVariant no = pick(m_rng, QStringLiteral("SELECT SaleNo FROM S_SaleMaster"));
            if (no.isValid())
                SaleBills::markPaid(no.toString());
            return QStringLiteral("marked paid");
        }
        }
    }

    // The test loop draws its trigger choices from this same generator, so one seed reproduces the
    // whole run, failures included.
    QRandomGenerator &rng() { return m_rng; }

private:
    qint64 anyGoods() { return m_goods.at(int(m_rng.bounded(quint32(m_goods.size())))); }
    QVariant quantity()
    {
        // Mostly sales, some returns, now and then a part of a unit of the loose goods.
        const int q = int(m_rng.bounded(-2, 6));
        if (q == 0)
            return 0.5;
        return q;
    }
    QVariant discount()
    {
        // Two null entries make "no discount" come up two times in five.
        const QVariantList d{QVariant(), QVariant(), 0.9, 0.85, 0.333};
        return d.at(int(m_rng.bounded(quint32(d.size()))));
    }
    PurchaseBills::Line buyLine()
    {
        // putGoods fills the line from the goods record; quantity and price are overwritten
        // afterwards, with the price fixed at 1.15.
        PurchaseBills::Line l = *PurchaseBills::putGoods(PurchaseBills::Line(), anyGoods());
        l.quantity = int(m_rng.bounded(1, 20));
        l.price = 1.15;
        return l;
    }
    SaleBills::Line saleLine()
    {
        // Retail and wholesale are picked evenly, so both price paths reach the ledger.
        const SaleBills::Mode mode = m_rng.bounded(2) ? SaleBills::Mode::Retail : SaleBills::Mode::Wholesale;
        SaleBills::Line l = *SaleBills::putGoods(SaleBills::Line(), anyGoods(), mode);
        l.quantity = quantity();
        l.discount = discount();
        return l;
    }
    QString purchase()
    {
        PurchaseBills::Bill b = PurchaseBills::newBill();
        b.header.providerId = m_provider;
        b.lines.clear();
        // One to three lines per purchase bill.
        for (int i = 0, n = int(m_rng.bounded(1, 4)); i < n; ++i)
            b.lines << buyLine();
        PurchaseBills::save(b);
        return QStringLiteral("purchase saved");
    }
    QString sale()
    {
        const qint64 customer = m_customers.at(int(m_rng.bounded(quint32(m_customers.size()))));
        SaleBills::Bill b = SaleBills::newBill(customer, m_rng.bounded(2) == 0);
        b.lines.clear();
        // One to four lines per sale bill.
        for (int i = 0, n = int(m_rng.bounded(1, 5)); i < n; ++i)
            b.lines << saleLine();
        if (m_rng.bounded(4) == 0) {
            // In one bill of four, a whole-bill figure of 1 to 9999 is applied; the lines are
            // replaced only when applyWholeDiscount returns a result.
            if (const auto scaled = SaleBills::applyWholeDiscount(b.lines, qint64(m_rng.bounded(1, 10000))))
                b.lines = *scaled;
        }
        // May throw DbError on a refusal or an injected trigger; step passes it to the test loop.
        SaleBills::save(b);
        return QStringLiteral("sale saved");
    }

    QRandomGenerator m_rng;
    QList<qint64> m_goods, m_customers;
    qint64 m_provider = 0;
};

} // namespace

// The ledger check finds every kind of disagreement between the stored figures and the rows they come from,
// and the repair mends exactly the ones it may.
class tst_SaleLedger : public QObject
{
    Q_OBJECT
private slots:
    // A clean fixture must produce no findings, and repair must then report no changes. DbError
    // from build is caught so its message becomes the failure text.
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

    // Each row holds an SQL statement that corrupts the fixture, the kind of the first finding, a
    // substring of its text and whether repair restores consistency. Example: "money one fen off"
    // raises XS1 from 27.65 to 27.66, and the check reports 27.66 against the 27.65 from its
    // lines.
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
        // Stock, sold-quantity and card-log rows are marked not repairable: repair must leave them
        // for a person to check.
        QTest::newRow("stock") << "UPDATE S_GoodsLib SET GoodsStock = GoodsStock + 1 WHERE GoodsName = '可乐'"
                               << int(F::Stock) << "商品可乐（货号可乐）：库存为8，按进货和销售明细应为7。" << false;
        QTest::newRow("sold") << "UPDATE S_GoodsLib SET SaleAmount = 0.5 WHERE GoodsName = '矿泉水'" << int(F::Stock)
                              << "商品矿泉水（货号矿泉水）：已销数量为0.50，按销售明细应为1。" << false;
        QTest::newRow("purchase line lost")
            << "DELETE FROM S_BuySlave WHERE GoodsLibId = (SELECT GoodsLibId FROM S_GoodsLib WHERE GoodsName = "
               "'矿泉水')"
            << int(F::Stock) << "商品矿泉水（货号矿泉水）：库存为5，按进货和销售明细应为-1。" << false;
        // Customer findings are matched from the full-width colon on, so the customer part before
        // it does not enter the comparison.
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
        // The chain rows match only the tail of the text, which compares a log entry's old value
        // with the new value of the entry before it.
        QTest::newRow("card chain broken") << "UPDATE S_MoneyLog SET OldMoney = 90 WHERE LogFlag = 5" << int(F::CardLog)
                                           << "的原金额90.00与上一条记录的新金额100.00不符。" << false;
        QTest::newRow("card uses chain broken") << "UPDATE S_MoneyLog SET OldCounter = 4 WHERE LogFlag = 5"
                                                << int(F::CardLog) << "的原次数4与上一条记录的新次数5不符。" << false;
    }
    // Runs one data row: build the fixture, add changes the check ignores, and confirm it is
    // consistent. Then apply the corrupting SQL and compare the first finding. Finally call repair
    // and confirm that repairable rows come back consistent. Unrepairable rows must add the
    // manual-check line and keep the same first finding.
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
        // A baseline: a finding after this point can only come from the row's SQL.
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
        // The manual-check line must appear exactly when the finding is not repairable.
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
        // Worked numbers: the lines give 2.70 points while the stored total is 12.70, a difference
        // of -10. NowPoint moves from 4 to -6 (-600 fen) instead of being reset, and the total
        // becomes 2.70 (270 fen).
        TestHome home;
        const SaleLedgerFixture::Ids ids = SaleLedgerFixture::build();
        const QVariant paidOn = Sql::scalar("SELECT SendDate FROM S_SaleMaster WHERE SaleNo = 'XS2'");
        Sql::run("UPDATE S_CustomInfo SET totalPoint = 12.7, NowPoint = 4 WHERE CustomId = ?", {ids.customer});
        Sql::run("UPDATE S_SaleMaster SET SaleMoney = 0, mrefDef1 = 0 WHERE SaleNo = 'XS2'");
        const QStringList changes = SaleLedger::repair();
        // One change for the recomputed bill XS2, then one for the customer's points, in that
        // order.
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
        // The recomputation keeps the date XS2 was marked paid on.
        QCOMPARE(Sql::scalar("SELECT SendDate FROM S_SaleMaster WHERE SaleNo = 'XS2'"), paidOn);
        QVERIFY(SaleLedger::check().consistent());
    }

    // A failing repair leaves everything as it was; without the right to sell it changes nothing.
    void repairIsAllOrNothing()
    {
        // Corrupts two bills and the customer's points, then makes every update of S_CustomInfo
        // abort.
        TestHome home;
        const SaleLedgerFixture::Ids ids = SaleLedgerFixture::build();
        Sql::run("UPDATE S_CustomInfo SET totalPoint = 5 WHERE CustomId = ?", {ids.customer});
        Sql::run("UPDATE S_SaleMaster SET SaleMoney = 1");
        Sql::run("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON S_CustomInfo BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // Repair fixes the bills before the points, so the abort comes after bill updates; both
        // bills still showing 1 proves those updates were undone.
        QVERIFY_THROWS_EXCEPTION(DbError, SaleLedger::repair());
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_SaleMaster WHERE SaleMoney = 1"), 2);
        // Three findings: the two bills and the customer's points.
        QCOMPARE(SaleLedger::check().findings.size(), 3);
        Sql::run("DROP TRIGGER refuse");

        // Rights are set to the single entry shown; the scope guard puts them back even when QFAIL
        // returns early.
        DataModule::instance().setRights({{"L15", true}});
        const auto restore = qScopeGuard([] { DataModule::instance().setRights({}); });
        try {
            SaleLedger::repair();
            QFAIL("repaired without the right to sell");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QString("您没有销售管理的权限。"));
        }
        // The refused repair changed no bill.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_SaleMaster WHERE SaleMoney = 1"), 2);
    }

    // Random operations in random order, some refused and some failing half-way through a trigger: after every
    // step the ledger adds up, and a step that failed left every ledger table as it was.
    void randomOperationsKeepTheLedger_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make each run repeatable; the seed and step appear in every failure message.
        for (const quint32 seed : {20261214u, 7u, 4242u, 99991u, 31337u, 123456789u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    // Each step takes a snapshot, optionally installs an aborting trigger, runs one operation and
    // drops the trigger. If the step threw, the ledger must be unchanged; in every case it must
    // pass the check.
    void randomOperationsKeepTheLedger()
    {
        QFETCH(quint32, seed);
        constexpr int kSteps = 700;
        const QStringList tables{"S_SaleMaster", "S_SaleSlave",  "S_GoodsLib", "S_CustomInfo", "S_RECIEVELIST",
                                 "S_PayoutList", "S_PayoutType", "S_MoneyLog", "S_BuyMaster",  "S_BuySlave"};
        const QStringList events{"INSERT", "UPDATE", "DELETE"};
        TestHome home;
        LedgerRun run(seed);
        int failed = 0, injected = 0;
        for (int step = 1; step <= kSteps; ++step) {
            const QString before = ledgerSnapshot();
            QString trigger;
            // One step in five gets a TEMP trigger that aborts one of the three statement kinds on
            // one of the ten ledger tables.
            if (run.rng().bounded(5) == 0) {
                trigger = events.at(int(run.rng().bounded(3))) + " ON " + tables.at(int(run.rng().bounded(10)));
                Sql::run("CREATE TEMP TRIGGER injected BEFORE " + trigger +
                         " BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
            }
            QString op;
            bool threw = false;
            QString why;
            try {
                op = run.step();
            } catch (const DbError &e) {
                threw = true;
                why = e.message();
            }
            // Dropped whether or not the operation threw, so the trigger never reaches the next
            // step.
            if (!trigger.isEmpty())
                Sql::run("DROP TRIGGER injected");
            const QString where = QStringLiteral("seed %1 step %2 (%3%4): ")
                                      .arg(seed)
                                      .arg(step)
                                      .arg(op.isEmpty() ? QStringLiteral("failed operation") : op)
                                      .arg(trigger.isEmpty() ? QString() : QStringLiteral(", failing ") + trigger);
            if (threw) {
                ++failed;
                // The bool adds 0 or 1, counting the failures that came from the trigger rather
                // than from a refusal.
                injected += why.contains("injected failure");
                // A refused or failed operation must leave every ledger table exactly as it found
                // it.
                QVERIFY2(ledgerSnapshot() == before, qPrintable(where + why + " changed the ledger"));
            }
            const SaleLedger::Report r = SaleLedger::check();
            QVERIFY2(r.consistent(), qPrintable(where + texts(r).join('\n')));
        }
        // The run must have done and refused real work, or it proves nothing.
        QVERIFY(Sql::count("SELECT COUNT(*) FROM S_SaleSlave") > 20);
        QVERIFY(failed > 0);
        QVERIFY(injected > 0);
        qInfo("seed %u: %d steps, %d refused or failed (%d injected)", seed, kSteps, failed, injected);
    }

    // Two stations saving bills of the same day at once: every save succeeds, no number is shared.
    void twoStationsNeverShareANumber()
    {
        // LedgerRun is used only for its setup rows; all bills are built on the main thread for
        // the first customer and goods, before any thread starts.
        TestHome home;
        LedgerRun run(1);
        constexpr int kEach = 15;
        QList<SaleBills::Bill> bills;
        for (int i = 0; i < 2 * kEach; ++i) {
            SaleBills::Bill b = SaleBills::newBill(Sql::scalar("SELECT MIN(CustomId) FROM S_CustomInfo").toLongLong());
            b.lines = {*SaleBills::putGoods(SaleBills::Line(),
                                            Sql::scalar("SELECT MIN(GoodsLibId) FROM S_GoodsLib").toLongLong(),
                                            SaleBills::Mode::Retail)};
            bills << b;
        }
        QStringList numbers[2];
        QString errors[2];
        QList<QThread *> threads;
        for (int t = 0; t < 2; ++t) {
            // Captured by reference, but thread t writes only numbers[t] and errors[t] and reads
            // only its own half of bills, so the threads share no container.
            threads << QThread::create([&, t] {
                for (int i = t * kEach; i < (t + 1) * kEach; ++i) {
                    try {
                        // Each thread saves through its own Db::connection() and closes it before
                        // finishing.
                        numbers[t] << SaleBills::save(bills[i], Db::connection());
                    } catch (const DbError &e) {
                        errors[t] += e.message() + '\n';
                    }
                }
                Db::closeConnection();
            });
        }
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            // Waits up to 120000 ms for each thread, then deletes it.
            QVERIFY(t->wait(120000));
            delete t;
        }
        QCOMPARE(errors[0] + errors[1], QString());
        QStringList all = numbers[0] + numbers[1];
        QCOMPARE(all.size(), 2 * kEach);
        // An unchanged size after removing duplicates means every save returned a different
        // number.
        all.removeDuplicates();
        QCOMPARE(all.size(), 2 * kEach);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_SaleMaster"), qint64(2 * kEach));
        const SaleLedger::Report r = SaleLedger::check();
        QVERIFY2(r.consistent(), qPrintable(texts(r).join('\n')));
    }
};

// A test main without a GUI; the .moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_GUILESS_MAIN(tst_SaleLedger)
#include "tst_SaleLedger.moc"
