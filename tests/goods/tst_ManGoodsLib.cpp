/*
 * Drives the goods list window TFManGoodsLib through its public hooks and simulated input, against
 * a fresh TestHome in each test. It covers chooser mode and each way of picking a goods, and
 * barcode scans told apart from typing by a test clock. It also covers the rules for delete,
 * rights, missing cost and layout, and a grid menu that follows the windows registered in
 * WindowRegistry. Prompts are answered by the TestHome's scripted prompt, which is planned before
 * the call that asks. init and cleanup reset the registry and rights, so registrations and rights
 * from one test cannot reach the next.
 */
#include "goods/ui/TFManGoodsLib.h"

#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/IniFile.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsTypes.h"

#include <QAction>
#include <QCompleter>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Creates a goods in the category with a name, unit and both prices set, then applies the fields
// in more, which may overwrite those defaults (missingCostWarning sets BuyNowPrice this way).
// Returns the id from GoodsCatalogue::add.
qint64 addGoods(qint64 typeId, const QString &name, const QVariantMap &more = {})
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(typeId, QDate(2026, 3, 5));
    g.set("GoodsName", name);
    g.set("GoodsUnit", "瓶");
    g.set("GoodsPrice", 3.0);
    g.set("BuyNowPrice", 2.0);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        g.set(it.key(), it.value());
    return GoodsCatalogue::add(g);
}

// Saves a new category with only its name set and returns its id.
qint64 addType(const QString &name)
{
    GoodsTypes::Type t;
    t.name = name;
    return GoodsTypes::save(t);
}

// Returns the first action whose visible text equals text exactly, or nullptr when none does.
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class tst_ManGoodsLib : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Both clocks advance this one counter and return its new value. The gap the window sees
    // between two keystrokes is therefore exactly the step of the clock in use.
    qint64 m_clock = 0;
    // The scanner types 5 ms apart, a person 1 s apart.
    BarcodeScanBuffer::MsecClock scannerClock()
    {
        // The lambda captures this, so a clock handed to a window must not outlive the test
        // object.
        return [this] { return m_clock += 5; };
    }
    BarcodeScanBuffer::MsecClock personClock()
    {
        return [this] { return m_clock += 1000; };
    }

private slots:
    // A new TestHome gives each test an empty database and empty files. Clearing the registry and
    // rights undoes whatever the previous test registered or forbade.
    void init()
    {
        m_home.reset(new TestHome);
        WindowRegistry::clear();
        DataModule::instance().setRights({});
    }
    // Mirrors init, so nothing registered or forbidden here outlives the test.
    void cleanup()
    {
        WindowRegistry::clear();
        DataModule::instance().setRights({});
        m_home.reset();
    }

    // In the test body, barcode 6900000000001 is given to two goods, so its row expects the
    // several-records prompt. Barcode 1111111111116 matches no goods.
    void chooserReturnsTheGoods_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // the box shown, empty when the goods was chosen
        QTest::newRow("double click") << "double click"
                                      << ""
                                      << "";
        QTest::newRow("enter in the grid") << "enter"
                                           << ""
                                           << "";
        QTest::newRow("scanned into the name box") << "scan name"
                                                   << "6901234567892"
                                                   << "";
        QTest::newRow("scanned into the grid") << "scan grid"
                                               << "6901234567892"
                                               << "";
        QTest::newRow("scanned, search button") << "scan button"
                                                << "6901234567892"
                                                << "";
        QTest::newRow("scanned, no such goods") << "scan name"
                                                << "1111111111116"
                                                << "记录不存在！";
        QTest::newRow("scanned, two goods") << "scan name"
                                            << "6900000000001"
                                            << "存在多条记录！";
    }
    // Three goods in one category: 可乐 and 芬达 share a barcode, and 雪碧 is the one to be chosen.
    void chooserReturnsTheGoods()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const qint64 type = addType("饮料");
        addGoods(type, "可乐", {{"GoodsNo", "A1"}, {"GoodsBar", "6900000000001"}});
        const qint64 wanted = addGoods(type, "雪碧", {{"GoodsNo", "A2"}, {"GoodsBar", "6901234567892"}});
        addGoods(type, "芬达", {{"GoodsNo", "A3"}, {"GoodsBar", "6900000000001"}});

        // The chooser argument puts the window in choosing mode, where picking a row accepts the
        // dialog and sets the chosenGoodsId property.
        TFManGoodsLib w({{"chooser", true}});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.model()->rowCount(), 3);
        QTableView *view = w.grid()->view();
        // rowOfKey maps the goods id to its model row, so the test does not depend on list order.
        const int row = w.model()->rowOfKey(wanted);
        if (how == "double click") {
            // With the person clock, the clicks are not taken for scanner input.
            w.setScanClock(personClock());
            const QRect cell = view->visualRect(w.model()->index(row, 1));
            // A person's double click: the first click, then the second within the double-click interval.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        } else if (how == "enter") {
            w.setScanClock(personClock());
            w.grid()->setCurrentRow(row);
            QTest::keyClick(view, Qt::Key_Return);
        } else if (how == "scan name" || how == "scan grid") {
            w.setScanClock(scannerClock());
            QWidget *target = how == "scan name" ? static_cast<QWidget *>(w.nameBox()) : view;
            // The name box first holds part of a name with the cursor at its end. This way the
            // check below proves that a scan empties the box, and not just the scanned characters.
            w.nameBox()->setText("可");
            w.nameBox()->end(false);
            // At 5 ms per key the characters count as a scan, and Enter ends it.
            QTest::keyClicks(target, typed);
            QTest::keyClick(target, Qt::Key_Return);
        } else if (how == "scan button") {
            w.setScanClock(scannerClock());
            QTest::keyClicks(w.barcodeBox(), typed);
            // After fast-typed digits in the barcode box, the search button also counts as a scan
            // and can choose the goods.
            w.button("BB_search")->click();
        }
        if (shown.isEmpty()) {
            // Polls for up to 10 seconds instead of checking once, so a choice completed after the
            // input calls return still counts.
            QTRY_COMPARE_WITH_TIMEOUT(w.result(), int(QDialog::Accepted), 10000);
            QCOMPARE(w.property("chosenGoodsId").toLongLong(), wanted);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_home->prompt().shown(shown), 10000);
            // When a scan is refused, no id is set and the window stays open.
            QVERIFY(!w.property("chosenGoodsId").isValid());
            QVERIFY(w.isVisible());
        }
        if (how.startsWith("scan")) {
            // What the scanner typed is gone from the box it typed into; the code stands in the barcode box.
            QCOMPARE(w.barcodeBox()->text(), typed);
            QCOMPARE(w.nameBox()->text(), QString());
            // Rows after a scan: 2 when the barcode matched two goods, 1 when the goods was
            // chosen, 0 when nothing matched. The partial name typed earlier is not applied.
            QCOMPARE(w.model()->rowCount(), shown == "存在多条记录！" ? 2 : shown.isEmpty() ? 1 : 0);
        }
    }

    // A person typing into the barcode box and pressing the search button searches; Enter in a box too.
    void typedSearchIsNoScan()
    {
        // With the person clock, the same barcode only filters the list. The result is one row, a
        // dialog that is not accepted, and the code left in the box.
        const qint64 type = addType("饮料");
        addGoods(type, "可乐", {{"GoodsBar", "6900000000001"}});
        TFManGoodsLib w({{"chooser", true}});
        w.setScanClock(personClock());
        QTest::keyClicks(w.barcodeBox(), "6900000000001");
        w.button("BB_search")->click();
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(w.barcodeBox()->text(), QString("6900000000001"));
        // Enter in the name box searches without scanning. No goods is named 雪碧, so the list
        // empties and, unlike a failed scan, no prompt appears.
        w.barcodeBox()->clear();
        w.nameBox()->setText("雪碧");
        QTest::keyClick(w.nameBox(), Qt::Key_Return);
        QCOMPARE(w.model()->rowCount(), 0);
        QVERIFY(m_home->prompt().texts().isEmpty());
    }

    // Each argument presets the chooser. ids limits it to those goods, number fills the number box
    // ("K-0" matches K-01 and K-02 but not F-01), and pinyin "fd" matches only 芬达.
    void chooserArguments()
    {
        const qint64 type = addType("饮料");
        const qint64 a = addGoods(type, "可乐", {{"GoodsNo", "K-01"}});
        const qint64 b = addGoods(type, "雪碧", {{"GoodsNo", "K-02"}});
        const qint64 c = addGoods(type, "芬达", {{"GoodsNo", "F-01"}});
        {
            TFManGoodsLib w({{"chooser", true}, {"ids", QVariantList{a, c}}});
            QCOMPARE(w.model()->rowCount(), 2);
            QCOMPARE(w.countLabel()->text(), QString("记录数：2"));
            // The search stays within the goods handed over.
            w.setScanClock(personClock());
            w.nameBox()->setText("雪碧");
            w.BB_searchClick();
            QCOMPARE(w.model()->rowCount(), 0);
        }
        {
            TFManGoodsLib w({{"chooser", true}, {"number", "K-0"}});
            QCOMPARE(w.numberBox()->text(), QString("K-0"));
            QCOMPARE(w.model()->rowCount(), 2);
            QCOMPARE(w.model()->keyAt(0).toLongLong(), a); // article number order
            QCOMPARE(w.model()->keyAt(1).toLongLong(), b);
        }
        {
            TFManGoodsLib w({{"chooser", true}, {"pinyin", "fd"}});
            QCOMPARE(w.model()->rowCount(), 1);
            QCOMPARE(w.model()->keyAt(0).toLongLong(), c);
        }
    }

    void deleteKeepsGoodsWithSales()
    {
        const qint64 type = addType("饮料");
        const qint64 a = addGoods(type, "可乐");
        const qint64 b = addGoods(type, "雪碧");
        const qint64 c = addGoods(type, "芬达");
        // No sales core yet: the one sales line is written here.
        Sql::run("INSERT INTO S_SaleSlave(SaleNo, GoodsLibId, SaleSlaveAmount) VALUES('202603050001', ?, 1)", {b});
        // Built without arguments, the window is not in chooser mode.
        TFManGoodsLib w;
        w.grid()->selectAllRows();
        QCOMPARE(w.selectedIds().size(), 3);
        // One planned Yes answers the single confirmation that covers all three selected goods.
        m_home->prompt().plan({Prompt::Yes});
        w.BB_deleteClick();
        QVERIFY(m_home->prompt().shown("确定要删除所选记录吗？"));
        // The goods with a sales line is refused by name while the other two are deleted.
        QVERIFY(m_home->prompt().shown("雪碧 已经有销售记录，不能删除！"));
        QVERIFY(!GoodsCatalogue::byId(a));
        QVERIFY(GoodsCatalogue::byId(b));
        QVERIFY(!GoodsCatalogue::byId(c));
        // The list reloads and holds only the goods that survived.
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(w.countLabel()->text(), QString("记录数：1"));

        // No: nothing is deleted.
        m_home->prompt().plan({Prompt::No});
        w.grid()->selectAllRows();
        w.BB_deleteClick();
        QVERIFY(GoodsCatalogue::byId(b));
    }

    void rightL6HidesPrices_data()
    {
        QTest::addColumn<bool>("forbidden");
        QTest::newRow("allowed") << false;
        QTest::newRow("L6") << true;
    }
    void rightL6HidesPrices()
    {
        QFETCH(bool, forbidden);
        // A layout saved by a user who sees every column does not bring them back.
        TFManGoodsLib(QVariantMap()).grid()->saveLayout();
        // A true L6 right hides the last price, purchase price and stock money columns, while the
        // sale price stays visible in both rows.
        DataModule::instance().setRights({{"L6", forbidden}});
        TFManGoodsLib w;
        for (const char *field : {"LastPrice", "BuyNowPrice", "StockMoney"})
            QCOMPARE(w.grid()->view()->isColumnHidden(w.model()->columnOf(field)), forbidden);
        QVERIFY(!w.grid()->view()->isColumnHidden(w.model()->columnOf("GoodsPrice")));
    }

    // ProfitChk in the OTHER section of retailconfig.ini: an absent value or 0 shows the
    // missing-cost warning, and 1 silences it.
    void missingCostWarning_data()
    {
        QTest::addColumn<QString>("profitChk");
        QTest::addColumn<bool>("warned");
        QTest::newRow("no setting") << QString() << true;
        QTest::newRow("ProfitChk=0") << "0" << true;
        QTest::newRow("ProfitChk=1") << "1" << false;
    }
    void missingCostWarning()
    {
        QFETCH(QString, profitChk);
        QFETCH(bool, warned);
        // Removing the file first makes the no-setting row run with no file at all.
        QFile::remove(AppHome::filePath("retailconfig.ini"));
        if (!profitChk.isEmpty())
            IniFile(AppHome::filePath("retailconfig.ini")).writeString("OTHER", "ProfitChk", profitChk);
        // 可乐 ends with a NULL cost, 雪碧 with 0.004 and 芬达 with the helper's 2.0. The warning counts
        // 2, so NULL and 0.004 both count as missing while 2.0 does not.
        const qint64 type = addType("饮料");
        addGoods(type, "可乐", {{"BuyNowPrice", 0.0}});
        addGoods(type, "雪碧", {{"BuyNowPrice", 0.004}});
        addGoods(type, "芬达");
        Sql::run("UPDATE S_GoodsLib SET BuyNowPrice = NULL WHERE GoodsName = '可乐'");
        TFManGoodsLib w;
        QCOMPARE(m_home->prompt().shown("有 2 种商品没有填写成本价，将影响利润统计数据的准确！"), warned);
        // Green marks the same goods; the green button shows them.
        w.BB_greenClick();
        QCOMPARE(w.model()->rowCount(), 2);
        const QVariant fg = w.model()->data(w.model()->index(0, 0), Qt::ForegroundRole);
        QCOMPARE(fg.value<QBrush>().color(), QColor(0, 128, 0));
    }

    // From an empty database through the windows: a category from the tree menu, a goods in it, found again.
    void emptyDatabaseToFoundGoods()
    {
        // editorArgs records what the goods editor was opened with and stays empty until the
        // editor is reached.
        QVariantMap editorArgs;
        WindowRegistry::add("TFEditGoodsType", [](QWidget *, const QVariantMap &) { return new QDialog; });
        WindowRegistry::add("TFEditGoodsLib", [](QWidget *, const QVariantMap &) { return new QDialog; });
        // The opener runs in place of showing a registered window. It adds a category or a goods
        // the way a user saving in each editor would, and returns Accepted, or -1 for any other
        // window name.
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            if (name == "TFEditGoodsType") {
                addType("饮料");
                return int(QDialog::Accepted);
            }
            if (name == "TFEditGoodsLib") {
                editorArgs = args;
                if (args.contains("typeId"))
                    addGoods(args.value("typeId").toLongLong(), "可口可乐", {{"GoodsNo", "K1"}, {"StrDef1", "330ml"}});
                return int(QDialog::Accepted);
            }
            return -1;
        });
        TFManGoodsLib w;
        w.setScanClock(personClock());
        // The tree root is the node for all categories, and with an empty database it has no
        // children.
        QCOMPARE(w.tree()->topLevelItem(0)->text(0), QString("所有商品类别"));
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.countLabel()->text(), QString("记录数：0"));

        // Append with no category selected is refused before the editor is opened.
        w.BB_appendClick();
        QVERIFY(m_home->prompt().shown("请先选择商品类别"));
        QVERIFY(editorArgs.isEmpty());

        // Adding through the tree menu opens the category editor via the opener. The tree then
        // reloads and selects the new category.
        w.typeAddClick();
        QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 1);
        QCOMPARE(w.tree()->currentItem()->text(0), QString("饮料"));
        const qint64 type = w.selectedTypeId();
        QVERIFY(type != 0);

        // Append passes the selected category as typeId, and the list reloads with the goods the
        // opener added.
        w.BB_appendClick();
        QCOMPARE(editorArgs.value("typeId").toLongLong(), type);
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(w.countLabel()->text(), QString("记录数：1"));

        // Found by pinyin from the drop-down, by name and by size, whatever category is selected.
        w.selectType(0);
        QTest::keyClicks(w.pinyinBox(), "kk");
        QCOMPARE(w.pinyinCompleter()->model()->rowCount(), 1);
        // A completer row joins the pinyin initials, the name and the StrDef1 value, four spaces
        // apart. "kk" matches the initials KKKL.
        QCOMPARE(w.pinyinCompleter()->model()->index(0, 0).data().toString(), QString("KKKL    可口可乐    330ml"));
        w.BB_searchClick();
        QCOMPARE(w.model()->rowCount(), 1);
        w.BB_resetClick();
        QCOMPARE(w.pinyinBox()->text(), QString());
        // The size box matches part of StrDef1: 330 finds 330ml, and 500 finds nothing.
        w.sizeBox()->setText("330");
        w.BB_searchClick();
        QCOMPARE(w.model()->rowCount(), 1);
        w.sizeBox()->setText("500");
        w.BB_searchClick();
        QCOMPARE(w.model()->rowCount(), 0);
        w.BB_resetClick();
        // A name search matches inside the name, because 口可 lies in the middle of 可口可乐.
        w.nameBox()->setText("口可");
        w.BB_searchClick();
        QCOMPARE(w.model()->rowCount(), 1);
        const qint64 goods = w.model()->keyAt(0).toLongLong();

        // A double click opens the editor on it.
        editorArgs.clear();
        // rowActivated opens the goods editor with that goods id and the edit title.
        w.rowActivated(0);
        QCOMPARE(editorArgs.value("goodsId").toLongLong(), goods);
        QCOMPARE(editorArgs.value("title").toString(), QString("编辑商品资料"));

        // A category with goods is kept.
        w.selectType(type);
        m_home->prompt().plan({Prompt::Yes});
        w.typeDeleteClick();
        QVERIFY(m_home->prompt().shown("确定要删除类别：饮料　吗？"));
        QVERIFY(m_home->prompt().shown("该商品类别下已经录入商品，不能删除！"));
        QVERIFY(GoodsTypes::byId(type));
    }

    // Here only TFSearchGoodsSale is registered, and among the three detail items only its item is
    // enabled.
    void gridMenuFollowsRegisteredWindows()
    {
        const qint64 type = addType("饮料");
        const qint64 a = addGoods(type, "可乐");
        WindowRegistry::add("TFSearchGoodsSale", [](QWidget *, const QVariantMap &) { return new QDialog; });
        QVariantMap got;
        QString opened;
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            opened = name;
            got = args;
            return int(QDialog::Rejected);
        });
        TFManGoodsLib w;
        w.updateMenus();
        QVERIFY(action(w.gridMenu(), "查看销售明细")->isEnabled());
        QVERIFY(!action(w.gridMenu(), "查看进货明细")->isEnabled());
        QVERIFY(!action(w.gridMenu(), "月份销售统计")->isEnabled());
        QVERIFY(action(w.gridMenu(), "修改")->isEnabled());
        // Triggering passes the current row's goods id to the opened window.
        action(w.gridMenu(), "查看销售明细")->trigger();
        QCOMPARE(opened, QString("TFSearchGoodsSale"));
        QCOMPARE(got.value("goodsId").toLongLong(), a);

        // No rows: nothing to edit or look at.
        w.nameBox()->setText("没有这种");
        w.setScanClock(personClock());
        // A search that matches nothing leaves the grid empty, and then add, edit, delete and
        // sales detail are all disabled.
        w.BB_searchClick();
        w.updateMenus();
        for (const char *text : {"新增", "修改", "删除", "查看销售明细"})
            QVERIFY(!action(w.gridMenu(), text)->isEnabled());
    }

    void layoutAskedAndSavedOnClose()
    {
        {
            TFManGoodsLib w;
            w.show();
            // Resizing a column marks the layout as changed. Closing then asks, and Yes writes the
            // header state to GLGoodsLib.ini under SecDefault/State.
            w.grid()->view()->horizontalHeader()->resizeSection(1, 333);
            m_home->prompt().plan({Prompt::Yes});
            w.reject();
            QVERIFY(m_home->prompt().shown("商品列表布局已经改变，保存当前布局吗？"));
        }
        QVERIFY(IniFile(m_home->file("GLGoodsLib.ini")).hasKey("SecDefault", "State"));
        // A new window reads the saved state, so the column keeps its width of 333.
        TFManGoodsLib again;
        QCOMPARE(again.grid()->view()->horizontalHeader()->sectionSize(1), 333);
        // "恢复默认排列顺序" removes the file, and closing does not write it back.
        again.restoreLayoutClick();
        QVERIFY(m_home->prompt().shown("操作完成，请关闭该窗口重新打开！"));
        QVERIFY(!QFile::exists(m_home->file("GLGoodsLib.ini")));
        again.grid()->view()->horizontalHeader()->resizeSection(1, 200);
        // No answer is planned. After a restore, closing must not write the layout back even
        // though a column was resized.
        m_home->prompt().clear();
        again.reject();
        QVERIFY(!QFile::exists(m_home->file("GLGoodsLib.ini")));
    }
};

QTEST_MAIN(tst_ManGoodsLib)
#include "tst_ManGoodsLib.moc"
