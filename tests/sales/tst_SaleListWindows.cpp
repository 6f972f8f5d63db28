/*
 * Drives the sales windows through their widgets: the bill list, the line search, the paid-default
 * dialog, the salesperson editor and the retail setup. The anonymous-namespace helpers insert
 * customers with SQL, add goods through GoodsCatalogue and save bills through SaleBills, so the
 * windows read rows shaped as real bills. init builds a new TestHome before every test function.
 * cleanup clears the window opener and the rights before destroying that home, so an opener or
 * rights set by one test never reach the next. Prompts are answered by planning replies on the
 * home's prompt before the click that asks, and each test then checks the prompt's recorded texts.
 */
#include "sales/ui/SalesWindows.h"
#include "sales/ui/TFManGoodsSale.h"
#include "sales/ui/TFRetailSetup.h"
#include "sales/ui/TFSaleList.h"
#include "sales/ui/TFSaveConfirm.h"
#include "sales/ui/TFSearchGoodsSale.h"

#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Money.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "sales/SaleBills.h"
#include "sales/SaleSettings.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// Values go in as bound parameters, so a quote in the company needs no escaping. Current and total
// points start at 0. The returned id is the one Sql::lastInsertId reads from the insert.
qint64 addCustomer(const QString &no, const QString &name, const QString &company = QString())
{
    const QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomNo, CustomName, CustomCompany, "
                                                 "NowPoint, totalPoint) VALUES (?, ?, ?, 0, 0)"),
                                  {no, name, company});
    return Sql::lastInsertId(q);
}

// Every goods made here sells at 10 and costs 6. The sums the tests expect rest on that price: 2
// units give 20.00 and 1 unit gives 10.00. Points per unit come from the argument.
qint64 addGoods(const QString &name, double points)
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1);
    g.set("GoodsName", name);
    g.set("GoodsUnit", "个");
    g.set("GoodsPrice", 10);
    g.set("BuyNowPrice", 6);
    g.set("GoodsPoint", points);
    return GoodsCatalogue::add(g);
}

// A bill of one line saved as the bill window saves it.
QString saveBill(qint64 customId, qint64 goodsId, double quantity, bool unpaid)
{
    // The unpaid flag decides whether the bill is stored as outstanding. A bill saved as paid is
    // later expected to carry receipts.
    SaleBills::Bill bill = SaleBills::newBill(customId, unpaid);
    // QList::value(0) yields a default line when newBill made none. An empty optional makes the
    // helper return an empty number, which the tests check for before going on.
    std::optional<SaleBills::Line> line = SaleBills::putGoods(bill.lines.value(0), goodsId, SaleBills::Mode::Retail);
    if (!line)
        return {};
    // The quantity is changed first because money and points are both derived from it. For
    // example, quantity 2 at price 10 gives 20.00, and 2 × 2.5 gives 5 points.
    line->quantity = quantity;
    line->moneyFen = SaleBills::lineMoneyFen(line->quantity, line->price, line->discount);
    line->pointsFen = SaleBills::linePointsFen(line->goodsPoint, line->quantity);
    // Only this one line is kept, replacing whatever lines newBill started with.
    bill.lines = {*line};
    // The tests find their rows by the bill number that save returns.
    return SaleBills::save(bill);
}

double stock(qint64 goodsId)
{
    // Stock is read straight from the goods table so that a bill's save or delete can be checked
    // without the window.
    return Sql::scalar(QStringLiteral("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = ?"), {goodsId}).toDouble();
}

double nowPoint(qint64 customId)
{
    return Sql::scalar(QStringLiteral("SELECT NowPoint FROM S_CustomInfo WHERE CustomID = ?"), {customId}).toDouble();
}

// Rows are found by a linear scan on the bill number because the list's sort decides row order.
// The result is -1 when the bill is not shown.
int rowOf(const PagedQueryModel &model, const QString &saleNo)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.value(row, QStringLiteral("SaleNo")).toString() == saleNo)
            return row;
    return -1;
}

// Only the foreground role of column 0 is read. A row with no brush counts as not red.
bool isRed(const PagedQueryModel &model, int row)
{
    const QVariant v = model.data(model.index(row, 0), Qt::ForegroundRole);
    return v.isValid() && v.value<QBrush>().color() == QColor(Qt::red);
}

} // namespace

// One private slot per window or scenario. m_home is rebuilt for each test function, so every test
// starts from its own home and database.
class tst_SaleListWindows : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;

private slots:
    // The windows are registered once for the whole run. WindowRegistry::open can then find them
    // by class name in the rights test.
    void initTestCase() { registerSalesWindows(); }
    void init() { m_home = std::make_unique<TestHome>(); }
    // The opener and the rights are reset before the home is destroyed, so the next test starts
    // with the default opener and no rights.
    void cleanup()
    {
        WindowRegistry::setOpener({});
        DataModule::instance().setRights({});
        m_home.reset();
    }

    // A first user: the empty list, then bills made through the core show up with their sums and colours, one
    // is marked paid and they are deleted, the paid one only once its receipt is gone.
    void listFromEmptyDatabase()
    {
        // Built on an empty database, the list shows no rows and both sums read 0.00. Printing is
        // disabled and carries a tooltip.
        TFManGoodsSale w;
        QCOMPARE(w.windowTitle(), QStringLiteral("商品销售管理"));
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.receivedLabel()->text(), QStringLiteral("已收款金额：0.00"));
        QCOMPARE(w.outstandingLabel()->text(), QStringLiteral("未收款金额：0.00"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("L_green"))->text(),
                 QStringLiteral("绿色标识为所销售的明细中包含没有登记成本价的商品，将导致利润统计不准确。"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("L_red"))->text(), QStringLiteral("红色标识为未完成收款记录"));
        QVERIFY(!w.button(QStringLiteral("BB_print"))->isEnabled());
        QCOMPARE(w.button(QStringLiteral("BB_print"))->toolTip(), QStringLiteral("尚未开放"));

        // The company contains a quote, so the customer filter below has to treat it as plain
        // text.
        const qint64 customer = addCustomer("C001", "张三", "甲'公司");
        const qint64 pointsGoods = addGoods("苹果", 2.5);
        const qint64 plainGoods = addGoods("梨", 0);
        // Stock is read before the paid bill is saved. The later delete can then be checked to
        // return the two units.
        const double stockBefore = stock(pointsGoods);
        const QString paid = saveBill(customer, pointsGoods, 2, false); // 20.00, 5 points, receipt of 20.00
        const QString unpaid = saveBill(customer, plainGoods, 1, true); // 10.00 outstanding
        QVERIFY(!paid.isEmpty() && !unpaid.isEmpty());
        QCOMPARE(stock(pointsGoods), stockBefore - 2);

        // A filter on part of the company, quote included. Both bills belong to this customer, so
        // both rows show.
        w.edit(QStringLiteral("E_customer"))->setText(QStringLiteral("甲'"));
        w.button(QStringLiteral("BB_query"))->click();
        QCOMPARE(w.model()->rowCount(), 2);
        QCOMPARE(w.receivedLabel()->text(), QStringLiteral("已收款金额：20.00"));
        QCOMPARE(w.outstandingLabel()->text(), QStringLiteral("未收款金额：10.00"));
        // The unpaid bill is painted red and the paid one is not. Rows are looked up by number
        // because order is not fixed here.
        QVERIFY(isRed(*w.model(), rowOf(*w.model(), unpaid)));
        QVERIFY(!isRed(*w.model(), rowOf(*w.model(), paid)));
        // The hover text of a bill lists the goods on its lines.
        QVERIFY(w.hoverTextAt(rowOf(*w.model(), paid)).contains(QStringLiteral("苹果")));

        // "设为已收款": asked first; No leaves the bill as it is.
        w.grid()->setCurrentRow(rowOf(*w.model(), unpaid));
        // The reply is planned before the click because the window asks during the click. No must
        // leave the outstanding sum at 10.00.
        m_home->prompt().plan({Prompt::No});
        w.button(QStringLiteral("BB_paid"))->click();
        QVERIFY(m_home->prompt().shown(QStringLiteral("确定要将该销售单设置为已收款吗？")));
        QCOMPARE(w.outstandingLabel()->text(), QStringLiteral("未收款金额：10.00"));
        m_home->prompt().plan({Prompt::Yes});
        w.button(QStringLiteral("BB_paid"))->click();
        // Yes moves the bill's 10.00 from outstanding to received: 20.00 + 10.00 = 30.00.
        QCOMPARE(w.outstandingLabel()->text(), QStringLiteral("未收款金额：0.00"));
        QCOMPARE(w.receivedLabel()->text(), QStringLiteral("已收款金额：30.00"));
        // After the reload the current row is still the same bill, and that bill is no longer red.
        QCOMPARE(w.model()->value(w.grid()->currentRow(), QStringLiteral("SaleNo")).toString(), unpaid);
        QVERIFY(!isRed(*w.model(), w.grid()->currentRow()));

        // A bill with receipts is refused until they are deleted.
        w.grid()->setCurrentRow(rowOf(*w.model(), paid));
        // The prompt log is cleared so that texts() holds only this delete's two messages: the
        // confirmation, then the refusal because receipts exist.
        m_home->prompt().clear();
        m_home->prompt().plan({Prompt::Yes});
        w.button(QStringLiteral("BB_delete"))->click();
        QCOMPARE(m_home->prompt().texts(), (QStringList{QStringLiteral("确定要删除所选记录吗？"),
                                                        QStringLiteral("该销售单已经录入收款明细，请先删除！")}));
        QCOMPARE(w.model()->rowCount(), 2);
        // The receipts are removed through SaleBills, not the window, before the delete is tried
        // again.
        for (const SaleBills::Receipt &r : SaleBills::receipts(paid))
            SaleBills::removeReceipt(r.id);
        // Points are read now so the delete can be checked to take back the 5 points the bill
        // earned (2 units × 2.5).
        const double pointsBefore = nowPoint(customer);
        m_home->prompt().clear();
        w.grid()->setCurrentRow(rowOf(*w.model(), paid));
        w.button(QStringLiteral("BB_delete"))->click();
        // Because this bill's goods carried points, the message names both the stock and the
        // points change.
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("删除完成，库存改变，积分改变。"));
        QCOMPARE(stock(pointsGoods), stockBefore);
        // The points are compared in fen so that floating-point noise in the stored value does not
        // matter.
        QCOMPARE(Money::toFen(nowPoint(customer)), Money::toFen(pointsBefore - 5));
        QCOMPARE(w.model()->rowCount(), 1);

        // A bill without points says so.
        for (const SaleBills::Receipt &r : SaleBills::receipts(unpaid))
            SaleBills::removeReceipt(r.id);
        // Row 0 is the only bill left, the unpaid one, now without receipts.
        w.grid()->setCurrentRow(0);
        w.button(QStringLiteral("BB_delete"))->click();
        // With no points on the bill, the message names only the stock change.
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("删除完成，库存改变。"));
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.receivedLabel()->text(), QStringLiteral("已收款金额：0.00"));
    }

    // Opened from the customer record: that customer's bills only, the caption names them, a new bill gets them
    // and the list reloads after the bill window was accepted.
    void oneCustomer()
    {
        const qint64 zhang = addCustomer("C001", "张三");
        const qint64 li = addCustomer("C002", "李四");
        const qint64 goods = addGoods("苹果", 0);
        const QString mine = saveBill(zhang, goods, 1, false);
        saveBill(li, goods, 1, false);
        QList<QPair<QString, QVariantMap>> opened;
        QString added;
        // Every open through the registry lands here. The opener records the window name and
        // arguments, saves a new 3-unit unpaid bill for the first customer and returns Accepted.
        // That includes the double click and the second window below, so each open adds a bill.
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            opened << qMakePair(name, args);
            added = saveBill(zhang, goods, 3, true);
            return int(QDialog::Accepted);
        });
        // Given a customId, the window names the customer in its caption, shows only that
        // customer's one bill and disables the customer box.
        TFManGoodsSale w({{QStringLiteral("customId"), zhang}});
        QCOMPARE(w.windowTitle(), QStringLiteral("商品销售记录(客户姓名：张三)"));
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(w.model()->value(0, QStringLiteral("SaleNo")).toString(), mine);
        QVERIFY(!w.edit(QStringLiteral("E_customer"))->isEnabled());
        // Adding passes the customer on to TFEditGoodsSale. Because the opener returns Accepted,
        // the list reloads and shows the new bill, whose 3 × 10.00 is outstanding.
        w.button(QStringLiteral("BB_add"))->click();
        QCOMPARE(opened.value(0).first, QStringLiteral("TFEditGoodsSale"));
        QCOMPARE(opened.value(0).second.value(QStringLiteral("customId")).toLongLong(), zhang);
        QCOMPARE(w.model()->rowCount(), 2);
        QCOMPARE(w.outstandingLabel()->text(), QStringLiteral("未收款金额：30.00"));
        // Double click opens the bill by its number.
        w.grid()->rowActivated(rowOf(*w.model(), mine));
        QCOMPARE(opened.value(1).second.value(QStringLiteral("saleNo")).toString(), mine);
        // The whole list starts a new bill without a customer.
        TFManGoodsSale all;
        all.button(QStringLiteral("BB_add"))->click();
        QCOMPARE(opened.value(2).second.value(QStringLiteral("mode")).toString(), QStringLiteral("new"));
    }

    // Customer B is added before A, so id order and customer-number order differ. The default
    // order is newest bill first. The sort button puts customer number A first, which leaves B's
    // older bill second.
    void sortByCustomerNumber()
    {
        const qint64 b = addCustomer("B", "乙");
        const qint64 a = addCustomer("A", "甲");
        const qint64 goods = addGoods("苹果", 0);
        const QString first = saveBill(b, goods, 1, false);
        const QString second = saveBill(a, goods, 1, false);
        TFManGoodsSale w;
        QCOMPARE(w.model()->value(0, QStringLiteral("SaleNo")).toString(), second); // newest first
        w.button(QStringLiteral("BB_sort"))->click();
        QCOMPARE(w.model()->value(0, QStringLiteral("CustomNo")).toString(), QStringLiteral("A"));
        QCOMPARE(w.model()->value(1, QStringLiteral("SaleNo")).toString(), first);
    }

    // L6 hides the profit and the cost; L15 keeps every sales window shut, also when opened by name.
    void rights()
    {
        // L6 alone hides the profit column in the list but keeps the sale money. In the line
        // search it hides the cost column srefDef1 and disables cost editing.
        DataModule::instance().setRights({{QStringLiteral("L6"), true}});
        {
            TFManGoodsSale w;
            QVERIFY(w.grid()->view()->isColumnHidden(w.model()->columnOf(QStringLiteral("grossProfit"))));
            QVERIFY(!w.grid()->view()->isColumnHidden(w.model()->columnOf(QStringLiteral("SaleMoney"))));
            TFSearchGoodsSale s;
            QVERIFY(s.grid()->view()->isColumnHidden(s.model()->columnOf(QStringLiteral("srefDef1"))));
            QVERIFY(!s.button(QStringLiteral("BB_modiCost"))->isEnabled());
        }
        // With the rights cleared, the profit column shows again, so the hiding depends on L6 at
        // construction time.
        DataModule::instance().setRights({});
        {
            TFManGoodsSale w;
            QVERIFY(!w.grid()->view()->isColumnHidden(w.model()->columnOf(QStringLiteral("grossProfit"))));
        }

        // A bill exists, so the empty lists below show that L15 withholds data rather than that
        // there is none.
        saveBill(addCustomer("C1", "张三"), addGoods("苹果", 0), 1, false);
        DataModule::instance().setRights({{QStringLiteral("L15"), true}});
        // Under L15, each sales window opened by name returns -1, and the only prompt is
        // SaleBills::forbiddenText().
        for (const char *name :
             {"TFManGoodsSale", "TFSearchGoodsSale", "TFRetailSetup", "TFSaveConfirm", "TFSaleList"}) {
            m_home->prompt().clear();
            QCOMPARE(WindowRegistry::open(QLatin1String(name), {}, nullptr), -1);
            QCOMPARE(m_home->prompt().texts(), QStringList{SaleBills::forbiddenText()});
        }
        // Built directly instead of through the registry, the list still loads no rows and
        // disables every action button.
        TFManGoodsSale w;
        QCOMPARE(w.model()->rowCount(), 0);
        for (const char *b : {"BB_add", "BB_view", "BB_paid", "BB_delete", "BB_export"})
            QVERIFY2(!w.button(QLatin1String(b))->isEnabled(), b);
        TFSearchGoodsSale s;
        QCOMPARE(s.model()->rowCount(), 0);
    }

    // The lines of one goods; the cost rewriting opens for the line's goods and the search finds the line again.
    void lineSearch()
    {
        const qint64 customer = addCustomer("C1", "张三");
        const qint64 apple = addGoods("苹果", 0);
        const qint64 pear = addGoods("梨", 0);
        saveBill(customer, apple, 1, false);
        const QString pearBill = saveBill(customer, pear, 2, false);
        saveBill(customer, apple, 3, false);
        QList<QVariantMap> opened;
        // Only TFModiCost openings are recorded, while every open returns Accepted.
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            if (name == QLatin1String("TFModiCost"))
                opened << args;
            return int(QDialog::Accepted);
        });
        // Unfiltered, all three lines show.
        TFSearchGoodsSale all;
        QCOMPARE(all.windowTitle(), QStringLiteral("商品销售明细查询"));
        QCOMPARE(all.model()->rowCount(), 3);
        all.edit(QStringLiteral("E_goodsName"))->setText(QStringLiteral("梨"));
        all.button(QStringLiteral("BB_query"))->click();
        QCOMPARE(all.model()->rowCount(), 1);
        // The goods filter is cleared and queried again, so the pear line is selected from among
        // several rows.
        all.edit(QStringLiteral("E_goodsName"))->clear();
        all.button(QStringLiteral("BB_query"))->click();
        const int row = rowOf(*all.model(), pearBill);
        all.grid()->setCurrentRow(row);
        // Cost editing opens for the goods of the selected line. Afterwards the current row is
        // still on that bill.
        all.button(QStringLiteral("BB_modiCost"))->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].value(QStringLiteral("goodsId")).toLongLong(), pear);
        QCOMPARE(all.model()->value(all.grid()->currentRow(), QStringLiteral("SaleNo")).toString(), pearBill);

        // With a goodsId, only that goods' two lines show and the goods name box is disabled.
        TFSearchGoodsSale one({{QStringLiteral("goodsId"), apple}});
        QCOMPARE(one.model()->rowCount(), 2);
        QVERIFY(!one.edit(QStringLiteral("E_goodsName"))->isEnabled());
    }

    // Paid is the default. Choosing unpaid writes DefaultPay.ini in the home, and SaleSettings
    // then reports new bills as unpaid. Choosing paid again removes the file, so the file's
    // presence carries the setting.
    void saveConfirm()
    {
        {
            TFSaveConfirm w;
            QVERIFY(w.findChild<QRadioButton *>(QStringLiteral("RB_paid"))->isChecked());
            w.findChild<QRadioButton *>(QStringLiteral("RB_unpaid"))->setChecked(true);
            w.findChild<QPushButton *>(QStringLiteral("BB_ok"))->click();
            QCOMPARE(m_home->prompt().lastText(), QStringLiteral("设置完成！"));
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        QVERIFY(QFile::exists(m_home->file(QStringLiteral("DefaultPay.ini"))));
        QVERIFY(SaleSettings::newBillsUnpaid());
        {
            TFSaveConfirm w;
            QVERIFY(w.findChild<QRadioButton *>(QStringLiteral("RB_unpaid"))->isChecked());
            w.findChild<QRadioButton *>(QStringLiteral("RB_paid"))->setChecked(true);
            w.findChild<QPushButton *>(QStringLiteral("BB_ok"))->click();
        }
        QVERIFY(!QFile::exists(m_home->file(QStringLiteral("DefaultPay.ini"))));
    }

    // Three cases. Empty text saves nothing and says nothing changed. Text with padding and blank
    // lines is trimmed to two names, the longer exactly ten characters. An eleven-character name
    // is named in the refusal, and nothing is saved.
    void salespersonList_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("unchanged") << QString() << "没有改动" << QStringList{};
        QTest::newRow("ten characters fit") << "张三\n 一二三四五六七八九十 \n\n"
                                            << "保存完成！" << QStringList{"张三", "一二三四五六七八九十"};
        QTest::newRow("eleven are refused") << "张三\n一二三四五六七八九十一"
                                            << "一二三四五六七八九十一超过了10个字符，请检查。" << QStringList{};
    }
    void salespersonList()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, saved);
        TFSaleList w;
        QCOMPARE(w.windowTitle(), QStringLiteral("编辑业务员"));
        w.memo()->setPlainText(typed);
        w.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
        QCOMPARE(m_home->prompt().lastText(), message);
        QCOMPARE(SaleSettings::salespersons(), saved);
        // The name file exists exactly when some names were saved.
        QCOMPARE(QFile::exists(SaleSettings::nameFile()), !saved.isEmpty());
    }

    // The setup writes both modes, the other options and the template; "恢复原始模板" brings the shipped text back.
    void retailSetup()
    {
        {
            // A new setup starts with the default SMS template in its memo.
            TFRetailSetup w;
            QCOMPARE(w.windowTitle(), QStringLiteral("零售和批发默认设置"));
            QCOMPARE(w.templateMemo()->toPlainText(), SaleSettings::defaultSmsTemplate());
            w.findChild<QComboBox *>(QStringLiteral("CB_retailSend"))->setEditText(QStringLiteral("自提"));
            w.findChild<QComboBox *>(QStringLiteral("CB_wholePay"))->setEditText(QStringLiteral("月结"));
            // Only the wholesale default style is set. The retail style is left alone and is later
            // read back as -1.
            w.findChild<QSpinBox *>(QStringLiteral("SE_wholeStyle"))->setValue(2);
            w.findChild<QComboBox *>(QStringLiteral("CB_amountDec"))->setCurrentIndex(0);
            w.findChild<QCheckBox *>(QStringLiteral("CB_profitChk"))->setChecked(true);
            w.findChild<QCheckBox *>(QStringLiteral("CB_isUseSms"))->setChecked(true);
            w.findChild<QComboBox *>(QStringLiteral("CB_nameType"))->setCurrentIndex(7);
            w.templateMemo()->setPlainText(QStringLiteral("[称呼]，谢谢"));
            w.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        const SaleSettings::Settings s = SaleSettings::load();
        QCOMPARE(s.retail.send, QStringLiteral("自提"));
        // The retail style was never chosen, so it loads as -1.
        QCOMPARE(s.retail.defaultStyle, -1);
        QCOMPARE(s.wholesale.pay, QStringLiteral("月结"));
        QCOMPARE(s.wholesale.defaultStyle, 2);
        QCOMPARE(s.amountDecimals, 0);
        QVERIFY(s.profitCheckOff);
        QVERIFY(s.useSmsTemplate);
        QCOMPARE(s.nameType, 7);
        QCOMPARE(SaleSettings::smsTemplate(), QStringLiteral("[称呼]，谢谢"));
        // The options are stored in retailconfig.ini in the home.
        QVERIFY(QFile::exists(m_home->file(QStringLiteral("retailconfig.ini"))));
        {
            TFRetailSetup w;
            // A second window reads back what the first one saved, including the salutation at
            // index 7.
            QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("CB_retailSend"))->currentText(), QStringLiteral("自提"));
            QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("CB_nameType"))->currentText(),
                     SaleSettings::salutationTypes().value(7));
            // Restore and then save puts the default template back in storage.
            w.findChild<QPushButton *>(QStringLiteral("BB_restore"))->click();
            w.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
        }
        QCOMPARE(SaleSettings::smsTemplate(), SaleSettings::defaultSmsTemplate());
    }
};

QTEST_MAIN(tst_SaleListWindows)
#include "tst_SaleListWindows.moc"
