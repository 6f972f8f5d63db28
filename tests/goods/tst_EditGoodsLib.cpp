/*
 * Drives the goods editor dialog through its public slots and widgets as a user would, then checks
 * both what the dialog shows and what lands in S_GoodsLib. Each test gets a fresh TestHome from
 * init(), which also inserts one category whose id is kept in m_type. Tests that open the editor
 * in add mode pass that id as "typeId", and tests that reopen a stored goods pass "goodsId".
 * Message boxes go through the scripted prompt: a test plans its answers before the action that
 * asks, then compares the texts it recorded. Rights a test grants are cleared in cleanup() so they
 * do not reach the next test.
 */
#include "OnDialog.h"
#include "goods/ui/GoodsWindows.h"
#include "goods/ui/TFEditGoodsLib.h"
#include "goods/ui/TFEditGoodsType.h"
#include "goods/ui/TFManGoodsType.h"

#include "TestHome.h"
#include "app/ui/WindowRegistry.h"
#include "common/ListFile.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsLists.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

// The goods editor driven as a user drives it, from an empty database.
class tst_EditGoodsLib : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Id of the category created in init(); it is only valid between init() and cleanup().
    qint64 m_type = 0;

    // The editor's message boxes are answered from this scripted prompt: plan() queues answers in
    // the order the questions come, texts() lists what was shown, and clear() forgets both.
    ScriptedPrompt &prompt() { return m_home->prompt(); }

    // Stores a goods straight through the catalogue, without the editor, so a test can then open
    // it by id.
    qint64 addGoods(const QVariantMap &values)
    {
        // Starts from the catalogue's defaults for a new goods in the test's category, with a
        // fixed start date.
        GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(m_type, QDate(2026, 3, 5));
        g.set("GoodsNo", "S01");
        g.set("GoodsName", "矿泉水");
        g.set("GoodsUnit", "瓶");
        g.set("GoodsPrice", 2.0);
        g.set("BuyNowPrice", 1.2);
        // The caller's values are set after the defaults and so replace them, as GoodsNo does in
        // duplicateNumberAsks.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            g.set(it.key(), it.value());
        return GoodsCatalogue::add(g);
    }
    static QVariant column(qint64 id, const QString &name)
    {
        // The column name is pasted into the SQL text, so only column names written in the tests
        // themselves are passed here.
        return Sql::scalar("SELECT " + name + " FROM S_GoodsLib WHERE GoodsLibId = ?", {id});
    }
    // Puts the text in as typing does (the test keyboard types no Chinese), then leaves the field.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        // QLineEdit::setText does not emit textEdited, so it is emitted here to reach the editor's
        // typing handlers (pinyin, cost fill, stock value). editingFinished then runs the checks
        // made on leaving a field, such as the duplicate-number question.
        emit edit->textEdited(text);
        emit edit->editingFinished();
    }

private slots:
    // Registers the goods windows with WindowRegistry once for the run, so the category editor and
    // the list dialog can be opened by name; cleanupTestCase empties the registry again.
    void initTestCase() { registerGoodsEditorWindows(); }
    void cleanupTestCase() { WindowRegistry::clear(); }
    void init()
    {
        // The previous TestHome is dropped first, so each test starts with its own database and
        // prompt.
        m_home.reset(new TestHome);
        // Every test except addFromEmptyDatabase works in this one category.
        m_type = Sql::lastInsertId(Sql::exec("INSERT INTO S_GoodsType(TypeNo, TypeName) VALUES('01', '饮料')"));
    }
    void cleanup()
    {
        // Rights are held by the DataModule singleton, so a test that granted L6 or L8 would
        // otherwise leave them set for the next test.
        DataModule::instance().setRights({});
        m_home.reset();
    }

    // A first user: the category through the category list, then a goods through the editor.
    void addFromEmptyDatabase()
    {
        // Removes the category init() made, so the category list starts empty, as on a first run.
        Sql::run("DELETE FROM S_GoodsType");
        TFManGoodsType types;
        // The handler is set up before the click because the category editor opens modally inside
        // BB_appendClick; when it appears, onDialog fills in the number and name and saves.
        onDialog<TFEditGoodsType>([](TFEditGoodsType &editor) {
            editor.numberEdit()->setText("01");
            editor.nameEdit()->setText("日用品");
            editor.BB_saveClick();
        });
        types.BB_appendClick();
        QCOMPARE(types.grid()->rowCount(), 1);
        // The grid keeps each category's id in Qt::UserRole of its first column.
        const qint64 typeId = types.grid()->item(0, 0)->data(Qt::UserRole).toLongLong();

        TFEditGoodsLib editor({{"typeId", typeId}});
        QCOMPARE(editor.windowTitle(), QString("编辑商品信息"));
        QVERIFY(editor.isAddMode());
        QVERIFY(!editor.isModified());
        QCOMPARE(editor.categoryBox()->currentText(), QString("日用品"));
        QVERIFY(!editor.button("BB_saleDetail")->isEnabled());
        QVERIFY(!editor.button("BB_buyDetail")->isEnabled());
        type(editor.edit("GoodsNo"), "R001");
        type(editor.edit("GoodsName"), "可口可乐");
        // Pinyin initials are filled in while the name is typed: one upper-case letter per
        // character.
        QCOMPARE(editor.edit("GOODSPY")->text(), QString("KKKL"));
        type(editor.edit("GoodsUnit"), "听");
        type(editor.edit("GoodsPrice"), "3");
        type(editor.edit("LastPrice"), "1.75");
        // The purchase price fills the missing cost; the stock value follows stock and purchase price.
        QCOMPARE(editor.edit("BuyNowPrice")->text(), QString("1.75"));
        type(editor.edit("GoodsStock"), "3");
        // The stock value is stock times purchase price: 3 × 1.75 = 5.25, shown with two decimals.
        QCOMPARE(editor.stockValueEdit()->text(), QString("5.25"));
        type(editor.edit("StrDef3"), "A架");
        QVERIFY(editor.isModified());
        // The only answer is for the "continue with a new record" question that follows the save
        // message; No keeps the saved goods in the editor.
        prompt().plan({Prompt::No}); // no further goods
        editor.BB_saveClick();
        QCOMPARE(prompt().texts(), QStringList({"保存完成！", "继续录入新记录吗？"}));
        // After the save the editor holds the stored goods, so it leaves add mode and goodsId()
        // gives the new row.
        QVERIFY(!editor.isAddMode());
        const qint64 id = editor.goodsId();
        QCOMPARE(column(id, "GoodsName").toString(), QString("可口可乐"));
        QCOMPARE(column(id, "GoodsTypeId").toLongLong(), typeId);
        QCOMPARE(column(id, "GOODSPY").toString(), QString("KKKL"));
        QCOMPARE(column(id, "BuyNowPrice").toDouble(), 1.75);
        QCOMPARE(column(id, "GoodsStock").toDouble(), 3.0);
        // riskyStock was never typed; 1.0 is the default newGoods gives.
        QCOMPARE(column(id, "riskyStock").toDouble(), 1.0);
        // The start date is today's date, compared on its first ten characters so that any time
        // part the column holds is ignored.
        QCOMPARE(column(id, "BeginUpDate").toString().left(10), QDate::currentDate().toString(Qt::ISODate));
        // New unit and position values join their lists.
        QCOMPARE(ListFile::read(GoodsLists::unitFile()), QStringList{"听"});
        QCOMPARE(ListFile::read(GoodsLists::positionFile()), QStringList{"A架"});
        // The unit combo box is reloaded from the list file, so the new unit is its first and only
        // item.
        QCOMPARE(editor.unitBox()->findText("听"), 0);
        // "新增" with nothing changed starts the next goods at once, in the same category.
        prompt().clear();
        // No prompt is expected because nothing has changed since the save.
        editor.BB_appendClick();
        QVERIFY(prompt().texts().isEmpty());
        QVERIFY(editor.isAddMode());
        QCOMPARE(editor.edit("GoodsName")->text(), QString());
        QCOMPARE(editor.categoryBox()->currentData().toLongLong(), typeId);
        // Having saved once, the editor reports Accepted even when it is closed with reject().
        editor.reject();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }

    // Each refusal in its order; a question answered to stop saves nothing.
    void orderedRefusals_data()
    {
        // Each row gives the five fields as text, the answers planned for the questions, the texts
        // the prompt should show, and whether a row gets stored.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QList<Prompt::Answer>>("answers");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("saved");
        const QString noNumber = "您没有填写货号，是否继续？";
        const QString noCost = "您没有填写成本单价，利润统计数据将不准确，返回检查吗？";
        const QString more = "继续录入新记录吗？";
        QTest::newRow("name") << ""
                              << "瓶"
                              << "3"
                              << "A1"
                              << "1" << QList<Prompt::Answer>{} << QStringList{"请填写产品名称！"} << false;
        QTest::newRow("name of spaces") << "  "
                                        << "瓶"
                                        << "3"
                                        << "A1"
                                        << "1" << QList<Prompt::Answer>{} << QStringList{"请填写产品名称！"} << false;
        // With every field after the unit left empty, only the unit message appears: the checks
        // stop at the first refusal, and the unit is checked before the price and the number.
        QTest::newRow("unit") << "水"
                              << ""
                              << ""
                              << ""
                              << "" << QList<Prompt::Answer>{} << QStringList{"请填写单位！"} << false;
        QTest::newRow("retail price") << "水"
                                      << "瓶"
                                      << ""
                                      << ""
                                      << "" << QList<Prompt::Answer>{} << QStringList{"请填写零售单价！"} << false;
        // A missing number raises a question rather than a refusal; answering No stops the save.
        QTest::newRow("number: No stops") << "水"
                                          << "瓶"
                                          << "3"
                                          << ""
                                          << "" << QList<Prompt::Answer>{Prompt::No} << QStringList{noNumber} << false;
        // A cost of "0" counts as missing. Yes to the number question goes on to the cost check,
        // and Yes there returns to the editor without saving.
        QTest::newRow("number: Yes, then cost: Yes goes back")
            << "水"
            << "瓶"
            << "3"
            << ""
            << "0" << QList<Prompt::Answer>{Prompt::Yes, Prompt::Yes} << QStringList{noNumber, noCost} << false;
        // With a number present, only the cost question is asked; No saves, and the second No
        // answers the "continue" question.
        QTest::newRow("cost: No saves") << "水"
                                        << "瓶"
                                        << "3"
                                        << "A1"
                                        << "" << QList<Prompt::Answer>{Prompt::No, Prompt::No}
                                        << QStringList{noCost, "保存完成！", more} << true;
        // The single answer is for the "continue" question after the save message.
        QTest::newRow("all filled") << "水"
                                    << "瓶"
                                    << "3"
                                    << "A1"
                                    << "1" << QList<Prompt::Answer>{Prompt::No} << QStringList{"保存完成！", more}
                                    << true;
    }
    void orderedRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, price);
        QFETCH(QString, number);
        QFETCH(QString, cost);
        QFETCH(QList<Prompt::Answer>, answers);
        QFETCH(QStringList, texts);
        QFETCH(bool, saved);
        TFEditGoodsLib editor({{"typeId", m_type}});
        // Fields are filled with setText only, so no typing handler runs and only the checks made
        // by the save are exercised.
        editor.edit("GoodsName")->setText(name);
        editor.edit("GoodsUnit")->setText(unit);
        editor.edit("GoodsPrice")->setText(price);
        editor.edit("GoodsNo")->setText(number);
        editor.edit("BuyNowPrice")->setText(cost);
        prompt().plan(answers);
        editor.BB_saveClick();
        QCOMPARE(prompt().texts(), texts);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib"), qint64(saved ? 1 : 0));
        // A stored goods leaves add mode; a refused one stays in it.
        QCOMPARE(editor.isAddMode(), !saved);
        if (!saved) {
            // Closing the refused goods asks; Cancel keeps it, No drops it.
            prompt().clear();
            // Cancel keeps the dialog open with its edits, so the second reject() below asks the
            // same question again.
            prompt().plan({Prompt::Cancel});
            editor.reject();
            QCOMPARE(prompt().texts(), QStringList{"商品资料已经被修改，是否保存？"});
            // No closes without saving: the result is Rejected and the table stays empty.
            prompt().plan({Prompt::No});
            editor.reject();
            QCOMPARE(editor.result(), int(QDialog::Rejected));
            QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib"), qint64(0));
        }
    }

    // A write that fails says so and keeps the goods in the editor, to be saved again.
    void saveFailureKeepsTheEdit()
    {
        TFEditGoodsLib editor({{"typeId", m_type}});
        editor.edit("GoodsNo")->setText("F1");
        editor.edit("GoodsName")->setText("饼干");
        editor.edit("GoodsUnit")->setText("包");
        editor.edit("GoodsPrice")->setText("5");
        editor.edit("BuyNowPrice")->setText("3");
        // Renaming the table makes the editor's insert fail without touching its fields.
        Sql::run("ALTER TABLE S_GoodsLib RENAME TO S_GoodsLibAway");
        // save() returns false on a failed write, and the message puts the database error after
        // the fixed prefix.
        QVERIFY(!editor.save());
        QVERIFY(prompt().lastText().startsWith("无法保存。\n\r\n\r保存出错。"));
        QVERIFY(editor.isAddMode());
        QCOMPARE(editor.edit("GoodsName")->text(), QString("饼干"));
        // With the table restored, the same editor contents save; the planned No answers the
        // "continue" question.
        Sql::run("ALTER TABLE S_GoodsLibAway RENAME TO S_GoodsLib");
        prompt().plan({Prompt::No});
        QVERIFY(editor.save());
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib WHERE GoodsName = ?", {"饼干"}), qint64(1));
    }

    // An editor left open while a bill sold some: saving a new name keeps the stock the bill left, and a cost
    // with more decimals than shown is not rounded by being shown.
    void editWritesOnlyChangedColumns()
    {
        // Stock 10 and a cost with five decimals; LastPrice 1.1 gives the stock value checked
        // below.
        const qint64 id = addGoods({{"GoodsStock", 10.0}, {"BuyNowPrice", 1.23456}, {"LastPrice", 1.1}});
        const GoodsCatalogue::Goods loaded = *GoodsCatalogue::byId(id);
        // "goodsId" opens the stored goods in edit mode, and "title" replaces the default window
        // title.
        TFEditGoodsLib editor({{"goodsId", id}, {"title", "修改商品"}});
        QCOMPARE(editor.windowTitle(), QString("修改商品"));
        // No prompt appears on opening because this goods has a cost, unlike in costBackFill.
        QVERIFY(prompt().texts().isEmpty());
        QVERIFY(!editor.isModified());
        QVERIFY(editor.button("BB_append")->isHidden());
        // The cost is shown with the default two decimals, 1.23456 → 1.23, while the stored value
        // keeps all five.
        QCOMPARE(editor.edit("BuyNowPrice")->text(), QString("1.23"));
        // The stock value is 10 × 1.1 = 11.00.
        QCOMPARE(editor.stockValueEdit()->text(), QString("11.00"));
        // Stands for a bill that sold 4 while the editor was open: stock goes from 10 to 6 and the
        // sold quantity from 0 to 4.
        GoodsCatalogue::changeStock(id, -4, 4);
        type(editor.edit("GoodsName"), "矿泉水 550ml");
        // Only the name and its pinyin differ from what was loaded, so only those two columns are
        // written and the stock the bill left is kept.
        QCOMPARE(GoodsCatalogue::changedColumns(loaded, editor.edited()), QStringList({"GoodsName", "GOODSPY"}));
        prompt().plan({Prompt::Yes});
        editor.reject(); // closing asks, Yes saves
        QCOMPARE(prompt().texts(), QStringList({"商品资料已经被修改，是否保存？", "保存完成！"}));
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // 6 and 4 are the counters after the sale, not the 10 and 0 the editor loaded.
        QCOMPARE(column(id, "GoodsStock").toDouble(), 6.0);
        QCOMPARE(column(id, "SaleAmount").toDouble(), 4.0);
        QCOMPARE(column(id, "BuyNowPrice").toDouble(), 1.23456);
        QCOMPARE(column(id, "GoodsName").toString(), QString("矿泉水 550ml"));
    }

    // IntDef1 gives the decimals of the three prices at once; a value out of range shows 2.
    void decimals_data()
    {
        // stored is the IntDef1 written with the goods; chosen is then set in the decimals box.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QStringList>("before"); // retail, purchase, cost
        QTest::addColumn<QStringList>("after");
        // 1.23456 shown with 4 decimals rounds to 1.2346; with 3 decimals it is 1.235, and with 6
        // it is 1.234560.
        QTest::newRow("2 to 4") << QVariant(2) << 4 << QStringList{"3.50", "1.20", "1.23"}
                                << QStringList{"3.5000", "1.2000", "1.2346"};
        QTest::newRow("3 to 6") << QVariant(3) << 6 << QStringList{"3.500", "1.200", "1.235"}
                                << QStringList{"3.500000", "1.200000", "1.234560"};
        // An IntDef1 of 9 is shown with 2 decimals; choosing 3 then reformats all three prices.
        QTest::newRow("out of range reads 2")
            << QVariant(9) << 3 << QStringList{"3.50", "1.20", "1.23"} << QStringList{"3.500", "1.200", "1.235"};
        // A null IntDef1 also reads as 2, so choosing 2 changes nothing that is shown.
        QTest::newRow("null reads 2") << QVariant() << 2 << QStringList{"3.50", "1.20", "1.23"}
                                      << QStringList{"3.50", "1.20", "1.23"};
    }
    void decimals()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, chosen);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const qint64 id =
            addGoods({{"GoodsPrice", 3.5}, {"LastPrice", 1.2}, {"BuyNowPrice", 1.23456}, {"IntDef1", stored}});
        TFEditGoodsLib editor({{"goodsId", id}});
        const auto shown = [&] {
            return QStringList{editor.edit("GoodsPrice")->text(), editor.edit("LastPrice")->text(),
                               editor.edit("BuyNowPrice")->text()};
        };
        QCOMPARE(shown(), before);
        // Changing the spin box reformats the retail, purchase and cost fields together.
        editor.decimalsBox()->setValue(chosen);
        QCOMPARE(shown(), after);
        // A typed price follows the decimals too.
        editor.edit("GoodsPrice")->setText("4.1");
        // The value is picked to differ from the current one so the box really changes; 4.1
        // becomes "4.100" at 3 decimals and "4.10" at 2.
        editor.decimalsBox()->setValue(chosen == 2 ? 3 : 2);
        QCOMPARE(editor.edit("GoodsPrice")->text(), chosen == 2 ? QString("4.100") : QString("4.10"));
        prompt().plan({Prompt::No});
        QVERIFY(editor.save());
        // The chosen number of decimals is saved in IntDef1.
        QCOMPARE(column(id, "IntDef1").toInt(), chosen == 2 ? 3 : 2);
        QCOMPARE(column(id, "GoodsPrice").toDouble(), 4.1);
        QCOMPARE(column(id, "BuyNowPrice").toDouble(), 1.23456); // shown rounded, never written rounded
    }

    // Saving a cost fills the sales lines sold without one and recomputes their bills' profit.
    void costBackFill()
    {
        // A goods with cost 0, which counts as missing, and a second goods that has a cost.
        const qint64 id = addGoods({{"BuyNowPrice", 0.0}});
        const qint64 other = addGoods({{"GoodsName", "面包"}, {"BuyNowPrice", 2.0}});
        // Sales windows come later: the sales are written as a sales bill leaves them.
        Sql::run("INSERT INTO S_SaleMaster(SaleNo, SaleDate, SaleMoney) VALUES('202603050001', '2026-03-05', 30)");
        // Bill 1 holds a line for the goods without a cost (srefdef1 NULL) and a line for the
        // other goods with cost 2; bill 2 holds a line that already has cost 1.5.
        Sql::run("INSERT INTO S_SaleSlave(SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney, srefdef1) "
                 "VALUES('202603050001', ?, 4, 20, NULL)",
                 {id});
        Sql::run("INSERT INTO S_SaleSlave(SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney, srefdef1) "
                 "VALUES('202603050001', ?, 2, 10, 2)",
                 {other});
        Sql::run("INSERT INTO S_SaleMaster(SaleNo, SaleDate, SaleMoney) VALUES('202603050002', '2026-03-05', 5)");
        Sql::run("INSERT INTO S_SaleSlave(SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney, srefdef1) "
                 "VALUES('202603050002', ?, 1, 5, 1.5)",
                 {id});
        TFEditGoodsLib editor({{"goodsId", id}});
        // Opening a goods whose cost is 0 warns at once that the profit figures will be wrong.
        QCOMPARE(prompt().texts(), QStringList{"该商品没有填写成本单价，利润统计数据将不准确！"});
        type(editor.edit("BuyNowPrice"), "2.5");
        // Saving the new cost 2.5 writes it into the sales lines that had none and recomputes the
        // profit of the bills those lines belong to.
        QVERIFY(editor.save());
        QCOMPARE(Sql::scalar("SELECT srefdef1 FROM S_SaleSlave WHERE SaleNo = '202603050001' AND GoodsLibId = ?", {id})
                     .toDouble(),
                 2.5);
        // 20 - 4 * 2.5 + 10 - 2 * 2 = 16, and every line has its cost now.
        QCOMPARE(Sql::scalar("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = '202603050001'").toDouble(), 16.0);
        QCOMPARE(Sql::scalar("SELECT mintDef1 FROM S_SaleMaster WHERE SaleNo = '202603050001'").toInt(), -1);
        // A line that had its cost keeps it.
        QCOMPARE(Sql::scalar("SELECT srefdef1 FROM S_SaleSlave WHERE SaleNo = '202603050002'").toDouble(), 1.5);
    }

    // L6 masks the purchase prices and the stock value and makes stock read-only; L6 or L8 hide the purchase
    // lines. An edit under L6 still saves what the user may change.
    void rights_data()
    {
        // right is the right granted before the editor opens; an empty string grants none.
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<bool>("buyDetailHidden");
        QTest::newRow("none") << "" << false << false;
        QTest::newRow("L6") << "L6" << true << true;
        QTest::newRow("L8") << "L8" << false << true;
    }
    void rights()
    {
        QFETCH(QString, right);
        QFETCH(bool, masked);
        QFETCH(bool, buyDetailHidden);
        // Stock 5 and purchase price 1.1 give the unmasked stock value of 5.50.
        const qint64 id = addGoods({{"GoodsStock", 5.0}, {"LastPrice", 1.1}, {"BuyNowPrice", 1.2}});
        if (!right.isEmpty())
            DataModule::instance().setRights({{right, true}});
        TFEditGoodsLib editor({{"goodsId", id}});
        for (const char *c : {"LastPrice", "BuyNowPrice"}) {
            QCOMPARE(editor.edit(c)->text() == "*", masked);
            QCOMPARE(editor.edit(c)->isReadOnly(), masked);
        }
        QCOMPARE(editor.stockValueEdit()->text(), masked ? QString("*") : QString("5.50"));
        QCOMPARE(editor.edit("GoodsStock")->isReadOnly(), masked);
        // Under L6 the stock itself stays visible; it is only made read-only.
        QCOMPARE(editor.edit("GoodsStock")->text(), QString("5"));
        QCOMPARE(editor.button("BB_buyDetail")->isHidden(), buyDetailHidden);
        QVERIFY(!editor.isModified());
        // Only the remark changes, so the save must not write the masked "*" text back into the
        // price columns.
        type(editor.edit("GoodsRemark"), "促销");
        QVERIFY(editor.save());
        QCOMPARE(column(id, "GoodsRemark").toString(), QString("促销"));
        QCOMPARE(column(id, "LastPrice").toDouble(), 1.1);
        QCOMPARE(column(id, "BuyNowPrice").toDouble(), 1.2);
        // The prices are still masked after the save.
        QCOMPARE(editor.edit("BuyNowPrice")->text() == "*", masked);
    }

    // Leaving an article number another goods has asks once; No puts the user back on the number.
    void duplicateNumberAsks()
    {
        // Another goods already holds the number B7.
        addGoods({{"GoodsNo", "B7"}});
        TFEditGoodsLib editor({{"typeId", m_type}});
        // Answers are used one per question: No for the first B7 question and Yes for the second.
        prompt().plan({Prompt::No, Prompt::Yes});
        // A number no other goods has is accepted without a question.
        type(editor.edit("GoodsNo"), "B8");
        QVERIFY(prompt().texts().isEmpty());
        type(editor.edit("GoodsNo"), "B7");
        QCOMPARE(prompt().texts(), QStringList{"该货号已存在，是否继续？"});
        emit editor.edit("GoodsNo")->editingFinished(); // No: asked again when left again
        emit editor.edit("GoodsNo")->editingFinished(); // Yes: not asked again
        QCOMPARE(prompt().count("该货号已存在，是否继续？"), 2);
    }

    void picture_data()
    {
        QTest::addColumn<QString>("file"); // "": none; "missing", "broken", "tall" (300 x 204), "small" (40 x 30)
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::newRow("none") << ""
                              << "无图片" << QSize();
        QTest::newRow("missing") << "missing"
                                 << "图片文件不存在" << QSize();
        QTest::newRow("not a picture") << "broken"
                                       << "不支持的图片格式" << QSize();
        // Scaling 300 × 204 to a height of 102 gives a width of 300 × 102 / 204 = 150.
        QTest::newRow("tall: 102 high, width in proportion") << "tall"
                                                             << "" << QSize(150, 102);
        // A picture smaller than the thumbnail keeps its own size.
        QTest::newRow("small: as it is") << "small"
                                         << "" << QSize(40, 30);
    }
    void picture()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QSize, size);
        QString path;
        // An empty file name stores no picture path; "missing" stores a path to a file that is
        // never written.
        if (!file.isEmpty()) {
            path = m_home->file(file + ".png");
            if (file == "broken") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                // These bytes are not an image, so loading fails as an unsupported format.
                f.write("not a png");
            } else if (file != "missing") {
                QImage image(file == "tall" ? QSize(300, 204) : QSize(40, 30), QImage::Format_RGB32);
                image.fill(Qt::darkCyan);
                QVERIFY(image.save(path));
            }
        }
        const qint64 id = addGoods({{"GoodsPic", path}});
        TFEditGoodsLib editor({{"goodsId", id}});
        // The label shows a message instead of a pixmap when there is no picture or it cannot be
        // loaded, and shows no text when it has a pixmap.
        QCOMPARE(editor.picture()->text(), text);
        QCOMPARE(editor.picture()->pixmap().isNull() ? QSize() : editor.picture()->pixmap().size(), size);
        // 1001 × 102 / 1000 = 102.102, which is cut to 102, so a nearly square picture gives 102 ×
        // 102.
        QCOMPARE(TFEditGoodsLib::thumbnailSize(QSize(1001, 1000)), QSize(102, 102)); // width truncated
    }

    // "单位" and "陈列位置" open the list dialog on their files with their captions and reload the lists.
    void listButtons()
    {
        QVariantMap opened;
        // The opener stands in for opening a real window: it records the window name and
        // arguments, then writes two items into the list file the dialog was given, as a user
        // editing the list would.
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            opened = args;
            opened.insert("window", name);
            ListFile::write(args.value("file").toString(), {"盒", "箱"});
            return int(QDialog::Accepted);
        });
        // Restores the default opener when the test ends, even after a failed check.
        const auto restore = qScopeGuard([] { WindowRegistry::setOpener({}); });
        TFEditGoodsLib editor({{"typeId", m_type}});
        // Typed before the list is edited, so the test can check that the reload keeps the field's
        // text.
        editor.edit("GoodsUnit")->setText("只");
        editor.BB_unitClick();
        QCOMPARE(opened.value("window").toString(), QString("TFHowSendList"));
        QCOMPARE(opened.value("title").toString(), QString("编辑单位名称"));
        QCOMPARE(opened.value("file").toString(), GoodsLists::unitFile());
        // The unit box now holds the two items the opener wrote.
        QCOMPARE(editor.unitBox()->count(), 2);
        QCOMPARE(editor.edit("GoodsUnit")->text(), QString("只")); // what was typed stays
        editor.BB_whereClick();
        QCOMPARE(opened.value("title").toString(), QString("编辑陈列位置列表"));
        QCOMPARE(opened.value("file").toString(), GoodsLists::positionFile());
        // The position list is reloaded the same way; its second item is the second one written.
        QCOMPARE(editor.positionBox()->itemText(1), QString("箱"));
    }
};

// Creates the QApplication the widgets need and runs the test slots.
QTEST_MAIN(tst_EditGoodsLib)
#include "tst_EditGoodsLib.moc"
