/*
 * Checks the batch goods dialog TFBatchGoodsLib on a database from TestHome. Goods are added
 * through GoodsCatalogue, and cells are edited through the dialog's model as a user would edit
 * them. BB_saveClick writes the changes, which the cases read back from S_GoodsLib. The cases
 * check that only changed cells are written and that bad entries and unsavable rows are refused
 * with a message. They also check that the L6 right hides price columns in the grid and that
 * GoodsCatalogue::updateAll enforces it again.
 */
#include "goods/ui/GoodsBatchModel.h"
#include "goods/ui/TFBatchGoodsLib.h"

#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QTableView>
#include <QtTest>

namespace {

// Adds goods with GoodsPrice 3, BuyNowPrice 2 and GoodsStock 10; entries in more override these by
// column name.
qint64 addGoods(const QString &name, const QVariantMap &more = {})
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1, QDate(2026, 3, 5));
    g.set("GoodsName", name);
    g.set("GoodsUnit", "瓶");
    g.set("GoodsPrice", 3.0);
    g.set("BuyNowPrice", 2.0);
    g.set("GoodsStock", 10.0);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        g.set(it.key(), it.value());
    return GoodsCatalogue::add(g);
}

QVariant stored(qint64 id, const QString &column)
{
    // The column name is pasted into the SQL, so only names written in the cases go here.
    return Sql::scalar("SELECT " + column + " FROM S_GoodsLib WHERE GoodsLibId = ?", {id});
}

bool edit(TFBatchGoodsLib &w, qint64 id, const QString &field, const QString &text)
{
    // Finds the row by goods id in the source model, then edits through w.model(), the model the
    // view shows; returns whether the entry was taken.
    const int row = w.source()->rowOfKey(id);
    return w.model()->setData(w.model()->index(row, w.source()->columnOf(field)), text);
}

} // namespace

class tst_BatchGoodsLib : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // Rights live in the DataModule singleton, which outlives each TestHome, so they are
        // cleared before and after every case.
        DataModule::instance().setRights({});
    }
    void cleanup()
    {
        DataModule::instance().setRights({});
        m_home.reset();
    }

    // Only the cells the user changed are written: a sale saved while the grid was open keeps its stock.
    void writesOnlyChangedCells()
    {
        const qint64 cola = addGoods("可乐", {{"GoodsNo", "A1"}});
        const qint64 sprite = addGoods("雪碧", {{"GoodsNo", "A2"}});
        const qint64 fanta = addGoods("芬达", {{"GoodsNo", "A3"}});
        TFBatchGoodsLib w;
        // The tester checks that the model's signals and indexes stay consistent through the
        // edits, the sort and the save.
        QAbstractItemModelTester tester(w.model());
        QCOMPARE(w.countLabel()->text(), QString("记录数：3"));
        QVERIFY(edit(w, cola, "GoodsPrice", "3.5"));
        QVERIFY(edit(w, sprite, "GoodsName", "雪碧汽水"));
        QVERIFY(edit(w, fanta, "GoodsStock", "7")); // manual stock entry
        // Sorting reloads the pages; the edits stay with their goods.
        w.model()->sort(w.source()->columnOf("GoodsName"), Qt::DescendingOrder);
        // After the sort the row is looked up again by key, and it still carries the edited price.
        QCOMPARE(w.model()->index(w.source()->rowOfKey(cola), w.source()->columnOf("GoodsPrice")).data().toDouble(),
                 3.5);
        // Sales saved elsewhere while the grid is open: cola's stock drops from 10 to 6, and
        // sprite's from 10 to 9.
        GoodsCatalogue::changeStock(cola, -4, 4); // another station sells 4
        GoodsCatalogue::changeStock(sprite, -1, 1);
        QVERIFY(w.BB_saveClick());
        QVERIFY(m_home->prompt().shown("保存完成！"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(stored(cola, "GoodsPrice").toDouble(), 3.5);
        // The grid still holds stock 10 for cola, yet 6 remains because stock was not edited
        // there; fanta's typed 7 is written because it was.
        QCOMPARE(stored(cola, "GoodsStock").toDouble(), 6.0);
        QCOMPARE(stored(cola, "SaleAmount").toDouble(), 4.0);
        QCOMPARE(stored(sprite, "GoodsName").toString(), QString("雪碧汽水"));
        // Renaming also recomputes GOODSPY.
        QCOMPARE(stored(sprite, "GOODSPY").toString(), QString("XBQS"));
        QCOMPARE(stored(sprite, "GoodsStock").toDouble(), 9.0);
        QCOMPARE(stored(fanta, "GoodsStock").toDouble(), 7.0);
        QCOMPARE(stored(fanta, "GoodsPrice").toDouble(), 3.0);
    }

    void refusedEntriesAndSaves_data()
    {
        // With taken false, setData refuses the text and shows the message at once. With taken
        // true, the text is accepted but BB_saveClick refuses the row. A blank name gives a
        // message with no goods name, while a blank price names the row's goods.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("shown");
        QTest::newRow("price not a number") << "GoodsPrice"
                                            << "三块" << false << "三块 不是数字。";
        QTest::newRow("bad date") << "BeginUpDate"
                                  << "2026-02-30" << false << "2026-02-30 不是日期。";
        QTest::newRow("unit too long") << "GoodsUnit"
                                       << "一二三四五六七八九十一" << false << "单位超过长度：一二三四五六七八九十一";
        QTest::newRow("no name") << "GoodsName"
                                 << " " << true << "无法保存。\n\r\n\r请填写产品名称！";
        QTest::newRow("no price") << "GoodsPrice"
                                  << "" << true << "无法保存。\n\r\n\r可乐：请填写零售单价！";
    }
    // A bad entry is not taken; a row that may not be saved stops the whole save, nothing is written.
    void refusedEntriesAndSaves()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(QString, shown);
        const qint64 cola = addGoods("可乐", {{"GoodsNo", "A1"}});
        const qint64 sprite = addGoods("雪碧", {{"GoodsNo", "A2"}});
        TFBatchGoodsLib w;
        QVERIFY(edit(w, sprite, "GoodsRemark", "新备注"));
        QCOMPARE(edit(w, cola, field, text), taken);
        // A refused entry leaves the other row's edit still savable.
        if (!taken) {
            QVERIFY(m_home->prompt().shown(shown));
            QVERIFY(w.BB_saveClick());
            QCOMPARE(stored(sprite, "GoodsRemark").toString(), QString("新备注"));
            return;
        }
        // One unsavable row stops the whole save: sprite's remark is not written and the dialog is
        // not accepted.
        QVERIFY(!w.BB_saveClick());
        QVERIFY(m_home->prompt().shown(shown));
        QVERIFY(w.result() != int(QDialog::Accepted));
        QCOMPARE(stored(sprite, "GoodsRemark").toString(), QString());
        QCOMPARE(stored(cola, "GoodsName").toString(), QString("可乐"));
    }

    // L6: the prices and the stock value are hidden, stock and prices take no entry, and the core refuses them.
    void rightL6()
    {
        const qint64 cola = addGoods("可乐");
        DataModule::instance().setRights({{"L6", true}});
        TFBatchGoodsLib w;
        // With L6, the three price and value columns are hidden, stock and BuyNowPrice refuse
        // entries, and GoodsPrice stays editable.
        for (const char *field : {"LastPrice", "BuyNowPrice", "StockMoney"})
            QVERIFY(w.grid()->view()->isColumnHidden(w.source()->columnOf(field)));
        QVERIFY(!edit(w, cola, "GoodsStock", "99"));
        QVERIFY(!edit(w, cola, "BuyNowPrice", "1"));
        QVERIFY(edit(w, cola, "GoodsPrice", "4"));
        QVERIFY(w.BB_saveClick());
        QCOMPARE(stored(cola, "GoodsPrice").toDouble(), 4.0);

        GoodsCatalogue::Change change;
        change.loaded = *GoodsCatalogue::byId(cola);
        change.edited = change.loaded;
        change.edited.set("GoodsRemark", "备注");
        change.edited.set("GoodsStock", 99.0);
        // The same rule holds below the dialog: updateAll refuses the change, names GoodsStock and
        // writes none of it, the remark included. Without rights, the identical change goes
        // through.
        const auto refusal = GoodsCatalogue::updateAll({change});
        QVERIFY(refusal);
        QCOMPARE(refusal->column, QString("GoodsStock"));
        QCOMPARE(stored(cola, "GoodsStock").toDouble(), 10.0);
        QCOMPARE(stored(cola, "GoodsRemark").toString(), QString());
        DataModule::instance().setRights({});
        QVERIFY(!GoodsCatalogue::updateAll({change}));
        QCOMPARE(stored(cola, "GoodsStock").toDouble(), 99.0);
    }
};

QTEST_MAIN(tst_BatchGoodsLib)
#include "tst_BatchGoodsLib.moc"
