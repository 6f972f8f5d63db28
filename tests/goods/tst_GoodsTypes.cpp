/*
 * Checks the goods category and supplier stores against the database of a fresh TestHome.
 * Categories come back ordered by their number and refuse blank or duplicate names. A category
 * still used by goods, or a supplier named by a purchase bill, is refused removal, while unused
 * ones are removed. The goods and purchase rows that create these references are written with raw
 * SQL.
 */
#include "goods/GoodsProviders.h"
#include "goods/GoodsTypes.h"

#include "TestHome.h"
#include "data/Sql.h"

#include <QtTest>

class tst_GoodsTypes : public QObject
{
    Q_OBJECT
private slots:
    // Food is saved second but listed first because its number "01" sorts before "02". The
    // apostrophe in its name must come back unchanged.
    void categoriesListedByNumberAndUniqueByName()
    {
        // Each test builds its own TestHome, and the count of two below relies on it starting
        // empty.
        TestHome home;
        const qint64 drinks = GoodsTypes::save({0, "02", "饮料", ""});
        const qint64 food = GoodsTypes::save({0, "01", "食品's", "干货"});
        const QList<GoodsTypes::Type> list = GoodsTypes::all();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).id, food);
        QCOMPARE(list.at(0).name, QString("食品's"));
        QCOMPARE(list.at(1).id, drinks);

        // A name of only spaces counts as blank. An empty QString from checkSave means the save
        // may go ahead.
        QCOMPARE(GoodsTypes::checkSave({0, "03", "  ", ""}), QString("请填写类别名称。"));
        QCOMPARE(GoodsTypes::checkSave({0, "03", "饮料", ""}), QString("该类别名称已存在。"));
        // An edit may keep its own name but not take another category's.
        QCOMPARE(GoodsTypes::checkSave({drinks, "02", "饮料", "冷饮"}), QString());
        QCOMPARE(GoodsTypes::checkSave({drinks, "02", "食品's", ""}), QString("该类别名称已存在。"));
        // A nonzero id makes save update that row instead of inserting one, as byId on the same id
        // shows.
        GoodsTypes::save({drinks, "02", "冷饮", "夏季"});
        QCOMPARE(GoodsTypes::byId(drinks)->name, QString("冷饮"));
        QCOMPARE(GoodsTypes::byId(drinks)->remark, QString("夏季"));
        // An id with no row gives an empty result.
        QVERIFY(!GoodsTypes::byId(9999));
    }

    void categoryWithGoodsIsKept()
    {
        TestHome home;
        const qint64 used = GoodsTypes::save({0, "01", "食品", ""});
        const qint64 empty = GoodsTypes::save({0, "02", "杂货", ""});
        // The goods row refers only to the first category, so only that category's removal is
        // refused.
        Sql::run("INSERT INTO S_GoodsLib(GoodsTypeId, GoodsName) VALUES(?, '饼干')", {used});
        QCOMPARE(GoodsTypes::remove(used), GoodsTypes::RemoveResult::HasGoods);
        QCOMPARE(GoodsTypes::removeRefusal(GoodsTypes::RemoveResult::HasGoods),
                 QString("该商品类别下已经录入商品，不能删除！"));
        QVERIFY(GoodsTypes::byId(used));
        QCOMPARE(GoodsTypes::remove(empty), GoodsTypes::RemoveResult::Removed);
        QVERIFY(!GoodsTypes::byId(empty));
        // A second removal of the same id reports Missing, not Removed.
        QCOMPARE(GoodsTypes::remove(empty), GoodsTypes::RemoveResult::Missing);
    }

    // Suppliers keep their columns in a fields map keyed by column name. B2 is saved first, yet A1
    // lists first.
    void suppliersListedByNumberAndKeptWhileBillsNameThem()
    {
        TestHome home;
        GoodsProviders::Provider a;
        a.fields = {{"GProviderNo", "B2"}, {"GProviderName", "华东's 商贸"}, {"GTel", "0571-1234"}};
        GoodsProviders::Provider b;
        b.fields = {{"GProviderNo", "A1"}, {"GProviderName", "北方食品"}, {"GRemark", "月结"}};
        // Keeping the returned id in a.id makes the later save an update of the same row.
        a.id = GoodsProviders::save(a);
        b.id = GoodsProviders::save(b);
        const QList<GoodsProviders::Provider> list = GoodsProviders::all();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).id, b.id);
        QCOMPARE(list.at(1).value("GProviderName"), QString("华东's 商贸"));
        QCOMPARE(list.at(0).value("GRemark"), QString("月结"));

        // An empty string must clear the stored phone, and a field absent at first can be added by
        // a later update.
        a.fields["GTel"] = "";
        a.fields["GEmail"] = "x@example.com";
        GoodsProviders::save(a);
        QCOMPARE(GoodsProviders::byId(a.id)->value("GTel"), QString());
        QCOMPARE(GoodsProviders::byId(a.id)->value("GEmail"), QString("x@example.com"));

        // No purchase owner exists yet, so the bill that names the supplier is written here directly.
        Sql::run("INSERT INTO S_BuyMaster(BuyNo, GProviderID) VALUES('JH0001', ?)", {a.id});
        QCOMPARE(GoodsProviders::remove(a.id), GoodsProviders::RemoveResult::HasPurchases);
        QCOMPARE(GoodsProviders::removeRefusal(GoodsProviders::RemoveResult::HasPurchases),
                 QString("该供应商已经有供货记录，不能删除！"));
        // The supplier with no bill is removed, leaving only the one the bill names.
        QCOMPARE(GoodsProviders::remove(b.id), GoodsProviders::RemoveResult::Removed);
        QCOMPARE(GoodsProviders::all().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_GoodsTypes)
#include "tst_GoodsTypes.moc"
