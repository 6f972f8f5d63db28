/*
 * Tests the goods catalogue and its row rules without opening a window. It covers the row flags
 * and search filters, the model's money columns, the checks made before saving, updates that write
 * only changed columns, the stock counters and their completeness marker, rights, deletion, and
 * look-ups by barcode, number, pinyin and name. Each test that touches the database makes its own
 * TestHome, so it starts from a fresh database; rowRules and pinyinAgainstIcu need none. Goods are
 * stored through addGoods, which puts them all in category 1, and the tests read what was written
 * back with plain SQL.
 */
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsRowRules.h"

#include "TestHome.h"
#include "common/Pinyin.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QAbstractItemModelTester>
#include <QProcess>
#include <QtTest>

namespace {

// Fills the name, unit and retail price that checkSave requires; the values in more replace any of
// these.
qint64 addGoods(const QString &name, const QVariantMap &more = {})
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1, QDate(2026, 3, 5));
    g.set("GoodsName", name);
    g.set("GoodsUnit", "个");
    g.set("GoodsPrice", 2.5);
    g.set("BuyNowPrice", 1.2);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        g.set(it.key(), it.value());
    return GoodsCatalogue::add(g);
}

QVariant stockOf(qint64 id)
{
    return Sql::scalar("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = ?", {id});
}

} // namespace

class tst_GoodsCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // risky is the warning level (riskyStock), stock the current stock, cost the cost price, and
    // flag the single flag expected.
    void rowRules_data()
    {
        QTest::addColumn<QVariant>("risky");
        QTest::addColumn<QVariant>("stock");
        QTest::addColumn<QVariant>("cost");
        QTest::addColumn<int>("flag");
        const int none = int(GoodsRowRules::Flag::None);
        const int red = int(GoodsRowRules::Flag::LowStock);
        const int green = int(GoodsRowRules::Flag::CostMissing);
        // The low-stock flag is raised when the stock is less than or equal to the level and the
        // level is above 0.
        QTest::newRow("level 5, stock 5: equal counts as below")
            << QVariant(5.0) << QVariant(5.0) << QVariant(3.0) << red;
        QTest::newRow("level 5, stock 6") << QVariant(5.0) << QVariant(6.0) << QVariant(3.0) << none;
        QTest::newRow("level 0 never warns") << QVariant(0.0) << QVariant(-3.0) << QVariant(3.0) << none;
        QTest::newRow("no level never warns") << QVariant() << QVariant() << QVariant(3.0) << none;
        // 0.4 ≤ 0.5 holds because the values are compared as numbers.
        QTest::newRow("level 0.5, stock 0.4: compared as numbers")
            << QVariant(0.5) << QVariant(0.4) << QVariant(3.0) << red;
        QTest::newRow("level 0.5, stock 0.6") << QVariant(0.5) << QVariant(0.6) << QVariant(3.0) << none;
        QTest::newRow("level 1.5, stock 1.2") << QVariant(1.5) << QVariant(1.2) << QVariant(3.0) << red;
        // A null stock counts as 0, which is ≤ 1.
        QTest::newRow("missing stock counts as 0") << QVariant(1.0) << QVariant() << QVariant(3.0) << red;
        // Text values, as the database may return them, are turned into numbers first: 0.25 ≤ 0.5.
        QTest::newRow("text from the database") << QVariant("0.5") << QVariant("0.25") << QVariant("3") << red;
        // A stock of 1 against a level of 5 would be low, but a zero cost gives the missing-cost
        // flag instead; only one flag is returned.
        QTest::newRow("cost 0 and low: green wins") << QVariant(5.0) << QVariant(1.0) << QVariant(0.0) << green;
        QTest::newRow("no cost: green") << QVariant(1.0) << QVariant(9.0) << QVariant() << green;
        // The cost is rounded to two decimals before the check: 0.004 becomes 0.00 and counts as
        // missing, while 0.005 becomes 0.01 and does not.
        QTest::newRow("cost 0.004 rounds to 0: green") << QVariant(1.0) << QVariant(9.0) << QVariant(0.004) << green;
        QTest::newRow("cost 0.005 rounds to 0.01") << QVariant(1.0) << QVariant(9.0) << QVariant(0.005) << none;
    }
    void rowRules()
    {
        QFETCH(QVariant, risky);
        QFETCH(QVariant, stock);
        QFETCH(QVariant, cost);
        QFETCH(int, flag);
        QCOMPARE(int(GoodsRowRules::flag(risky, stock, cost)), flag);
    }

    // The search boxes must pick the same rows the colours mark.
    void searchFiltersAgreeWithRowRules()
    {
        TestHome home;
        // half is low (0.4 ≤ 0.5); zero has level 0; none keeps the default stock of 0 against
        // level 2; plenty has cost 0; cheap has the default level 1 below its stock of 3, and a
        // name containing SQL wildcard characters.
        const qint64 half = addGoods("半箱", {{"riskyStock", 0.5}, {"GoodsStock", 0.4}});
        const qint64 zero = addGoods("零级", {{"riskyStock", 0.0}, {"GoodsStock", -1.0}});
        const qint64 none = addGoods("无库存", {{"riskyStock", 2.0}});
        const qint64 plenty = addGoods("充足", {{"riskyStock", 1.0}, {"GoodsStock", 10.0}, {"BuyNowPrice", 0.0}});
        const qint64 cheap = addGoods(
            "100%纯_棉", {{"GoodsBar", "6901234567892"}, {"GoodsStock", 3.0}, {"StrDef1", "XL"}, {"GoodsNo", "A-01"}});
        // The tester checks the model's signals and indexes while it reloads under each filter.
        PagedQueryModel model;
        QAbstractItemModelTester tester(&model);
        GoodsCatalogue::setupModel(model);
        // Applies the criteria, reloads, and collects the keys of every matched row.
        const auto ids = [&](const GoodsCatalogue::Criteria &c) {
            GoodsCatalogue::setFilter(model, c);
            model.reload();
            QSet<qint64> out;
            for (const QVariant &k : model.allKeys())
                out.insert(k.toLongLong());
            return out;
        };
        GoodsCatalogue::Criteria low;
        low.lowStock = true;
        // The same rows rowRules would mark as low: half and none. zero is left out because its
        // level is 0.
        QCOMPARE(ids(low), (QSet<qint64>{half, none}));
        GoodsCatalogue::Criteria cost;
        cost.missingCost = true;
        // Only plenty has cost 0.
        QCOMPARE(ids(cost), (QSet<qint64>{plenty}));
        GoodsCatalogue::Criteria inStock;
        inStock.inStock = true;
        // Stock above 0 means 0.4, 10 and 3; none has 0 and zero has −1.
        QCOMPARE(ids(inStock), (QSet<qint64>{half, plenty, cheap}));
        // Wildcards typed by the user are taken literally.
        GoodsCatalogue::Criteria literal;
        literal.name = "%纯_";
        // % and _ are escaped, so only the name that literally contains them matches.
        QCOMPARE(ids(literal), (QSet<qint64>{cheap}));
        literal.name = "_";
        QCOMPARE(ids(literal), (QSet<qint64>{cheap}));
        GoodsCatalogue::Criteria bar;
        bar.barcode = "690123456789";
        // A barcode one digit short finds nothing, because the barcode is matched whole and not as
        // a prefix.
        QCOMPARE(ids(bar), QSet<qint64>{});
        bar.barcode = "6901234567892";
        QCOMPARE(ids(bar), (QSet<qint64>{cheap}));
        GoodsCatalogue::Criteria py;
        py.pinyin = "bx";
        // The pinyin is matched regardless of case against the stored initials BX.
        QCOMPARE(ids(py), (QSet<qint64>{half}));
        GoodsCatalogue::Criteria type;
        type.typeId = 2;
        // Every goods here is in category 1.
        QCOMPARE(ids(type), QSet<qint64>{});
        Q_UNUSED(zero);

        // The stock value column: LastPrice * stock, shown as money.
        Sql::run("UPDATE S_GoodsLib SET LastPrice = 1.25 WHERE GoodsLibId = ?", {cheap});
        GoodsCatalogue::setFilter(model, bar);
        model.reload();
        QCOMPARE(model.rowCount(), 1);
        // 1.25 × 3 = 3.75.
        QCOMPARE(model.data(model.index(0, model.columnOf("StockMoney"))).toString(), QString("3.75"));
        // Prices show two decimals at least and keep the finer ones a goods may use.
        Sql::run("UPDATE S_GoodsLib SET GoodsPrice = 3, BuyNowPrice = 0.1234 WHERE GoodsLibId = ?", {cheap});
        // refreshRows re-reads the rows without changing the filter.
        model.refreshRows();
        QCOMPARE(model.data(model.index(0, model.columnOf("GoodsPrice"))).toString(), QString("3.00"));
        QCOMPARE(model.data(model.index(0, model.columnOf("LastPrice"))).toString(), QString("1.25"));
        // The cost 0.1234 keeps its four decimals while the other prices show two.
        QCOMPARE(model.data(model.index(0, model.columnOf("BuyNowPrice"))).toString(), QString("0.1234"));
    }

    void newGoodsAndSaveChecks()
    {
        TestHome home;
        // newGoods sets the start date, a warning level of 1 and two price decimals.
        GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(7, QDate(2026, 3, 5));
        QCOMPARE(g.value("BeginUpDate").toString(), QString("2026-03-05"));
        QCOMPARE(g.value("riskyStock").toDouble(), 1.0);
        QCOMPARE(g.value("IntDef1").toInt(), 2);
        // checkSave returns the first refusal, with its message and the column to focus, or
        // nothing when the goods can be saved; the name comes first, then the unit, then the
        // retail price.
        QCOMPARE(GoodsCatalogue::checkSave(g)->text, QString("请填写产品名称！"));
        g.set("GoodsName", "可口可乐");
        QCOMPARE(GoodsCatalogue::checkSave(g)->text, QString("请填写单位！"));
        QCOMPARE(GoodsCatalogue::checkSave(g)->column, QString("GoodsUnit"));
        g.set("GoodsUnit", "瓶");
        QCOMPARE(GoodsCatalogue::checkSave(g)->text, QString("请填写零售单价！"));
        g.set("GoodsPrice", 3);
        QVERIFY(!GoodsCatalogue::checkSave(g));
        // No category: refused before the schema's not-null would fail the insert.
        g.set("GoodsTypeId", QVariant());
        QCOMPARE(GoodsCatalogue::checkSave(g)->column, QString("GoodsTypeId"));
        g.set("GoodsTypeId", 7);
        g.set("GoodsNo", "K001");
        // Number K001 lets numberExists be checked both with and without this goods excluded.
        const qint64 id = GoodsCatalogue::add(g);
        const GoodsCatalogue::Goods saved = *GoodsCatalogue::byId(id);
        // The pinyin is computed on add, and the stock and sold quantity start at 0.
        QCOMPARE(saved.value("GOODSPY").toString(), QString("KKKL"));
        QCOMPARE(saved.value("GoodsStock").toDouble(), 0.0);
        QCOMPARE(saved.value("SaleAmount").toDouble(), 0.0);
        QCOMPARE(saved.value("BeginUpDate").toString(), QString("2026-03-05"));
        QVERIFY(GoodsCatalogue::numberExists("K001"));
        // Passing the goods' own id leaves it out of the search, as when an edited goods keeps its
        // number.
        QVERIFY(!GoodsCatalogue::numberExists("K001", id));
        // Numbers are compared whole, so K00 does not match.
        QVERIFY(!GoodsCatalogue::numberExists("K00"));

        // decimals turns IntDef1 into a count of decimals: null, 7 and 1 all give 2, while 4 is
        // kept.
        QCOMPARE(GoodsCatalogue::decimals(QVariant()), 2);
        QCOMPARE(GoodsCatalogue::decimals(4), 4);
        QCOMPARE(GoodsCatalogue::decimals(7), 2);
        QCOMPARE(GoodsCatalogue::decimals(1), 2);
        Sql::run("UPDATE S_GoodsLib SET IntDef1 = NULL WHERE GoodsLibId = ?", {id});
        // byId reads the value the same way, so a null IntDef1 loads as 2.
        QCOMPARE(GoodsCatalogue::byId(id)->value("IntDef1").toInt(), 2);
    }

    // An editor opened before a bill changed the stock saves its own changes only.
    void editAfterStockChangeKeepsStock()
    {
        TestHome home;
        const qint64 id = addGoods("矿泉水", {{"GoodsStock", 10.0}});
        // The snapshot an editor would hold before a bill changes the stock.
        const GoodsCatalogue::Goods loaded = *GoodsCatalogue::byId(id);
        // A sale of 4: stock goes from 10 to 6 and the sold quantity from 0 to 4.
        GoodsCatalogue::changeStock(id, -4, 4);
        GoodsCatalogue::Goods edited = loaded;
        edited.set("GoodsName", "矿泉水 550ml");
        edited.set("GoodsPrice", 2.0);
        // update compares edited with loaded and writes only the columns that differ, here two, so
        // the loaded stock of 10 does not overwrite the 6 the sale left.
        QCOMPARE(GoodsCatalogue::update(loaded, edited), 2);
        const GoodsCatalogue::Goods now = *GoodsCatalogue::byId(id);
        QCOMPARE(now.value("GoodsStock").toDouble(), 6.0);
        QCOMPARE(now.value("SaleAmount").toDouble(), 4.0);
        QCOMPARE(now.value("GoodsName").toString(), QString("矿泉水 550ml"));
        // Nothing changed: nothing written.
        QCOMPARE(GoodsCatalogue::update(now, now), 0);
    }

    // IntDef2 marks the goods whose stock and sold quantity the bills alone explain: only a goods that starts
    // from nothing gets it, bills keep it, and any hand-set counter takes it away for good.
    void historyCompleteMarker_data()
    {
        // created holds extra values given at creation; editColumn and editValue describe a hand
        // edit made after the bill; startsComplete and complete are the expected IntDef2 right
        // after creation and at the end.
        QTest::addColumn<QVariantMap>("created");
        QTest::addColumn<QString>("editColumn"); // empty: no hand edit
        QTest::addColumn<QVariant>("editValue");
        QTest::addColumn<bool>("startsComplete");
        QTest::addColumn<bool>("complete");
        QTest::newRow("from nothing") << QVariantMap{} << QString() << QVariant() << true << true;
        // A null stock and an empty sold quantity count as nothing, so the goods still starts
        // complete.
        QTest::newRow("empty counters") << QVariantMap{{"GoodsStock", QVariant()}, {"SaleAmount", ""}} << QString()
                                        << QVariant() << true << true;
        QTest::newRow("opening stock") << QVariantMap{{"GoodsStock", 5.0}} << QString() << QVariant() << false << false;
        QTest::newRow("opening sold") << QVariantMap{{"SaleAmount", 0.5}} << QString() << QVariant() << false << false;
        QTest::newRow("stock set by hand") << QVariantMap{} << "GoodsStock" << QVariant(3.0) << true << false;
        QTest::newRow("sold set by hand") << QVariantMap{} << "SaleAmount" << QVariant(2.0) << true << false;
        QTest::newRow("price edited") << QVariantMap{} << "GoodsPrice" << QVariant(9.5) << true << true;
        // After the bill adds 4 to a stock of 0 the stock is 4, so writing 4 changes nothing and
        // the marker stays.
        QTest::newRow("same stock written back") << QVariantMap{} << "GoodsStock" << QVariant(4.0) << true << true;
    }
    void historyCompleteMarker()
    {
        QFETCH(QVariantMap, created);
        QFETCH(QString, editColumn);
        QFETCH(QVariant, editValue);
        QFETCH(bool, startsComplete);
        QFETCH(bool, complete);
        TestHome home;
        const qint64 id = addGoods("酸奶", created);
        const auto marker = [id] { return Sql::scalar("SELECT IntDef2 FROM S_GoodsLib WHERE GoodsLibId = ?", {id}); };
        QCOMPARE(marker().toInt(), startsComplete ? 1 : 0);
        // A bill moves the counters relatively: still explained by the bills.
        GoodsCatalogue::changeStock(id, 4, 0);
        // The hand edit, when a row has one, comes after the bill, so the marker at the end
        // reflects it.
        if (!editColumn.isEmpty()) {
            const GoodsCatalogue::Goods loaded = *GoodsCatalogue::byId(id);
            GoodsCatalogue::Goods edited = loaded;
            edited.set(editColumn, editValue);
            // Goes through updateAll with a single loaded/edited pair; the test expects a result
            // that tests false.
            QVERIFY(!GoodsCatalogue::updateAll({{loaded, edited}}));
        }
        QCOMPARE(marker().toInt(), complete ? 1 : 0);
        // The editors never see or write the marker.
        QVERIFY(!GoodsCatalogue::columns().contains("IntDef2"));
    }

    // Counters an older program left null are set to 0 by hand, not by bills: the goods is not complete.
    void repairedNullCountersAreNotComplete()
    {
        TestHome home;
        const qint64 kept = addGoods("完整");
        // Inserted with IntDef2 set to 1 while its counters keep their defaults.
        Sql::run("INSERT INTO S_GoodsLib(GoodsTypeId, GoodsName, IntDef2) VALUES(1, '旧数据', 1)");
        const qint64 old = Sql::scalar("SELECT GoodsLibId FROM S_GoodsLib WHERE GoodsName = '旧数据'").toLongLong();
        // The new schema forbids null counters; the repair still has to mark a row it changed.
        Sql::run("CREATE TABLE S_GoodsLib_copy AS SELECT * FROM S_GoodsLib");
        Sql::run("DROP TABLE S_GoodsLib");
        // The rebuilt table keeps only the columns the repair reads, and drops NOT NULL so that
        // the null below can be written.
        Sql::run("CREATE TABLE S_GoodsLib(GoodsLibId INTEGER PRIMARY KEY, GoodsTypeId INTEGER, GoodsName VARCHAR(255), "
                 "GoodsStock REAL, SaleAmount REAL, IntDef2 INTEGER)");
        Sql::run("INSERT INTO S_GoodsLib SELECT GoodsLibId, GoodsTypeId, GoodsName, GoodsStock, SaleAmount, IntDef2 "
                 "FROM S_GoodsLib_copy");
        Sql::run("DROP TABLE S_GoodsLib_copy");
        Sql::run("UPDATE S_GoodsLib SET GoodsStock = NULL WHERE GoodsLibId = ?", {old});
        // One row had a null counter, so one row is changed; that row loses its marker while the
        // untouched row keeps it.
        QCOMPARE(GoodsCatalogue::zeroMissingCounters(), 1);
        QCOMPARE(Sql::scalar("SELECT IntDef2 FROM S_GoodsLib WHERE GoodsLibId = ?", {old}).toInt(), 0);
        QCOMPARE(Sql::scalar("SELECT IntDef2 FROM S_GoodsLib WHERE GoodsLibId = ?", {kept}).toInt(), 1);
    }

    // Right L6 forbids writing stock, purchase price and cost: the core refuses, not only the editor's masks.
    void rightL6RefusesStockAndPurchaseWrites_data()
    {
        // column is edited under right L6; refused says whether the core throws DbError.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("stock") << "GoodsStock" << QVariant(7.0) << true;
        QTest::newRow("purchase price") << "LastPrice" << QVariant(3.3) << true;
        QTest::newRow("cost") << "BuyNowPrice" << QVariant(1.5) << true;
        QTest::newRow("retail price stays allowed") << "GoodsPrice" << QVariant(9.9) << false;
        QTest::newRow("remark stays allowed") << "GoodsRemark" << QVariant("新备注") << false;
    }
    void rightL6RefusesStockAndPurchaseWrites()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, refused);
        TestHome home;
        const qint64 id = addGoods("可乐", {{"GoodsStock", 4.0}, {"LastPrice", 1.0}});
        DataModule::instance().setRights({{"L6", true}});
        // Clears the rights even when a check fails, since later tests share the DataModule
        // singleton.
        const auto restore = qScopeGuard([] { DataModule::instance().setRights({}); });
        const GoodsCatalogue::Goods loaded = *GoodsCatalogue::byId(id);
        GoodsCatalogue::Goods edited = loaded;
        edited.set(column, value);
        bool threw = false;
        try {
            GoodsCatalogue::update(loaded, edited);
        } catch (const DbError &) {
            threw = true;
        }
        QCOMPARE(threw, refused);
        // A refused write leaves the value as it was loaded; an allowed write stores the new
        // value.
        const QVariant stored = Sql::scalar("SELECT " + column + " FROM S_GoodsLib WHERE GoodsLibId = ?", {id});
        QCOMPARE(stored.toString(), refused ? loaded.value(column).toString() : value.toString());
        // Adding: a goods with the column at 0 (as the editor starts it) is allowed, a value is refused.
        GoodsCatalogue::Goods fresh = GoodsCatalogue::newGoods(1);
        fresh.set("GoodsName", "雪碧");
        fresh.set("GoodsUnit", "瓶");
        fresh.set("GoodsPrice", 3.0);
        fresh.set("BuyNowPrice", QVariant());
        QVERIFY(GoodsCatalogue::add(fresh) > 0);
        // The second add carries a value in the tested column, which L6 refuses for stock,
        // purchase price and cost.
        fresh.set(column, value);
        threw = false;
        try {
            GoodsCatalogue::add(fresh);
        } catch (const DbError &) {
            threw = true;
        }
        QCOMPARE(threw, refused);
        // There is one goods of this name from the first add, and a second one when the column is
        // allowed.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib WHERE GoodsName = ?", {"雪碧"}), qint64(refused ? 1 : 2));
    }

    // Two stations saving bills for the same goods at once: both changes count.
    void relativeStockUpdatesFromTwoConnections()
    {
        TestHome home;
        const qint64 id = addGoods("方便面", {{"GoodsStock", 10.0}});
        // A second named connection to the same database file stands for another station.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "second station");
        {
            other.setDatabaseName(Db::databaseFile());
            // Waits up to 20000 ms for the other connection's lock instead of failing at once.
            other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=20000");
            QVERIFY(other.open());
            {
                Transaction sale(other);
                // Given a connection, changeStock runs on it, inside that connection's
                // transaction.
                GoodsCatalogue::changeStock(id, -3, 3, other);
                sale.commit();
            }
            {
                Transaction purchase;
                // Without a connection, the default one is used.
                GoodsCatalogue::changeStock(id, 5.5);
                purchase.commit();
            }
            {
                Transaction sale(other);
                GoodsCatalogue::changeStock(id, -0.5, 0.5, other);
                sale.commit();
            }
            other.close();
        }
        QSqlDatabase::removeDatabase("second station");
        // 10 − 3 + 5.5 − 0.5 = 12, and the sold quantity is 3 + 0.5 = 3.5; each change is
        // relative, so none of them overwrites another.
        QCOMPARE(stockOf(id).toDouble(), 12.0);
        QCOMPARE(Sql::scalar("SELECT SaleAmount FROM S_GoodsLib WHERE GoodsLibId = ?", {id}).toDouble(), 3.5);
    }

    // A new database keeps stock and sold quantity from ever being null; an older one, whose columns allow it,
    // has its nulls set to 0 when the program opens it.
    void stockNeverNull()
    {
        TestHome home;
        const qint64 id = addGoods("新数据");
        // The new schema refuses a null stock or sold quantity with DbError.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 Sql::run("UPDATE S_GoodsLib SET GoodsStock = NULL WHERE GoodsLibId = ?", {id}));
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 Sql::run("UPDATE S_GoodsLib SET SaleAmount = NULL WHERE GoodsLibId = ?", {id}));
        Sql::run("INSERT INTO S_GoodsLib(GoodsTypeId, GoodsName) VALUES(1, '默认')");
        // An insert that leaves out the stock gets 0.
        QCOMPARE(Sql::scalar("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsName = '默认'").toDouble(), 0.0);

        // The table as an older program made it: the quantities may be null.
        Sql::run("DROP TABLE S_GoodsLib");
        // The old layout allows null stock and sold quantity.
        Sql::run("CREATE TABLE S_GoodsLib(GoodsLibId INTEGER PRIMARY KEY AUTOINCREMENT, GoodsTypeId INTEGER NOT NULL, "
                 "GoodsName VARCHAR(255), GoodsStock REAL, SaleAmount REAL, riskyStock REAL)");
        Sql::run("INSERT INTO S_GoodsLib(GoodsTypeId, GoodsName, GoodsStock, SaleAmount) VALUES(1, '旧', NULL, NULL)");
        Sql::run("INSERT INTO S_GoodsLib(GoodsTypeId, GoodsName, GoodsStock, SaleAmount) VALUES(1, '有', 2.5, 1)");
        // Reopening runs the checks made when the program opens a database, and these set the null
        // counters to 0.
        QVERIFY(home.openDatabase());
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib WHERE GoodsStock IS NULL OR SaleAmount IS NULL"), 0);
        QCOMPARE(Sql::scalar("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsName = '旧'").toDouble(), 0.0);
        // Counters that were not null keep their values.
        QCOMPARE(Sql::scalar("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsName = '有'").toDouble(), 2.5);
    }

    void deleteKeepsGoodsWithBillLines()
    {
        TestHome home;
        const qint64 a = addGoods("苹果");
        const qint64 sold = addGoods("香蕉's");
        const qint64 bought = addGoods("橙子");
        const qint64 c = addGoods("梨");
        // Sales and purchases have no owner yet: their lines are written here directly.
        Sql::run("INSERT INTO S_SaleSlave(SaleNo, GoodsLibId) VALUES('XS0001', ?)", {sold});
        // sold has a sales line and bought has a purchase line.
        Sql::run("INSERT INTO S_BuySlave(BuyNo, GoodsLibId) VALUES('JH0001', ?)", {bought});
        // remove goes through all the ids, deletes the goods that have no bill lines, and collects
        // one message for each goods it refuses; the apostrophe in the name comes through into the
        // message.
        GoodsCatalogue::RemoveReport r = GoodsCatalogue::remove({a, sold, c});
        QCOMPARE(r.removed, (QList<qint64>{a, c}));
        QCOMPARE(r.refusals, QStringList{"香蕉's 已经有销售记录，不能删除！"});
        QVERIFY(GoodsCatalogue::byId(sold));
        QVERIFY(!GoodsCatalogue::byId(a));
        // A purchase line refuses the delete with its own message, and nothing is removed.
        r = GoodsCatalogue::remove({bought});
        QCOMPARE(r.refusals, QStringList{"橙子 已经有入库记录，不能删除！"});
        QVERIFY(r.removed.isEmpty());
    }

    void lookUps()
    {
        TestHome home;
        const qint64 cola = addGoods("可口可乐", {{"GoodsBar", "6901234567892"}, {"GoodsNo", "K001"}});
        const qint64 kk = addGoods("口口香", {{"GoodsNo", "K002"}});
        const qint64 pct = addGoods("K%特价");
        // Barcodes are matched whole.
        QCOMPARE(GoodsCatalogue::findByBarcode("6901234567892").size(), 1);
        QCOMPARE(GoodsCatalogue::findByBarcode("690123456789").size(), 0);
        QCOMPARE(GoodsCatalogue::findByNumber("K001").first().id, cola);
        // The pinyin is matched as a prefix of the initials, regardless of case: kk matches both
        // KKKL and KKX.
        QCOMPARE(GoodsCatalogue::findByPinyin("kk").size(), 2);
        QCOMPARE(GoodsCatalogue::findByPinyin("KKK").first().id, cola);
        QCOMPARE(GoodsCatalogue::findByPinyin("KKX").first().id, kk);
        // Names are looked up by prefix.
        QCOMPARE(GoodsCatalogue::findByNamePrefix("可口").first().id, cola);
        // A typed % is no wildcard.
        QCOMPARE(GoodsCatalogue::findByNamePrefix("K%").first().id, pct);
        // _ is taken literally too, and no name starts with K_.
        QCOMPARE(GoodsCatalogue::findByNamePrefix("K_").size(), 0);
        // find also matches a character inside a name (香 ends 口口香) and a goods number.
        QCOMPARE(GoodsCatalogue::find("香").first().id, kk);
        QCOMPARE(GoodsCatalogue::find("K001").first().id, cola);
    }

    void refreshPinyin()
    {
        TestHome home;
        const qint64 id = addGoods("方便面");
        // Clears the pinyin and changes the name without going through the catalogue.
        Sql::run("UPDATE S_GoodsLib SET GOODSPY = NULL, GoodsName = '矿泉水' WHERE GoodsLibId = ?", {id});
        // refreshPinyin returns how many rows it changed: the one row with a null pinyin here, and
        // none on the second run.
        QCOMPARE(GoodsCatalogue::refreshPinyin(), 1);
        QCOMPARE(GoodsCatalogue::byId(id)->value("GOODSPY").toString(), QString("KQS"));
        QCOMPARE(GoodsCatalogue::refreshPinyin(), 0);
    }

    // The initials held against ICU's own reading of each character (polyphones aside: ICU reads one sound).
    void pinyinAgainstIcu()
    {
        // The reference reading comes from ICU's uconv; without it, the test is skipped.
        if (QStandardPaths::findExecutable("uconv").isEmpty())
            QSKIP("uconv (icu-devtools) is not installed");
        const QStringList names{"可口可乐", "矿泉水", "方便面", "洗发水", "牙膏", "毛巾", "酱油",   "大米",   "面粉",
                                "鸡蛋",     "啤酒",   "香烟",   "打火机", "电池", "雨伞", "拖鞋",   "肥皂",   "牛奶",
                                "饼干",     "糖果",   "茶叶",   "咖啡",   "果汁", "纸巾", "洗衣粉", "食用油", "味精"};
        const QString polyphones = "行长重还乐发"; // left out: ICU picks one reading, the ordering another
        for (const QString &name : names) {
            QString chars;
            for (const QChar ch : name) {
                // Characters are sent separated by spaces so that each comes back as its own
                // syllable.
                if (!polyphones.contains(ch))
                    chars += QString(ch) + ' ';
            }
            QProcess uconv;
            // The transform turns Han characters into pinyin and then strips the tone marks down
            // to plain ASCII.
            uconv.start("uconv", {"-f", "utf-8", "-t", "utf-8", "-x", "Han-Latin; Latin-ASCII"});
            uconv.write(chars.toUtf8());
            uconv.closeWriteChannel();
            QVERIFY(uconv.waitForFinished(30000));
            const QStringList syllables =
                QString::fromUtf8(uconv.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
            QString expected;
            // The first letter of each syllable, in upper case, is the expected initial.
            for (const QString &s : syllables)
                expected += s.trimmed().left(1).toUpper();
            QString ours;
            for (const QChar ch : name) {
                if (!polyphones.contains(ch))
                    ours += Pinyin::initials(QString(ch));
            }
            QCOMPARE(ours, expected);
        }
    }
};

// Runs the tests with a QCoreApplication, since no widget is created here.
QTEST_GUILESS_MAIN(tst_GoodsCatalogue)
#include "tst_GoodsCatalogue.moc"
