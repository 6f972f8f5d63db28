/*
 * Exercises the sale bill window TFEditGoodsSale and its dialogs TFCalDiscount, TFModiSaleDetail
 * and CustomerPicker the way a user does. init gives each test a new TestHome, empty rights, the
 * registered sales windows and a category node under which addCustomer files customers; cleanup
 * drops them again. Cells are filled through typeInCell, which sends real key clicks to the cell
 * editor while the window's scan clock reads m_ms, moved 400 ms per key so the typing is not taken
 * for a scanner; putGoods then waits for the goods lookup. Modal dialogs are scripted with
 * onDialog before the click that opens them, and ScriptedPrompt records every message and plays
 * back planned answers.
 */
#include "sales/ui/CustomerPicker.h"
#include "sales/ui/SaleLinesModel.h"
#include "sales/ui/SalesWindows.h"
#include "sales/ui/TFCalDiscount.h"
#include "sales/ui/TFEditGoodsSale.h"
#include "sales/ui/TFModiSaleDetail.h"

#include "OnDialog.h"
#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "common/Money.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "goods/ui/PurchaseLineView.h"
#include "sales/SaleBills.h"
#include "sales/SaleSettings.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// A goods made through the catalogue, with prices and points as a shop fills them in.
qint64 addGoods(const QString &number, const QString &name, double price, double wholesale, double cost, double points,
                double stock = 10)
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1);
    g.set("GoodsNo", number);
    g.set("GoodsName", name);
    // The barcode is "69" followed by the article number.
    g.set("GoodsBar", "69" + number);
    g.set("GoodsUnit", "个");
    g.set("GoodsPrice", price);
    // A wholesale price is set only when positive, so B2 with 0 shows 0.00 under wholesale in
    // wholesaleDefaults.
    if (wholesale > 0)
        g.set("RealDef1", wholesale);
    g.set("BuyNowPrice", cost);
    g.set("GoodsPoint", points);
    const qint64 id = GoodsCatalogue::add(g);
    // Stock defaults to 10, so every sale or take-back is checked as a difference from 10.
    GoodsCatalogue::changeStock(id, stock);
    return id;
}

double stockOf(qint64 id)
{
    return GoodsCatalogue::byId(id)->value("GoodsStock").toDouble();
}

// SaleAmount is the sold quantity; a take-back or a removed line moves it down again.
double soldOf(qint64 id)
{
    return GoodsCatalogue::byId(id)->value("SaleAmount").toDouble();
}

} // namespace

// Stands in for the customer editor: saves the customer it was given and tells its id, as the editor does.
class FakeCustomerEditor : public QDialog
{
    Q_OBJECT
public:
    // Used in pickerAddsACustomer through the WindowRegistry factory; a null save function plays
    // an editor closed without saving.
    FakeCustomerEditor(std::function<qint64()> save, QWidget *parent)
        : QDialog(parent)
        , m_save(std::move(save))
    {
    }
    // Nothing is shown: exec emits saved with the new id when there is a save function and returns
    // Accepted either way, so in the closed-without-saving case the picker's outcome rests on
    // whether saved was emitted.
    int exec() override
    {
        if (m_save)
            emit saved(m_save());
        return QDialog::Accepted;
    }
signals:
    void saved(qint64 customId);

private:
    std::function<qint64()> m_save;
};

class tst_SaleBillWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Fake milliseconds handed to each window's scan clock; typeInCell moves it on before every
    // key.
    qint64 m_ms = 1000000;
    // Category node made in init; addCustomer files every customer under it.
    qint64 m_node = 0;

    ScriptedPrompt &prompt() { return m_home->prompt(); }

    qint64 addCustomer(const QString &name, const QString &mobile = QStringLiteral("13900000001"))
    {
        CustomerRepository::SaveRequest r;
        r.changes = {{QStringLiteral("nodeId"), m_node},
                     {QStringLiteral("CustomName"), name},
                     {QStringLiteral("mobileNo"), mobile}};
        r.mobileChanged = true;
        return CustomerRepository::save(r).customId;
    }

    void showActive(QWidget &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    // Types into a grid cell as a person does (keys well apart, so the scanner buffer lets them through),
    // then Enter.
    void typeInCell(TFEditGoodsSale &w, int row, int column, const QString &text)
    {
        PurchaseLineView *view = w.lineView();
        const QModelIndex index = w.linesModel()->index(row, column);
        // Focus, current index and edit in this order open the cell's editor, which then holds
        // focus and is found through QApplication::focusWidget.
        view->setFocus();
        view->setCurrentIndex(index);
        view->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY2(editor, "the cell opened no editor");
        // Select all and Delete clear the old content first; with empty text the cell is left
        // empty, which saveChecksTheLines uses for a missing quantity.
        editor->selectAll();
        m_ms += 400;
        QTest::keyClick(editor, Qt::Key_Delete);
        for (const QChar c : text) {
            m_ms += 400;
            QTest::keyClick(editor, c.toLatin1());
        }
        m_ms += 400;
        // The QPointer turns null when the editor is deleted, which is how the wait below knows
        // the value was committed.
        const QPointer<QLineEdit> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits an Enter on its next turn and then drops the editor.
        QTRY_VERIFY_WITH_TIMEOUT(!open, 10000);
    }

    // Types an article number into the row's number cell; the window puts the goods on the line.
    void putGoods(TFEditGoodsSale &w, int row, const QString &number)
    {
        typeInCell(w, row, SaleLinesModel::Number, number);
        // The lookup is not instant, so this polls for up to 10 seconds until the line carries the
        // goods number.
        QTRY_VERIFY_WITH_TIMEOUT(w.linesModel()->line(row).goodsNo == number, 10000);
    }

    QString cell(TFEditGoodsSale &w, int row, int column)
    {
        // Gives the cell's display text, the formatted value such as "50.00" or "0.8".
        return w.linesModel()->data(w.linesModel()->index(row, column)).toString();
    }

private slots:
    void init()
    {
        // Each test starts on a new TestHome, so no goods, customers or bills carry over;
        // pickerAddsACustomer relies on an empty customer list.
        m_home.reset(new TestHome);
        DataModule::instance().setRights({});
        Session::setUser(1, QStringLiteral("甲"));
        WindowRegistry::clear();
        registerSalesWindows();
        CategoryTree tree;
        m_node = tree.addSibling(0);
        tree.rename(m_node, QStringLiteral("会员"));
        prompt().clear();
        // Confirmations default to Yes unless a test plans other answers.
        prompt().setDefaultAnswer(Prompt::Yes);
    }
    void cleanup()
    {
        DataModule::instance().setRights({});
        WindowRegistry::clear();
        m_home.reset();
    }

    // From an empty database through the window: two goods sold (the first at money 80 on 2 x 50, which is a
    // discount of 0.8), the second taken back (-2); saving moves stock and sold quantity both ways, gives the
    // customer the signed points on both counters and records the one receipt of the paid bill.
    void sellAndTakeBack()
    {
        const qint64 a = addGoods("A1", "保温杯", 50, 40, 30, 1.5);
        const qint64 b = addGoods("B2", "茶叶", 20, 0, 12, 1);
        const qint64 c = addCustomer(QStringLiteral("王小明"));
        TFEditGoodsSale w({{"customId", c}});
        w.setScanClock([this] { return m_ms; });
        showActive(w);
        QCOMPARE(w.windowTitle(), QString("商品销售登记"));
        QCOMPARE(w.findChild<QLineEdit *>("E_customer")->text(), QString("王小明"));
        QCOMPARE(w.findChild<QLabel *>("L_paid")->text(), QString("已完成"));

        putGoods(w, 0, "A1");
        QCOMPARE(cell(w, 0, SaleLinesModel::Price), QString("50.00"));
        typeInCell(w, 0, SaleLinesModel::Quantity, "2");
        QCOMPARE(w.linesModel()->line(0).moneyFen, qint64(10000));
        // Points follow the quantity: 1.5 x 2 = 3.00.
        QCOMPARE(cell(w, 0, SaleLinesModel::Points), QString("3.00"));
        // 80 typed on 100.00 gives a discount of 80 / 100 = 0.8.
        typeInCell(w, 0, SaleLinesModel::Money, "80");
        QCOMPARE(cell(w, 0, SaleLinesModel::Discount), QString("0.8"));
        QCOMPARE(w.linesModel()->line(0).moneyFen, qint64(8000));

        w.N_addClick();
        putGoods(w, 1, "B2");
        // A negative quantity takes goods back: -2 x 20.00 = -40.00, and points 1 x -2 = -2.00.
        typeInCell(w, 1, SaleLinesModel::Quantity, "-2");
        QCOMPARE(w.linesModel()->line(1).moneyFen, qint64(-4000));
        QCOMPARE(w.linesModel()->line(1).pointsFen, qint64(-200));
        // Totals are 80.00 - 40.00 = 40.00, quantity 2 - 2 = 0, and points 3.00 - 2.00 = 1.00, so
        // the discount lowered the money but not the points.
        QCOMPARE(w.findChild<QLabel *>("L_sumMoney")->text(), QString("金额合计：40.00"));
        QCOMPARE(w.findChild<QLabel *>("L_sumQuantity")->text(), QString("数量合计：0.00"));
        QCOMPARE(w.findChild<QLabel *>("L_sumPoints")->text(), QString("积分合计：1.00"));

        prompt().clear();
        w.BB_saveClick();
        QCOMPARE(prompt().lastText(), QString("保存完成！"));
        QVERIFY(w.isSaved());
        // After saving, the title switches to the viewing one and the retail choice and the
        // whole-bill discount are locked.
        QCOMPARE(w.windowTitle(), QString("查看销售登记单"));
        QVERIFY(!w.findChild<QRadioButton *>("RB_retail")->isEnabled());
        QVERIFY(!w.button("BB_discount")->isVisible());

        // Stock 10 - 2 = 8 for A1 and 10 + 2 = 12 for B2; the sold quantity moves by the same
        // amounts the other way.
        QCOMPARE(stockOf(a), 8.0);
        QCOMPARE(soldOf(a), 2.0);
        QCOMPARE(stockOf(b), 12.0);
        QCOMPARE(soldOf(b), -2.0);
        const SaleBills::Customer customer = SaleBills::customer(c);
        // The net 1.00 point goes onto both the current and the total counter.
        QCOMPARE(customer.nowPointFen, qint64(100));
        QCOMPARE(customer.totalPointFen, qint64(100));
        const QList<SaleBills::Receipt> receipts = SaleBills::receipts(w.billNumber());
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(receipts.first().moneyFen, qint64(4000));
        const SaleBills::Bill saved = *SaleBills::load(w.billNumber());
        QCOMPARE(saved.header.moneyFen, qint64(4000));
        QCOMPARE(saved.header.outstandingFen, qint64(0));
        QCOMPARE(saved.lines.size(), 2);
        QCOMPARE(SaleBills::number(saved.lines.at(0).discount).value_or(0), 0.8);
        // Lines are read-only now: only the line window changes them.
        QVERIFY(!(w.linesModel()->flags(w.linesModel()->index(0, SaleLinesModel::Quantity)) & Qt::ItemIsEditable));
        w.close();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    // Money typed on a line of 2 x 50: the discount it means, none for the full amount, a refusal outside [0, 1]
    // (the line keeps what it had).
    void moneyTypedOnALine_data()
    {
        // An empty typed value means the row types a discount of 1.5 instead of money; an empty
        // message means none is expected.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<qint64>("moneyFen");
        QTest::addColumn<QString>("message");
        QTest::newRow("80 is 0.8") << "80"
                                   << "0.8" << qint64(8000) << QString();
        // 100 is the full 2 x 50.00, so the discount cell is cleared.
        QTest::newRow("100 clears") << "100"
                                    << "" << qint64(10000) << QString();
        // 120 would mean a discount of 1.2, so the line keeps 0.5 and 50.00.
        QTest::newRow("120 refused") << "120"
                                     << "0.5" << qint64(5000)
                                     << "根据您输入的金额计算的折扣已超出范围。\r\n\r\n折扣必须是0和1之间的小数。";
        QTest::newRow("discount 1.5 refused") << ""
                                              << "0.5" << qint64(5000) << "折扣必须是0和1之间的小数！";
    }
    void moneyTypedOnALine()
    {
        QFETCH(QString, typed);
        QFETCH(QString, discount);
        QFETCH(qint64, moneyFen);
        QFETCH(QString, message);
        addGoods("A1", "保温杯", 50, 0, 30, 0);
        TFEditGoodsSale w;
        w.setScanClock([this] { return m_ms; });
        showActive(w);
        putGoods(w, 0, "A1");
        typeInCell(w, 0, SaleLinesModel::Quantity, "2");
        // A discount first, so that "100" visibly clears it and a refusal visibly keeps it.
        typeInCell(w, 0, SaleLinesModel::Discount, "0.5");
        QCOMPARE(w.linesModel()->line(0).moneyFen, qint64(5000));
        prompt().clear();
        if (typed.isEmpty())
            typeInCell(w, 0, SaleLinesModel::Discount, "1.5");
        else
            typeInCell(w, 0, SaleLinesModel::Money, typed);
        // Only a refused row waits for its message; the others check the cells straight away.
        if (!message.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(prompt().lastText(), message, 10000);
        }
        QCOMPARE(cell(w, 0, SaleLinesModel::Discount), discount);
        QCOMPARE(w.linesModel()->line(0).moneyFen, moneyFen);
    }

    // Wholesale takes the wholesale price (0 for a goods without one) and the wholesale default ways.
    void wholesaleDefaults()
    {
        // The settings are saved before the window opens, and the window shows the retail send way
        // at once.
        SaleSettings::Settings s = SaleSettings::load();
        s.retail.send = QStringLiteral("自提");
        s.wholesale.send = QStringLiteral("物流");
        s.wholesale.pay = QStringLiteral("月结");
        QVERIFY(SaleSettings::save(s));
        addGoods("A1", "保温杯", 50, 42.5, 30, 0);
        addGoods("B2", "茶叶", 20, 0, 12, 0);
        TFEditGoodsSale w;
        w.setScanClock([this] { return m_ms; });
        showActive(w);
        QCOMPARE(w.findChild<QComboBox *>("CB_howSend")->currentText(), QString("自提"));
        // Clicking wholesale switches both the send and the pay way to the wholesale defaults.
        w.findChild<QRadioButton *>("RB_wholesale")->click();
        QCOMPARE(w.findChild<QComboBox *>("CB_howSend")->currentText(), QString("物流"));
        QCOMPARE(w.findChild<QComboBox *>("CB_howPay")->currentText(), QString("月结"));
        putGoods(w, 0, "A1");
        // A1 takes its 42.50 wholesale price; one unit by default gives 4250 fen.
        QCOMPARE(cell(w, 0, SaleLinesModel::Price), QString("42.50"));
        QCOMPARE(w.linesModel()->line(0).moneyFen, qint64(4250));
        w.N_addClick();
        putGoods(w, 1, "B2");
        QCOMPARE(cell(w, 1, SaleLinesModel::Price), QString("0.00"));
        w.findChild<QRadioButton *>("RB_retail")->click();
        QCOMPARE(w.findChild<QComboBox *>("CB_howSend")->currentText(), QString("自提"));
    }

    // "批量折扣": the lines are scaled to the new total and add up to it to the fen; the saved bill and its
    // receipt carry that total.
    void wholeBillDiscount()
    {
        addGoods("A1", "保温杯", 10, 0, 5, 0);
        addGoods("B2", "茶叶", 10, 0, 5, 0);
        addGoods("C3", "茶杯", 10, 0, 5, 0);
        const qint64 c = addCustomer(QStringLiteral("李四"));
        TFEditGoodsSale w({{"customId", c}});
        w.setScanClock([this] { return m_ms; });
        showActive(w);
        prompt().clear();
        // With no goods on the bill the discount is refused with a message.
        w.BB_discountClick();
        QCOMPARE(prompt().lastText(), QString("您没有添加销售商品！"));

        const QStringList numbers{"A1", "B2", "C3"};
        for (int row = 0; row < numbers.size(); ++row) {
            if (row > 0)
                w.N_addClick();
            putGoods(w, row, numbers.at(row));
        }
        // Three goods at 10.00, one each: 3000 fen.
        QCOMPARE(w.linesModel()->totalFen(), qint64(3000));
        onDialog<TFCalDiscount>([](TFCalDiscount &d) {
            QCOMPARE(d.oldTotalFen(), qint64(3000));
            // setText does not emit textEdited, so the signal is sent by hand to make the dialog
            // recompute; 20 of 30 gives 0.6667.
            d.newTotalBox()->setText("20");
            emit d.newTotalBox()->textEdited("20");
            QCOMPARE(d.discountBox()->text(), QString("0.6667"));
            // and back: the discount gives the total
            d.discountBox()->setText("0.5");
            emit d.discountBox()->textEdited("0.5");
            QCOMPARE(d.newTotalBox()->text(), QString("15.0000"));
            // The total box goes back to 20 without a signal while the discount box still reads
            // 0.5; the bill still ends at 20.00, so OK applies the new total.
            d.newTotalBox()->setText("20");
            d.BB_okClick();
        });
        w.BB_discountClick();
        QCOMPARE(w.linesModel()->totalFen(), qint64(2000));
        // 2000 fen cannot split evenly over three lines; each is within a fen of 667 and together
        // they still make 2000, e.g. 667 + 667 + 666.
        for (int row = 0; row < 3; ++row)
            QVERIFY(std::abs(w.linesModel()->line(row).moneyFen - 667) <= 1);

        w.BB_saveClick();
        QCOMPARE(prompt().lastText(), QString("保存完成！"));
        const SaleBills::Bill saved = *SaleBills::load(w.billNumber());
        QCOMPARE(saved.header.moneyFen, qint64(2000));
        QCOMPARE(SaleBills::receipts(w.billNumber()).first().moneyFen, qint64(2000));
    }

    // A saved bill changes line by line through TFModiSaleDetail: appending (its refused discount goes back
    // to none), correcting, deleting; stock, points and money follow, and an unpaid remainder clears the
    // paid date.
    void savedBillLines()
    {
        const qint64 a = addGoods("A1", "保温杯", 50, 0, 30, 2);
        const qint64 b = addGoods("B2", "茶叶", 20, 0, 12, 1);
        const qint64 c = addCustomer(QStringLiteral("张三"));
        TFEditGoodsSale w({{"customId", c}});
        w.setScanClock([this] { return m_ms; });
        showActive(w);
        // One A1 at the default quantity of one: stock 10 - 1 = 9 and 50.00 received.
        putGoods(w, 0, "A1");
        w.BB_saveClick();
        QCOMPARE(prompt().lastText(), QString("保存完成！"));
        QCOMPARE(stockOf(a), 9.0);
        QCOMPARE(w.findChild<QLabel *>("L_paid")->text(), QString("已完成"));
        // Once saved, lines are appended through N_append instead of being added with N_add.
        QVERIFY(w.action("N_append")->isVisible());
        QVERIFY(!w.action("N_add")->isVisible());

        onDialog<TFModiSaleDetail>([this](TFModiSaleDetail &d) {
            QCOMPARE(d.windowTitle(), QString("追加销售商品"));
            d.field("E_goodsNo")->setText("B2");
            // returnPressed and textEdited are emitted by hand because setText sends neither; the
            // name, then the money and points fill in.
            emit d.field("E_goodsNo")->returnPressed();
            QCOMPARE(d.field("E_goodsName")->text(), QString("茶叶"));
            d.field("E_amount")->setText("3");
            emit d.field("E_amount")->textEdited("3");
            // 3 x 20.00 = 60.00 and 3 x 1 point = 3.00.
            QCOMPARE(d.field("E_money")->text(), QString("60.00"));
            QCOMPARE(d.field("E_point")->text(), QString("3.00"));
            // 1.5 is refused on editingFinished and the field is emptied, so the line is saved
            // without a discount.
            d.field("E_discount")->setText("1.5");
            emit d.field("E_discount")->editingFinished();
            QCOMPARE(prompt().lastText(), QString("折扣必须是0和1之间的小数！"));
            QCOMPARE(d.field("E_discount")->text(), QString());
            d.BB_saveClick();
            QCOMPARE(prompt().lastText(), QString("保存完成！"));
        });
        w.action("N_append")->trigger();
        QCOMPARE(w.linesModel()->rowCount(), 2);
        // Stock 10 - 3 = 7; points 2 + 3 = 5, kept as 500; money 50.00 + 60.00 = 110.00.
        QCOMPARE(stockOf(b), 7.0);
        QCOMPARE(soldOf(b), 3.0);
        QCOMPARE(SaleBills::customer(c).nowPointFen, qint64(500));
        QCOMPARE(w.header().moneyFen, qint64(11000));
        // 60.00 of the 110.00 is not received: the bill is no longer paid.
        QCOMPARE(w.header().outstandingFen, qint64(6000));
        QCOMPARE(w.findChild<QLabel *>("L_paid")->text(), QString("未完成"));

        // Selects the B2 row so correct and remove act on it.
        w.lineView()->setCurrentIndex(w.linesModel()->index(1, SaleLinesModel::Number));
        onDialog<TFModiSaleDetail>([](TFModiSaleDetail &d) {
            QCOMPARE(d.windowTitle(), QString("修改已销售商品"));
            QVERIFY(d.field("E_goodsNo")->isReadOnly());
            // Corrected to 1 x 20.00 at 0.5 = 10.00: stock back to 9, sold 1, points 2 + 1 = 3,
            // bill 50.00 + 10.00 = 60.00.
            d.field("E_amount")->setText("1");
            d.field("E_discount")->setText("0.5");
            d.BB_saveClick();
        });
        w.action("N_correct")->trigger();
        QCOMPARE(prompt().lastText(), QString("保存完成！"));
        QCOMPARE(stockOf(b), 9.0);
        QCOMPARE(soldOf(b), 1.0);
        QCOMPARE(w.linesModel()->line(1).moneyFen, qint64(1000));
        QCOMPARE(SaleBills::customer(c).nowPointFen, qint64(300));
        QCOMPARE(w.header().moneyFen, qint64(6000));

        // Declining the confirmation leaves both rows in place; only Yes removes the line.
        prompt().plan({Prompt::No});
        w.action("N_remove")->trigger();
        QCOMPARE(w.linesModel()->rowCount(), 2);
        prompt().plan({Prompt::Yes});
        w.action("N_remove")->trigger();
        QCOMPARE(prompt().lastText(), QString("删除完成，库存改变。"));
        QCOMPARE(w.linesModel()->rowCount(), 1);
        // Removing B2 undoes its stock, sold quantity and both point counters, leaving A1's 2.00
        // points.
        QCOMPARE(stockOf(b), 10.0);
        QCOMPARE(soldOf(b), 0.0);
        QCOMPARE(SaleBills::customer(c).nowPointFen, qint64(200));
        QCOMPARE(SaleBills::customer(c).totalPointFen, qint64(200));
        // Back to what was received: paid again.
        QCOMPARE(w.header().moneyFen, qint64(5000));
        QCOMPARE(w.header().outstandingFen, qint64(0));
        QCOMPARE(w.findChild<QLabel *>("L_paid")->text(), QString("已完成"));
    }

    // Saving without a customer opens the picker; choosing none stops with the hint, choosing one (found by a
    // typed part of the name) saves.
    void saveAsksForACustomer_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("none chosen") << false;
        QTest::newRow("chosen in the picker") << true;
    }
    void saveAsksForACustomer()
    {
        QFETCH(bool, choose);
        addGoods("A1", "保温杯", 50, 0, 30, 0);
        addCustomer(QStringLiteral("赵六"), QStringLiteral("13900000002"));
        const qint64 wanted = addCustomer(QStringLiteral("钱七"), QStringLiteral("13900000003"));
        TFEditGoodsSale w;
        w.setScanClock([this] { return m_ms; });
        showActive(w);
        putGoods(w, 0, "A1");
        prompt().clear();
        // Both customers are listed; a part of the name narrows the list to one, and OK is clicked
        // only in the row that chooses.
        onDialog<CustomerPicker>([choose](CustomerPicker &p) {
            QCOMPARE(p.list()->rowCount(), 2);
            p.searchBox()->setText("钱");
            p.BB_searchClick();
            QCOMPARE(p.list()->rowCount(), 1);
            QCOMPARE(p.list()->item(0, 1)->text(), QString("钱七"));
            if (choose)
                p.BB_okClick();
        });
        w.BB_saveClick();
        // Both rows first get the request for a customer; the message after it tells the cases
        // apart.
        QCOMPARE(prompt().texts().first(), QString("请选择客户！"));
        if (choose) {
            QCOMPARE(prompt().lastText(), QString("保存完成！"));
            QCOMPARE(SaleBills::load(w.billNumber())->header.customId, wanted);
        } else {
            QCOMPARE(prompt().lastText(), QString("请点击左边蓝色的“客户”选择客户。"));
            QVERIFY(!w.isSaved());
            // With no customer chosen, no bill header is written at all.
            QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_SaleMaster"), qint64(0));
        }
    }

    // A first sale to a customer not on file: "新增客户" in the picker adds one and takes it; an editor closed
    // without saving leaves the picker open on the list.
    void pickerAddsACustomer_data()
    {
        QTest::addColumn<bool>("saves");
        QTest::newRow("saved") << true;
        QTest::newRow("closed without saving") << false;
    }
    void pickerAddsACustomer()
    {
        QFETCH(bool, saves);
        // The registry now builds FakeCustomerEditor for TFEditPerson, so BB_addClick opens it
        // instead of the real editor.
        WindowRegistry::add(QStringLiteral("TFEditPerson"), [this, saves](QWidget *parent, const QVariantMap &) {
            return new FakeCustomerEditor(
                saves ? std::function<qint64()>([this] { return addCustomer(QStringLiteral("孙八")); }) : nullptr,
                parent);
        });
        CustomerPicker picker;
        QCOMPARE(picker.list()->rowCount(), 0);
        picker.BB_addClick();
        if (saves) {
            // A saved customer is taken and the picker accepted; otherwise nobody is chosen and it
            // is not accepted.
            QCOMPARE(picker.result(), int(QDialog::Accepted));
            QCOMPARE(SaleBills::customer(picker.chosenId()).name, QStringLiteral("孙八"));
        } else {
            QCOMPARE(picker.chosenId(), qint64(0));
            QVERIFY(picker.result() != QDialog::Accepted);
        }
    }

    // A line without goods, price or quantity stops the save with the field's message; a goods without cost
    // only warns.
    void saveChecksTheLines()
    {
        // A cost of 0 makes the save warn about the missing cost.
        addGoods("A1", "保温杯", 50, 0, 0, 0);
        const qint64 c = addCustomer(QStringLiteral("王五"));
        TFEditGoodsSale w({{"customId", c}});
        w.setScanClock([this] { return m_ms; });
        showActive(w);
        // An empty bill first: the save asks for goods.
        w.BB_saveClick();
        QCOMPARE(prompt().lastText(), QString("请选择销售商品！"));
        putGoods(w, 0, "A1");
        // Clearing the quantity stops the save on the quantity.
        typeInCell(w, 0, SaleLinesModel::Quantity, "");
        prompt().clear();
        w.BB_saveClick();
        QCOMPARE(prompt().lastText(), QString("请填写销售数量！"));
        typeInCell(w, 0, SaleLinesModel::Quantity, "1");
        prompt().clear();
        w.BB_saveClick();
        // The missing-cost warning is shown but does not stop the save.
        QVERIFY(prompt().shown("保温杯  的成本单价没有填写，将使利润统计不准确！"));
        QCOMPARE(prompt().lastText(), QString("保存完成！"));
    }

    // Without the right to sell, the window refuses to open, also when the customer record opens it.
    void refusedWithoutTheRight()
    {
        const qint64 c = addCustomer(QStringLiteral("王五"));
        // Setting L15 in the rights refuses both windows below.
        DataModule::instance().setRights({{QStringLiteral("L15"), true}});
        prompt().clear();
        // With no arguments and with a customer id alike, open returns Rejected and shows the
        // forbidden text.
        for (const QVariantMap &args : {QVariantMap(), QVariantMap{{"customId", c}}}) {
            const int result = WindowRegistry::open("TFEditGoodsSale", args);
            QCOMPARE(result, int(QDialog::Rejected));
            QCOMPARE(prompt().lastText(), SaleBills::forbiddenText());
        }
        prompt().clear();
        QCOMPARE(WindowRegistry::open("TFModiSaleDetail", {{"lineId", 1}}), int(QDialog::Rejected));
        QCOMPARE(prompt().lastText(), SaleBills::forbiddenText());
    }
};

// QTEST_MAIN creates the application, and the moc include is needed because both classes here use
// Q_OBJECT inside a .cpp file.
QTEST_MAIN(tst_SaleBillWindow)
#include "tst_SaleBillWindow.moc"
