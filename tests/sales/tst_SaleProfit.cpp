/*
 * Tests SaleProfit, which puts a goods' cost onto sale lines and recomputes each sale header's
 * profit and missing-cost flag. Each test seeds goods, sales and lines in a fresh TestHome through
 * the SaleRows helpers, then reads costs, profit and flag back. Costs are compared in millionths
 * of a yuan and profit in fen, so floating values compare exactly. recalc is checked on one sale,
 * and backfillCost and rewriteCost across sales and date ranges. Triggers make single sales fail,
 * and further tests cover the rewrite right, cost text parsing and the goods cost command run
 * through runCliIn.
 */
#include "sales/SaleProfit.h"

#include "CliRun.h"
#include "SaleRows.h"
#include "TestHome.h"
#include "common/Money.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"

#include <QtTest>
#include <cmath>

using namespace SaleRows;

namespace {

// Stores a goods with a fixed unit, a price of 10 and the given number and barcode, and returns
// the id from GoodsCatalogue::add. The cli test looks goods up by number or barcode; the other
// tests only need distinct ids.
qint64 addGoods(const QString &name, const QString &number = QString(), const QString &barcode = QString())
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1, QDate(2026, 3, 5));
    g.set("GoodsName", name);
    g.set("GoodsUnit", "个");
    g.set("GoodsPrice", 10);
    g.set("GoodsNo", number);
    g.set("GoodsBar", barcode);
    return GoodsCatalogue::add(g);
}

// A stored cost in millionths of a yuan, -1 for NULL: costs keep up to six decimals.
qint64 micro(const QVariant &v)
{
    // llround makes a stored 1.234 come out as exactly 1234000 despite the double's binary error.
    // The -1 for NULL cannot clash, because every cost stored in these tests is zero or more.
    return v.isNull() ? -1 : std::llround(v.toDouble() * 1e6);
}

// Profit in fen via Money::toFen. -999999 stands for NULL, a value no expected profit here uses,
// so a missing profit fails the comparison.
qint64 fen(const QVariant &v)
{
    return v.isNull() ? -999999 : Money::toFen(v.toDouble());
}

// One line of a seeded sale: which goods (0 the recalculated one, 1 another), money, quantity, cost.
struct Line {
    // Index into recalc's pair of goods, not a goods id.
    int goods;
    // A null QVariant seeds a NULL column. amount is the quantity that the cost is multiplied by.
    QVariant money, amount, cost;
};

} // namespace

// Registers QList<Line> with the meta-type system so that QTest::addColumn and QFETCH can carry it
// as a data column.
Q_DECLARE_METATYPE(QList<Line>)

class tst_SaleProfit : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and clears the rights, so the restricted rights set in
    // rewriteNeedsTheRight do not reach later tests.
    void cleanup() { DataModule::instance().setRights({}); }

    // recalc: the chosen goods' lines get the cost; the header gets the profit of every line (a missing cost
    // counting as 0) and whether any line still lacks a cost.
    void recalc_data()
    {
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<double>("cost");
        QTest::addColumn<bool>("onlyMissing");
        QTest::addColumn<qint64>("profitFen");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QList<qint64>>("costsAfter"); // micro-yuan per line, -1 NULL

        // Default QVariant, the NULL used for money, quantity or cost.
        const QVariant none;
        QTest::newRow("every line costed: flag -1") << QList<Line>{{0, 100.0, 2.0, none}, {1, 50.0, 1.0, 20.0}} << 30.0
                                                    << true << qint64(7000) << -1 << QList<qint64>{30000000, 20000000};
        // SQL's sum over money - quantity * NULL drops the whole line, money included; here it counts as cost 0.
        QTest::newRow("another goods without cost counts its money")
            << QList<Line>{{0, 100.0, 2.0, none}, {1, 50.0, 1.0, none}} << 30.0 << true << qint64(9000) << 0
            << QList<qint64>{30000000, -1};
        QTest::newRow("cost 0 is missing") << QList<Line>{{0, 100.0, 2.0, 0.0}, {1, 50.0, 1.0, 0.0}} << 30.0 << true
                                           << qint64(9000) << 0 << QList<qint64>{30000000, 0};
        // 10 - 3*1.235 = 6.295 yuan, which rounds to 630 fen. The negative row gives -6.295 and
        // -630.
        QTest::newRow("half a fen rounds away from zero")
            << QList<Line>{{0, 10.0, 3.0, none}} << 1.235 << true << qint64(630) << -1 << QList<qint64>{1235000};
        QTest::newRow("negative half a fen rounds away from zero")
            << QList<Line>{{0, -10.0, -3.0, none}} << 1.235 << true << qint64(-630) << -1 << QList<qint64>{1235000};
        // 10 - 3*1.234 = 6.298 rounds to 630 fen, yet the line keeps 1.234 rather than a cost
        // rounded to fen.
        QTest::newRow("unrounded cost kept")
            << QList<Line>{{0, 10.0, 3.0, none}} << 1.234 << true << qint64(630) << -1 << QList<qint64>{1234000};
        // 7.5 - 1.5*3.333333 = 2.5000005, plus 0.1 - 0, gives 2.6000005 yuan, which is 260 fen.
        // Both lines are goods 0, so both get the cost.
        QTest::newRow("fractional quantity") << QList<Line>{{0, 7.5, 1.5, none}, {0, 0.1, 0.0, none}} << 3.333333
                                             << true << qint64(260) << -1 << QList<qint64>{3333333, 3333333};
        QTest::newRow("null money and quantity count as 0")
            << QList<Line>{{0, none, none, none}, {1, 50.0, 1.0, 10.0}} << 5.0 << true << qint64(4000) << -1
            << QList<qint64>{5000000, 10000000};
        QTest::newRow("only missing keeps a line's cost")
            << QList<Line>{{0, 100.0, 2.0, 25.0}, {0, 100.0, 2.0, none}} << 30.0 << true << qint64(9000) << -1
            << QList<qint64>{25000000, 30000000};
        // With onlyMissing false, both goods 0 lines take 30 (40 + 40), while the other goods
        // keeps 4 (10 - 4 = 6): 8600 fen.
        QTest::newRow("rewrite replaces every line's cost")
            << QList<Line>{{0, 100.0, 2.0, 25.0}, {0, 100.0, 2.0, none}, {1, 10.0, 1.0, 4.0}} << 30.0 << false
            << qint64(8600) << -1 << QList<qint64>{30000000, 30000000, 4000000};
        // Rewritten to 0, the line gives the full 100 yuan and still counts as lacking a cost, so
        // the flag is 0.
        QTest::newRow("rewrite to 0 leaves the sale without cost")
            << QList<Line>{{0, 100.0, 2.0, 25.0}} << 0.0 << false << qint64(10000) << 0 << QList<qint64>{0};
        // Each line yields 0.1 - 0.05 = 0.05 yuan, and the ten must total exactly 50 fen.
        QTest::newRow("ten dimes sum exactly")
            << QList<Line>(10, Line{0, 0.1, 1.0, none}) << 0.05 << true << qint64(50) << -1 << QList<qint64>(10, 50000);
    }
    void recalc()
    {
        QFETCH(QList<Line>, lines);
        QFETCH(double, cost);
        QFETCH(bool, onlyMissing);
        QFETCH(qint64, profitFen);
        QFETCH(int, flag);
        QFETCH(QList<qint64>, costsAfter);

        TestHome home;
        // The two goods that Line::goods indexes; index 0 is the one recalculated.
        const qint64 goods[] = {addGoods("可乐"), addGoods("雪碧")};
        // The second sale holds a line of the chosen goods, to show that recalc is limited to the
        // sale it is given.
        addSale("202603050001", "2026-03-05");
        addSale("202603050002", "2026-03-05");
        QList<qint64> ids;
        for (const Line &l : lines)
            ids << addLine("202603050001", goods[l.goods], l.money, l.amount, l.cost);
        const qint64 bystander = addLine("202603050002", goods[0], 10.0, 1.0, QVariant());

        SaleProfit::recalc("202603050001", goods[0], cost, onlyMissing);

        QCOMPARE(fen(SaleRows::profit("202603050001")), profitFen);
        QCOMPARE(SaleRows::flag("202603050001").toInt(), flag);
        QList<qint64> costs;
        for (qint64 id : ids)
            costs << micro(lineCost(id));
        QCOMPARE(costs, costsAfter);
        // Another sale of the same goods is left alone.
        QCOMPARE(micro(lineCost(bystander)), qint64(-1));
        // 99900 fen and flag 7 are the header values these tests see on any sale that no operation
        // has touched.
        QCOMPARE(fen(SaleRows::profit("202603050002")), qint64(99900));
        QCOMPARE(SaleRows::flag("202603050002").toInt(), 7);
    }

    // After a goods' cost was edited: only the lines of that goods without a cost get it, unrounded.
    void backfillTouchesOnlyMissingLines()
    {
        TestHome home;
        const qint64 cola = addGoods("可乐"), sprite = addGoods("雪碧");
        addSale("S1", "2026-01-10");
        const qint64 s1Cola = addLine("S1", cola, 10.0, 3.0, QVariant());
        const qint64 s1Sprite = addLine("S1", sprite, 20.0, 2.0, 4.0);
        addSale("S2", "2026-01-11");
        const qint64 s2Cola = addLine("S2", cola, 10.0, 1.0, 0.0);
        const qint64 s2Sprite = addLine("S2", sprite, 5.0, 1.0, QVariant());
        addSale("S3", "2026-01-12"); // one line of the goods costed, one not
        const qint64 s3Costed = addLine("S3", cola, 10.0, 1.0, 5.0);
        const qint64 s3Missing = addLine("S3", cola, 10.0, 1.0, QVariant());
        addSale("S4", "2026-01-13"); // every line of the goods costed: not touched at all
        const qint64 s4Cola = addLine("S4", cola, 10.0, 1.0, 6.0);
        addSale("S5", "2026-01-14"); // another goods only
        const qint64 s5Sprite = addLine("S5", sprite, 10.0, 1.0, QVariant());

        // Only S1, S2 and S3 have a cola line lacking a cost (NULL or 0), so three sales are
        // counted.
        const SaleProfit::Report r = SaleProfit::backfillCost(cola, 1.234);
        QCOMPARE(r.failures, QStringList());
        QCOMPARE(r.sales, 3);
        QCOMPARE(micro(lineCost(s1Cola)), qint64(1234000));
        QCOMPARE(micro(lineCost(s1Sprite)), qint64(4000000));
        QCOMPARE(fen(SaleRows::profit("S1")), qint64(1830)); // 10 - 3.702 + 20 - 8 = 18.298
        QCOMPARE(SaleRows::flag("S1").toInt(), -1);
        // S2's cola line had cost 0, which counts as missing, so it is back-filled too.
        QCOMPARE(micro(lineCost(s2Cola)), qint64(1234000));
        QCOMPARE(micro(lineCost(s2Sprite)), qint64(-1));
        QCOMPARE(fen(SaleRows::profit("S2")), qint64(1377)); // 8.766 + 5 (no cost counts as 0)
        QCOMPARE(SaleRows::flag("S2").toInt(), 0);
        QCOMPARE(micro(lineCost(s3Costed)), qint64(5000000));
        QCOMPARE(micro(lineCost(s3Missing)), qint64(1234000));
        QCOMPARE(fen(SaleRows::profit("S3")), qint64(1377)); // 5 + 8.766
        QCOMPARE(micro(lineCost(s4Cola)), qint64(6000000));
        // S4's header still holds the untouched values, so a sale with no missing line is not even
        // recalculated.
        QCOMPARE(fen(SaleRows::profit("S4")), qint64(99900));
        QCOMPARE(SaleRows::flag("S4").toInt(), 7);
        QCOMPARE(micro(lineCost(s5Sprite)), qint64(-1));
        QCOMPARE(fen(SaleRows::profit("S5")), qint64(99900));

        // A goods saved without a cost gives its sales nothing.
        addSale("S6", "2026-01-15");
        const qint64 s6Cola = addLine("S6", cola, 10.0, 1.0, QVariant());
        // A cost of 0 would leave the lines missing again, so backfillCost changes no sale and
        // S6's header stays untouched.
        QCOMPARE(SaleProfit::backfillCost(cola, 0.0).sales, 0);
        QCOMPARE(micro(lineCost(s6Cola)), qint64(-1));
        QCOMPARE(SaleRows::flag("S6").toInt(), 7);
    }

    // The cost modification: every line of the goods in the sales of the range, whatever its cost; none outside.
    void rewriteRange_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("rewritten");
        // An invalid QDate leaves that end of the range open.
        QTest::newRow("open range") << QDate() << QDate() << QStringList{"S1", "S2", "S3"};
        // S2 is stored with a time of day, and a start of 15 February still includes it.
        QTest::newRow("from the day of a sale with a time") << QDate(2026, 2, 15) << QDate() << QStringList{"S2", "S3"};
        QTest::newRow("to the day of a sale with a time: the whole day counts")
            << QDate() << QDate(2026, 2, 15) << QStringList{"S1", "S2"};
        QTest::newRow("one month") << QDate(2026, 2, 1) << QDate(2026, 2, 28) << QStringList{"S2"};
        QTest::newRow("one day") << QDate(2026, 3, 20) << QDate(2026, 3, 20) << QStringList{"S3"};
        QTest::newRow("no sale in range") << QDate(2026, 4, 1) << QDate() << QStringList{};
    }
    void rewriteRange()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, rewritten);

        TestHome home;
        const qint64 cola = addGoods("可乐"), sprite = addGoods("雪碧");
        const QStringList sales{"S1", "S2", "S3"};
        // S2's date carries a time, to check that the range ends compare by day.
        const QStringList dates{"2026-01-10", "2026-02-15 10:30:00", "2026-03-20"};
        QHash<QString, QList<qint64>> colaLines;
        QHash<QString, qint64> spriteLine;
        for (int i = 0; i < sales.size(); ++i) {
            addSale(sales[i], dates[i]);
            // Each sale gets a costed and an uncosted cola line plus a costed sprite line. An
            // in-range rewrite must replace both cola costs and leave sprite's.
            colaLines[sales[i]] << addLine(sales[i], cola, 10.0, 1.0, 5.0)
                                << addLine(sales[i], cola, 10.0, 1.0, QVariant());
            spriteLine[sales[i]] = addLine(sales[i], sprite, 10.0, 1.0, 2.0);
        }

        const SaleProfit::Report r = SaleProfit::rewriteCost(cola, 7.5, from, to);
        QCOMPARE(r.failures, QStringList());
        QCOMPARE(r.sales, int(rewritten.size()));
        for (const QString &s : sales) {
            const bool in = rewritten.contains(s);
            QCOMPARE(micro(lineCost(colaLines[s][0])), in ? qint64(7500000) : qint64(5000000));
            QCOMPARE(micro(lineCost(colaLines[s][1])), in ? qint64(7500000) : qint64(-1));
            QCOMPARE(micro(lineCost(spriteLine[s])), qint64(2000000));
            QCOMPARE(fen(SaleRows::profit(s)), in ? qint64(1300) : qint64(99900)); // 2.5 + 2.5 + 8
            QCOMPARE(SaleRows::flag(s).toInt(), in ? -1 : 7);
        }
    }

    // A sale that cannot be updated is reported by its step and left as it was; the others are updated.
    void failingSaleReported_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("prefix");
        // Blocking the lines table makes the sale fail at its line step, and blocking the header
        // table makes it fail at its header step. Each step's message starts with its own prefix.
        QTest::newRow("lines") << "S_SaleSlave"
                               << "更新销售明细：";
        QTest::newRow("header") << "S_SaleMaster"
                                << "更新销售单出错：";
    }
    void failingSaleReported()
    {
        QFETCH(QString, table);
        QFETCH(QString, prefix);

        TestHome home;
        const qint64 cola = addGoods("可乐");
        QHash<QString, qint64> lines;
        for (const QString &s : QStringList{"S1", "S2", "S3"}) {
            addSale(s, "2026-01-10");
            lines[s] = addLine(s, cola, 10.0, 1.0, QVariant());
        }
        // The trigger aborts any update of S2's rows in the chosen table, so S2 fails while S1 and
        // S3 go through.
        Sql::run(QStringLiteral("CREATE TRIGGER block_s2 BEFORE UPDATE ON %1 WHEN OLD.SaleNo = 'S2' "
                                "BEGIN SELECT RAISE(ABORT, 'blocked for S2'); END")
                     .arg(table));

        // The back-fill runs first and fills S1 and S3 with 3; the rewrite then overwrites them
        // with 4. S2's line is still NULL, so both calls try S2 and both are refused.
        for (bool rewrite : {false, true}) {
            const SaleProfit::Report r =
                rewrite ? SaleProfit::rewriteCost(cola, 4.0, QDate(), QDate()) : SaleProfit::backfillCost(cola, 3.0);
            // Two of the three sales succeed, and the single failure names the step, the trigger's
            // message and S2.
            QCOMPARE(r.sales, 2);
            QCOMPARE(r.failures.size(), 1);
            QVERIFY2(r.failures[0].startsWith(prefix), qPrintable(r.failures[0]));
            QVERIFY2(r.failures[0].contains("blocked for S2"), qPrintable(r.failures[0]));
            QVERIFY2(r.failures[0].contains("S2"), qPrintable(r.failures[0]));
            const qint64 expected = rewrite ? 4000000 : 3000000;
            QCOMPARE(micro(lineCost(lines["S1"])), expected);
            QCOMPARE(micro(lineCost(lines["S3"])), expected);
            QCOMPARE(SaleRows::flag("S3").toInt(), -1);
            // The failing sale's transaction took its line back with it.
            QCOMPARE(micro(lineCost(lines["S2"])), qint64(-1));
            QCOMPARE(fen(SaleRows::profit("S2")), qint64(99900));
            QCOMPARE(SaleRows::flag("S2").toInt(), 7);
        }
    }

    // recalc alone throws: the caller's own transaction decides.
    void recalcThrows()
    {
        TestHome home;
        const qint64 cola = addGoods("可乐");
        addSale("S1", "2026-01-10");
        const qint64 line = addLine("S1", cola, 10.0, 1.0, QVariant());
        // Every header update aborts, so recalc cannot finish.
        Sql::run("CREATE TRIGGER block BEFORE UPDATE ON S_SaleMaster BEGIN SELECT RAISE(ABORT, 'no'); END");
        // The DbError reaches the caller instead of being gathered into a Report, as backfillCost
        // and rewriteCost do.
        QVERIFY_THROWS_EXCEPTION(DbError, SaleProfit::recalc("S1", cola, 2.0, true));
        QCOMPARE(micro(lineCost(line)), qint64(-1));
    }

    void rewriteNeedsTheRight()
    {
        TestHome home;
        const qint64 cola = addGoods("可乐");
        addSale("S1", "2026-01-10");
        const qint64 line = addLine("S1", cola, 10.0, 1.0, 5.0);
        // A rights map holding just L6 set to true is not enough for mayRewriteCost.
        DataModule::instance().setRights({{QStringLiteral("L6"), true}});
        QVERIFY(!SaleProfit::mayRewriteCost());
        // The refused rewrite counts no sales, returns the forbidden text as its only failure and
        // leaves the costed line as it was.
        const SaleProfit::Report r = SaleProfit::rewriteCost(cola, 9.0, QDate(), QDate());
        QCOMPARE(r.sales, 0);
        QCOMPARE(r.failures, QStringList{SaleProfit::forbiddenText()});
        QCOMPARE(micro(lineCost(line)), qint64(5000000));
        // The back-fill follows a save the user was allowed to make: it runs whatever the rights.
        addLine("S1", cola, 10.0, 1.0, QVariant());
        QCOMPARE(SaleProfit::backfillCost(cola, 9.0).sales, 1);
    }

    void parseCost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("micros"); // -1: refused
        QTest::newRow("integer") << "12" << qint64(12000000);
        QTest::newRow("decimals kept") << "1.234" << qint64(1234000);
        QTest::newRow("six decimals") << "0.000001" << qint64(1);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("leading point") << ".5" << qint64(500000);
        // Full-width digits and point are accepted, along with surrounding spaces.
        QTest::newRow("full-width with spaces") << " １２．５ " << qint64(12500000);
        // The refused texts cover nothing at all, a lone point, a sign, a second point, an
        // exponent, letters, a thousands separator and a 16-digit number.
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("point alone") << "." << qint64(-1);
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("two points") << "1.2.3" << qint64(-1);
        QTest::newRow("exponent") << "1e3" << qint64(-1);
        QTest::newRow("letters") << "abc" << qint64(-1);
        QTest::newRow("thousands separator") << "1,000" << qint64(-1);
        QTest::newRow("too long") << "1234567890123456" << qint64(-1);
    }
    void parseCost()
    {
        QFETCH(QString, text);
        QFETCH(qint64, micros);
        const std::optional<double> cost = SaleProfit::parseCost(text);
        // Rounding to millionths makes 0.000001 compare as 1. -1 marks a refusal, a value no
        // accepted text here yields.
        QCOMPARE(cost ? std::llround(*cost * 1e6) : qint64(-1), micros);
    }

    // tangyue-cli goods cost CODE COST [--from DATE] [--to DATE]
    void cli()
    {
        TestHome home;
        const qint64 cola = addGoods("可乐", "K001", "6901234567892");
        addGoods("雪碧", "K002", "6901234567893");
        // 芬达's number equals 雪碧's barcode, so that code matches two goods and must be refused as
        // ambiguous.
        addGoods("芬达", "6901234567893"); // its number is another goods' barcode
        addSale("S1", "2026-01-10");
        const qint64 l1 = addLine("S1", cola, 10.0, 1.0, 5.0);
        addSale("S2", "2026-02-15 09:00:00");
        const qint64 l2 = addLine("S2", cola, 10.0, 1.0, QVariant());
        // The test's own connection is closed before each CLI run on the same home.
        Db::closeConnection();

        struct Bad {
            QStringList args;
            QString message;
        };
        // Each bad call must exit with 1 and print a message containing the expected text. An
        // unknown option, a missing value, a repeated option and a missing cost all get the usage
        // text.
        const QList<Bad> bad{
            {{"K009", "3"}, "没有条码或货号为 K009 的商品！"},
            {{"6901234567893", "3"}, "有多个商品的条码或货号是 6901234567893"},
            {{"K001", ""}, "请填写成本单价！"},
            {{"K001", "abc"}, "成本单价必须是不小于0的数字：abc"},
            {{"K001", "-2"}, "成本单价必须是不小于0的数字：-2"},
            {{"K001", "3", "--from", "2026-13-01"}, "日期不正确：2026-13-01"},
            {{"K001", "3", "--from", "2026-03-01", "--to", "2026-02-01"}, "起始日期不能晚于截止日期！"},
            {{"K001", "3", "--since", "2026-03-01"}, "用法："},
            {{"K001", "3", "--from"}, "用法："},
            {{"K001", "3", "--from", "2026-01-01", "--from", "2026-01-02"}, "用法："},
            {{"K001"}, "用法："},
        };
        for (const Bad &b : bad) {
            const CliResult r = runCliIn(home.path(), QStringList{"goods", "cost"} + b.args);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(b.message), qPrintable(b.args.join(' ') + ": " + r.err));
        }
        // None of the bad calls changed a line, and S1's flag of 7 shows its header was not
        // recalculated either.
        QCOMPARE(micro(lineCost(l1)), qint64(5000000));
        QCOMPARE(micro(lineCost(l2)), qint64(-1));
        QCOMPARE(SaleRows::flag("S1").toInt(), 7);
        Db::closeConnection();

        // Found by barcode. --to accepts the unpadded date 2026-2-14 and leaves out S2 of 15
        // February, so only S1 is rewritten.
        CliResult r = runCliIn(home.path(), {"goods", "cost", "6901234567892", "2.5", "--to", "2026-2-14"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("操作完成，更新的销售单数：1\n"));
        QCOMPARE(micro(lineCost(l1)), qint64(2500000));
        QCOMPARE(micro(lineCost(l2)), qint64(-1));
        Db::closeConnection();

        // Without a range, every sale of K001 is rewritten, S1's existing cost included. S2
        // becomes 10 - 1.234 = 8.766 yuan, which is 877 fen.
        r = runCliIn(home.path(), {"goods", "cost", "K001", "1.234"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("操作完成，更新的销售单数：2\n"));
        QCOMPARE(micro(lineCost(l1)), qint64(1234000));
        QCOMPARE(micro(lineCost(l2)), qint64(1234000));
        QCOMPARE(fen(SaleRows::profit("S2")), qint64(877));
        QCOMPARE(SaleRows::flag("S2").toInt(), -1);
        Db::closeConnection();

        // K002 has no sales, so the command still exits with 0 but prints the no-record text.
        r = runCliIn(home.path(), {"goods", "cost", "K002", "3", "--from", "2026-01-01"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("没有记录！\n"));
    }
};

// Builds a main that runs the tests without a GUI application. The moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_SaleProfit)
#include "tst_SaleProfit.moc"
