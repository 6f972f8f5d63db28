/*
 * Drives the purchase windows end to end against a fresh TestHome: the bill editor TFEditGoodsBuy
 * with its line model and view, the bill list TFManGoodsBuy, the line dialog TFModiBuyDetail and
 * the goods-line search TFSearchGoodsBuy. Helpers in the anonymous namespace seed goods, suppliers
 * and saved bills straight through the core and read stock back by SQL, so each window action can
 * be checked against what was stored. init rebuilds the home, empties rights and the window
 * registry, registers the purchase windows and then puts FakeChooserDialog under the goods and
 * supplier chooser names; its recorded arguments and planned answer live in static FakeChooser
 * fields that init resets. Keystrokes are timed on a scanner clock the test advances itself, so
 * quick bursts and slow typing can be told apart.
 */
#include "goods/ui/GoodsWindows.h"
#include "goods/ui/PurchaseLineView.h"
#include "goods/ui/PurchaseLinesModel.h"
#include "goods/ui/TFEditGoodsBuy.h"
#include "goods/ui/TFManGoodsBuy.h"
#include "goods/ui/TFModiBuyDetail.h"
#include "goods/ui/TFSearchGoodsBuy.h"

#include "OnDialog.h"
#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/Money.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsProviders.h"
#include "goods/PurchaseBills.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Stands in for the catalogue and the supplier list in chooser mode: records what it was opened with and
// answers as planned (no answer: the user cancels).
struct FakeChooser {
    // Arguments of each chooser opened since init, in order; tests check that none or exactly one
    // was opened, and with which keys.
    static inline QList<QVariantMap> opened;
    // The id a chooser answers with; when empty, the chooser rejects. An engaged 0 is still
    // accepted, with 0 as the chosen id.
    static inline std::optional<qint64> answer;
    // Run when the supplier chooser opens (a new user adds the first supplier there).
    static inline std::function<qint64()> addProvider;
};

// Registered in place of a chooser window: it logs its arguments when built and answers on the
// next event-loop turn, setting the named property to the chosen id and accepting, or rejecting
// when there is no id.
class FakeChooserDialog : public QDialog
{
public:
    FakeChooserDialog(const QString &property, const QVariantMap &args, QWidget *parent)
        : QDialog(parent)
    {
        FakeChooser::opened << args;
        // The zero-delay timer puts the answer after construction, once the opener is running the
        // dialog, so accept or reject ends that run.
        QTimer::singleShot(0, this, [this, property] {
            std::optional<qint64> id = FakeChooser::answer;
            // Only the supplier chooser runs addProvider, and its result overrides answer, so a
            // test can create the supplier at the moment the chooser opens.
            if (property == QLatin1String("chosenProviderId") && FakeChooser::addProvider)
                id = FakeChooser::addProvider();
            if (!id) {
                reject();
                return;
            }
            // The opener reads the choice back through this dynamic property, chosenGoodsId or
            // chosenProviderId as set by the registry entries in init.
            setProperty(property.toLatin1().constData(), *id);
            accept();
        });
    }
};

// Adds goods through the catalogue with a fixed unit and prices (selling 9.9, last purchase 2.5,
// buy 2.6); entries in more are set afterwards and so override these, as LastPrice 1.125 does for
// the second goods in scannedBillRaisesStock. Returns the new id.
qint64 addGoods(const QString &number, const QString &name, const QString &barcode, const QVariantMap &more = {})
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1);
    g.set("GoodsNo", number);
    g.set("GoodsName", name);
    g.set("GoodsBar", barcode);
    g.set("GoodsUnit", "个");
    g.set("GoodsPrice", 9.9);
    g.set("LastPrice", 2.5);
    g.set("BuyNowPrice", 2.6);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        g.set(it.key(), it.value());
    return GoodsCatalogue::add(g);
}

// Saves a supplier holding only its name and returns the id that GoodsProviders::save gives back.
qint64 addProvider(const QString &name)
{
    GoodsProviders::Provider p;
    p.fields.insert("GProviderName", name);
    return GoodsProviders::save(p);
}

double stockOf(qint64 id)
{
    // Reads stock straight from the table so assertions see the database, not a window's copy; a
    // missing row gives a null variant and so 0.0.
    return Sql::scalar("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = ?", {id}).toDouble();
}

// A saved bill made through the core: one line per (goods, quantity), price 2.00.
QString saveBill(qint64 provider, const QList<std::pair<qint64, double>> &lines, const QString &paid = QString(),
                 const QDate &date = Clock::current().today())
{
    // The lines are cleared so the bill holds exactly the given pairs, whatever newBill put there.
    PurchaseBills::Bill bill = PurchaseBills::newBill(date);
    bill.header.providerId = provider;
    bill.header.paidDate = paid;
    bill.lines.clear();
    for (const auto &[goods, quantity] : lines) {
        // putGoods fills the goods fields on an empty line; its result is dereferenced, so the
        // goods id must exist.
        PurchaseBills::Line l = *PurchaseBills::putGoods(PurchaseBills::Line(), goods);
        l.quantity = quantity;
        l.price = 2.0;
        l.cost = 2.0;
        // Money comes from the core's own rule, e.g. 5 at 2.00 gives 10.00, so saved totals match
        // what the windows compute.
        l.money = PurchaseBills::lineMoney(l.quantity, l.price);
        bill.lines << l;
    }
    // Returns the number the core gave the bill, which tests then use to open and find it.
    return PurchaseBills::save(bill);
}

// Linear search of the loaded rows for a bill number; gives -1 when it is not among them, and
// callers pass that on as is.
int rowOfBill(const PagedQueryModel &model, const QString &number)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.value(row, "BuyNo").toString() == number)
            return row;
    return -1;
}

} // namespace

// Each test owns its TestHome through m_home from init to cleanup; prompt() reaches its scripted
// prompt, which records the messages shown and answers from a plan.
class tst_PurchaseWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Fake scanner time in milliseconds, handed to the editor through setScanClock; only type,
    // enter and scan move it, always forward.
    qint64 m_ms = 1000000;

    ScriptedPrompt &prompt() { return m_home->prompt(); }

    // Keys into whatever has the focus, each at the given gap on the window's scanner clock.
    void type(const QString &text, qint64 gapMs)
    {
        // The gap is added before each key, so even the first key of a call comes gapMs after the
        // previous input.
        for (const QChar c : text) {
            m_ms += gapMs;
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            // toLatin1 turns each character into the single-byte key keyClick takes; the codes and
            // quantities typed here are digits and a dot.
            QTest::keyClick(focus, c.toLatin1());
        }
    }
    void enter(qint64 gapMs)
    {
        m_ms += gapMs;
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_Return);
    }
    // Example: scanning 6901001 puts the first digit 1000 ms after earlier input, then the other
    // six digits and Enter 30 ms apart each.
    void scan(const QString &code)
    {
        m_ms += 1000; // well apart from whatever came before
        type(code.left(1), 0);
        type(code.mid(1), 30);
        enter(30);
    }
    void showActive(QWidget &w)
    {
        w.show();
        // Key clicks go to QApplication::focusWidget, which needs the window active; waiting here
        // keeps type from finding no focus.
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

private slots:
    // Each test starts on a fresh home; rights are emptied and the registry rebuilt, and the two
    // chooser fakes are added last, after registerPurchaseWindows.
    void init()
    {
        m_home.reset(new TestHome);
        DataModule::instance().setRights({});
        WindowRegistry::clear();
        registerPurchaseWindows();
        FakeChooser::opened.clear();
        FakeChooser::answer.reset();
        FakeChooser::addProvider = nullptr;
        WindowRegistry::add("TFManGoodsLib", [](QWidget *parent, const QVariantMap &args) {
            return new FakeChooserDialog("chosenGoodsId", args, parent);
        });
        WindowRegistry::add("TFManProvider", [](QWidget *parent, const QVariantMap &args) {
            return new FakeChooserDialog("chosenProviderId", args, parent);
        });
    }
    // Rights and registry are reset before the home is dropped, so none of this test's state
    // reaches the next one.
    void cleanup()
    {
        DataModule::instance().setRights({});
        WindowRegistry::clear();
        m_home.reset();
    }

    // From an empty database: scan three goods onto a new bill, fill the quantities, add the first supplier
    // from the supplier chooser, save; the stock rises and the list shows the bill.
    void scannedBillRaisesStock()
    {
        // The three goods differ by barcode; the second also overrides LastPrice and sets IntDef1
        // to 3.
        const qint64 a = addGoods("A-1", "红苹果", "6901001");
        const qint64 b = addGoods("B-2", "香蕉", "6901002", {{"IntDef1", 3}, {"LastPrice", 1.125}});
        const qint64 c = addGoods("C-3", "橙子", "6901003");
        TFEditGoodsBuy w;
        // The clock lambda captures this, so the window reads m_ms as the test advances it.
        w.setScanClock([this] { return m_ms; });
        showActive(w);
        QCOMPARE(w.windowTitle(), QString("商品入库登记"));
        // A new bill is paid today unless the user clears the payment date.
        QCOMPARE(w.findChild<QLabel *>("L_paid")->text(), QString("已付款"));
        // Scans go to the line view, which must hold focus for keys to become lines.
        w.lineView()->setFocus();

        for (const QString code : {"6901001", "6901002", "6901003"})
            scan(code);
        PurchaseLinesModel *lines = w.linesModel();
        // Scans may be handled later than the key clicks, hence the retrying comparisons; waiting
        // for the third goods id makes sure the last scan has finished.
        QTRY_COMPARE_WITH_TIMEOUT(lines->rowCount(), 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(lines->line(2).goodsId, c, 10000);
        QCOMPARE(lines->line(0).goodsId, a);
        QCOMPARE(lines->line(1).goodsId, b);
        // Nothing the scanner typed stayed in a cell.
        QVERIFY(lines->line(0).quantity.isNull());
        // The goods' LastPrice becomes the line price: 1.125 from the extra field here, 2.5 from
        // addGoods' default on the first line.
        QCOMPARE(lines->line(1).price.toDouble(), 1.125);
        // The goods with three decimals widened the bill's price display.
        QCOMPARE(lines->index(1, PurchaseLinesModel::Price).data().toString(), QString("1.125"));
        QCOMPARE(lines->index(0, PurchaseLinesModel::Price).data().toString(), QString("2.500"));

        // A scanned code that no goods has.
        scan("999999");
        QTRY_VERIFY_WITH_TIMEOUT(prompt().shown("该商品不存在！"), 10000);
        QCOMPARE(lines->rowCount(), 3);

        // Quantities typed as a person types: Enter moves on, the money follows.
        const QList<QString> quantities{"10", "4", "2.5"};
        for (int row = 0; row < 3; ++row) {
            w.lineView()->setCurrentIndex(lines->index(row, PurchaseLinesModel::Quantity));
            w.lineView()->setFocus();
            // A 400 ms gap per key counts as typing, so the digits stay in the quantity cell.
            type(quantities[row], 400);
            enter(400);
            // Enter on the quantity moves the current cell to the price column; waiting for that
            // shows the edit was committed.
            QTRY_COMPARE_WITH_TIMEOUT(w.lineView()->currentIndex().column(), int(PurchaseLinesModel::Price), 10000);
        }
        // Money is checked in fen: 10 x 2.5 = 25.00 is 2500, 2.5 x 2.5 = 6.25 is 625, and the
        // total 25.00 + 4.50 + 6.25 = 35.75.
        QCOMPARE(Money::toFen(lines->line(0).money), 2500);
        QCOMPARE(Money::toFen(lines->line(1).money), 450); // 4 x 1.125 = 4.50
        QCOMPARE(Money::toFen(lines->line(2).money), 625);
        QCOMPARE(w.findChild<QLabel *>("L_total")->text(), QString("入库金额合计：35.75"));

        // No supplier yet: refused, nothing written.
        w.button("BB_save")->click();
        QCOMPARE(prompt().lastText(), QString("请选择供应商！"));
        QCOMPARE(stockOf(a), 0.0);

        // The supplier is created when the chooser opens and its id is the answer; the combo must
        // then list and select it.
        FakeChooser::addProvider = [] { return addProvider("东方果业"); };
        w.button("BB_provider")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QComboBox *>("CB_provider")->currentText(), QString("东方果业"), 10000);

        w.button("BB_save")->click();
        QCOMPARE(prompt().lastText(), QString("保存完成！"));
        // Each line's quantity lands on its own goods' stock: 10, 4 and 2.5.
        QCOMPARE(stockOf(a), 10.0);
        QCOMPARE(stockOf(b), 4.0);
        QCOMPARE(stockOf(c), 2.5);
        // After saving the window turns to view mode: save off, modify on, the view title, and a
        // read-only model keeping the three lines, now with ids from the database.
        QVERIFY(w.isSaved());
        QVERIFY(!w.button("BB_save")->isEnabled());
        QVERIFY(w.button("BB_modify")->isEnabled());
        QCOMPARE(w.windowTitle(), QString("查看入库登记单"));
        QVERIFY(!lines->isEditable());
        QCOMPARE(lines->rowCount(), 3);
        QVERIFY(lines->line(0).id > 0);
        QVERIFY(!w.billNumber().isEmpty());
        QCOMPARE(w.findChild<QLineEdit *>("E_buyNo")->text(), w.billNumber());
        // A saved bill takes no more scans.
        w.activateWindow(); // the supplier chooser had the keyboard last
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.lineView()->setFocus();
        // A scan on the saved bill must add no row.
        scan("6901001");
        QCoreApplication::processEvents(); // a queued scan would run here
        QCOMPARE(lines->rowCount(), 3);

        // The list built afterwards loads from the database and finds the one saved bill under the
        // number the editor shows.
        TFManGoodsBuy list;
        QCOMPARE(list.model()->rowCount(), 1);
        QCOMPARE(list.model()->value(0, "BuyNo").toString(), w.billNumber());
        QCOMPARE(list.countLabel()->text(), QString("记录数：1"));
    }

    // Rows type text into the number or name cell. chooserBox names the chooser argument that must
    // carry the typed text, or ids for the list of exact matches; choose makes the chooser answer
    // with the id of goods, otherwise it cancels.
    void typedGoodsFindTheirGoods_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chooserBox"); // empty: no chooser; "ids": the chooser on the exact matches
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("goods"); // the number of the goods that ends on the line; empty: none
        QTest::addColumn<QString>("message");
        const int number = PurchaseLinesModel::Number;
        const int name = PurchaseLinesModel::Name;
        QTest::newRow("number, one") << number << "A-1"
                                     << "" << false << "A-1"
                                     << "";
        QTest::newRow("number, several") << number << "D-4"
                                         << "ids" << true << "D-4"
                                         << "";
        QTest::newRow("number, contained, chosen") << number << "C-"
                                                   << "number" << true << "C-3"
                                                   << "";
        QTest::newRow("number, contained, cancelled") << number << "C-"
                                                      << "number" << false << ""
                                                      << "该货号不存在！";
        QTest::newRow("number, nowhere") << number << "ZZ"
                                         << "" << false << ""
                                         << "该货号不存在！";
        QTest::newRow("name, one") << name << "红苹果"
                                   << "" << false << "A-1"
                                   << "";
        QTest::newRow("name, contained, cancelled") << name << "苹"
                                                    << "name" << false << ""
                                                    << "该商品不存在！";
        QTest::newRow("pinyin, one, any case") << name << "hpg"
                                               << "" << false << "A-1"
                                               << "";
        // Upper-case PG is found in two names, so the chooser opens with the text under the pinyin
        // key and C-3 is picked.
        QTest::newRow("pinyin, contained") << name << "PG"
                                           << "pinyin" << true << "C-3"
                                           << "";
        QTest::newRow("pinyin, nowhere") << name << "QQQ"
                                         << "" << false << ""
                                         << "该商品不存在！";
    }
    void typedGoodsFindTheirGoods()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, chooserBox);
        QFETCH(bool, choose);
        QFETCH(QString, goods);
        QFETCH(QString, message);
        QHash<QString, qint64> ids;
        // Two goods share the number D-4, so an exact number can match twice; the names of A-1 and
        // C-3 share a character, so part of a name can match two goods.
        ids["A-1"] = addGoods("A-1", "红苹果", "1");
        ids["C-3"] = addGoods("C-3", "青苹果干", "3");
        const qint64 d1 = addGoods("D-4", "葡萄", "4");
        ids["D-4"] = addGoods("D-4", "提子", "5");
        // With choose false, answer stays empty from init and any chooser that opens cancels.
        if (choose)
            FakeChooser::answer = goods.isEmpty() ? 0 : ids.value(goods);

        TFEditGoodsBuy w;
        PurchaseLinesModel *lines = w.linesModel();
        // setData returns false even on a hit: the typed text never stays in the cell, the lookup
        // replaces the line's goods instead.
        QVERIFY(!lines->setData(lines->index(0, column), typed)); // the cell keeps the goods, not the text
        // Waits for either outcome the rows expect: a goods on the line or a prompt shown.
        QTRY_VERIFY_WITH_TIMEOUT(lines->line(0).goodsId != 0 || !prompt().texts().isEmpty(), 10000);

        if (chooserBox.isEmpty()) {
            QVERIFY(FakeChooser::opened.isEmpty());
        } else {
            QCOMPARE(FakeChooser::opened.size(), 1);
            const QVariantMap args = FakeChooser::opened.first();
            QVERIFY(args.value("chooser").toBool());
            if (chooserBox == "ids")
                QCOMPARE(args.value("ids").toList(), QVariantList({d1, ids["D-4"]}));
            else
                QCOMPARE(args.value(chooserBox).toString(), typed);
        }
        QCOMPARE(lines->line(0).goodsId, goods.isEmpty() ? 0 : ids.value(goods));
        QCOMPARE(prompt().lastText(), message);
        if (!goods.isEmpty()) {
            QCOMPARE(lines->line(0).goodsNo, goods);
            // A found goods moves the cursor on to the quantity; a miss leaves it on the typed
            // cell.
            QCOMPARE(w.lineView()->currentIndex().column(), int(PurchaseLinesModel::Quantity));
        } else {
            QCOMPARE(w.lineView()->currentIndex().column(), column);
        }
    }

    // Each row leaves one field of the second line wrong; column is the cell the cursor must end
    // on.
    void newBillRefusalsPointAtTheLine_data()
    {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QVariant>("cost");
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("column");
        QTest::newRow("no cost although a price")
            << QVariant(2.0) << QVariant() << QVariant(1.0) << "不填写成本单价，销售利润统计将不准确，请填写！"
            << int(PurchaseLinesModel::Cost);
        QTest::newRow("no quantity") << QVariant(2.0) << QVariant(2.0) << QVariant() << "请填写入库数量！"
                                     << int(PurchaseLinesModel::Quantity);
        QTest::newRow("no price") << QVariant() << QVariant(2.0) << QVariant(1.0) << "请填写采购单价！"
                                  << int(PurchaseLinesModel::Price);
    }
    void newBillRefusalsPointAtTheLine()
    {
        QFETCH(QVariant, price);
        QFETCH(QVariant, cost);
        QFETCH(QVariant, quantity);
        QFETCH(QString, message);
        QFETCH(int, column);
        const qint64 g = addGoods("A-1", "红苹果", "1");
        addProvider("东方果业");
        TFEditGoodsBuy w;
        // Selecting the only supplier gets past the supplier check so the line checks are reached.
        w.findChild<QComboBox *>("CB_provider")->setCurrentIndex(0);
        PurchaseLinesModel *lines = w.linesModel();
        // A good first line, the faulty one second.
        PurchaseBills::Line good = *PurchaseBills::putGoods(PurchaseBills::Line(), g);
        good.quantity = 1.0;
        // The first line is set to pass, so any refusal must point at row 1 rather than stop at
        // row 0.
        lines->setLine(0, good);
        lines->appendLine();
        PurchaseBills::Line bad = *PurchaseBills::putGoods(PurchaseBills::Line(), g);
        bad.price = price;
        bad.cost = cost;
        bad.quantity = quantity;
        lines->setLine(1, bad);
        w.button("BB_save")->click();
        QCOMPARE(prompt().lastText(), message);
        // The cursor lands on the faulty row and cell, and neither the bill nor the stock is
        // written.
        QCOMPARE(w.lineView()->currentIndex().row(), 1);
        QCOMPARE(w.lineView()->currentIndex().column(), column);
        QVERIFY(!w.isSaved());
        QCOMPARE(stockOf(g), 0.0);
    }

    // A saved bill is read-only; "修改" then "保存修改" writes the header only: filling the payment date
    // makes an unpaid bill paid, and its row leaves the unpaid list and its red.
    void modifyingTheHeaderPaysTheBill()
    {
        const qint64 g = addGoods("A-1", "红苹果", "1");
        const qint64 p = addProvider("东方果业");
        // No payment date is given, so the bill is unpaid and its list row is drawn red.
        const QString number = saveBill(p, {{g, 5}});
        QCOMPARE(stockOf(g), 5.0);

        TFManGoodsBuy list;
        const int row = rowOfBill(*list.model(), number);
        QVERIFY(row >= 0);
        QCOMPARE(list.model()->data(list.model()->index(row, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        list.findChild<QCheckBox *>("CB_unpaid")->setChecked(true); // runs the search
        QCOMPARE(list.model()->rowCount(), 1);

        // Opening with buyNo loads an existing bill in view mode: header fields and supplier
        // locked, line cells not editable.
        TFEditGoodsBuy w({{"buyNo", number}});
        QCOMPARE(w.windowTitle(), QString("查看入库登记单"));
        QVERIFY(w.isSaved());
        auto *paid = w.findChild<QLineEdit *>("E_payDate");
        auto *subject = w.findChild<QLineEdit *>("E_subject");
        QVERIFY(paid->isReadOnly());
        QVERIFY(subject->isReadOnly());
        QVERIFY(!w.findChild<QComboBox *>("CB_provider")->isEnabled());
        QVERIFY(!w.linesModel()
                     ->flags(w.linesModel()->index(0, PurchaseLinesModel::Quantity))
                     .testFlag(Qt::ItemIsEditable));
        QCOMPARE(w.findChild<QLabel *>("L_paid")->text(), QString("未付款"));
        QVERIFY(!w.button("BB_saveModify")->isEnabled());

        w.button("BB_modify")->click();
        QVERIFY(!paid->isReadOnly());
        QVERIFY(w.button("BB_saveModify")->isEnabled());
        // Not a date: refused, nothing written.
        paid->setText("昨天");
        QCOMPARE(w.findChild<QLabel *>("L_paid")->text(), QString("已付款"));
        w.button("BB_saveModify")->click();
        // Only the start of the refusal, the field's name, is checked.
        QVERIFY(prompt().lastText().startsWith("付款日期"));
        // A date typed without leading zeros is accepted and stored zero-padded, as the load below
        // shows.
        paid->setText("2026-3-9");
        subject->setText("三月进货");
        w.button("BB_saveModify")->click();
        QCOMPARE(prompt().lastText(), QString("修改生效。"));
        QVERIFY(paid->isReadOnly());
        QCOMPARE(stockOf(g), 5.0); // the lines were not written again

        // Reloading through the core confirms the new header and the single line left as it was.
        const auto saved = PurchaseBills::load(number);
        QVERIFY(saved);
        QCOMPARE(saved->header.paidDate, QString("2026-03-09"));
        QCOMPARE(saved->header.subject, QString("三月进货"));
        QCOMPARE(saved->lines.size(), 1);

        // The unpaid filter is still on, so the requery drops the now paid bill; clearing the
        // filter brings the row back, no longer red.
        list.BB_queryClick();
        QCOMPARE(list.model()->rowCount(), 0);
        list.findChild<QCheckBox *>("CB_unpaid")->setChecked(false);
        QCOMPARE(list.model()->rowCount(), 1);
        QVERIFY(list.model()->data(list.model()->index(0, 0), Qt::ForegroundRole).value<QColor>() != QColor(Qt::red));
    }

    // The line menu of a saved bill: append, correct and delete one line each, the stock following.
    void savedLinesChangeThroughTheLineWindow()
    {
        const qint64 a = addGoods("A-1", "红苹果", "1");
        const qint64 b = addGoods("B-2", "香蕉", "2");
        const qint64 p = addProvider("东方果业");
        const QString number = saveBill(p, {{a, 10}});
        TFEditGoodsBuy w({{"buyNo", number}});
        showActive(w);
        // On a saved bill the line menu offers append rather than add.
        QVERIFY(!w.lineAction("N_add")->isVisible());
        QVERIFY(w.lineAction("N_append")->isVisible());

        // Append 4 of B at 2.5: refused without a price first.
        onDialog<TFModiBuyDetail>([&](TFModiBuyDetail &d) {
            QCOMPARE(d.windowTitle(), QString("追加入库商品"));
            d.field("E_goodsNo")->setText("B-2");
            // Enter in the number field looks the goods up and fills the dialog's line.
            QTest::keyClick(d.field("E_goodsNo"), Qt::Key_Return);
            QCOMPARE(d.line().goodsId, b);
            d.field("E_amount")->setText("4");
            d.field("E_price")->clear();
            d.button("BB_save")->click();
            QCOMPARE(prompt().lastText(), QString("请填写入库单价！"));
            // The money field follows the typed price: 4 x 2.5 shows 10.00.
            QTest::keyClicks(d.field("E_price"), "2.5");
            QCOMPARE(d.field("E_money")->text(), QString("10.00"));
            d.button("BB_save")->click();
            QCOMPARE(prompt().lastText(), QString("保存完成！"));
            // After saving, the dialog locks its fields and button; the appended line already
            // counts in stock when the action returns.
            QVERIFY(d.field("E_amount")->isReadOnly());
            QVERIFY(!d.button("BB_save")->isEnabled());
        });
        w.lineAction("N_append")->trigger();
        QCOMPARE(stockOf(b), 4.0);
        QCOMPARE(w.linesModel()->rowCount(), 2);
        QCOMPARE(w.lineView()->currentIndex().row(), 1);
        QCOMPARE(w.linesModel()->line(1).goodsId, b);

        // Correct the first line from 10 to 7.
        w.lineView()->setCurrentIndex(w.linesModel()->index(0, 1));
        onDialog<TFModiBuyDetail>([&](TFModiBuyDetail &d) {
            QCOMPARE(d.windowTitle(), QString("修改已入库商品"));
            QVERIFY(d.field("E_goodsNo")->isReadOnly());
            QCOMPARE(d.field("E_amount")->text(), QString("10"));
            d.field("E_amount")->setText("7");
            d.button("BB_save")->click();
            QCOMPARE(prompt().lastText(), QString("保存完成！"));
        });
        w.lineAction("N_correct")->trigger();
        QCOMPARE(stockOf(a), 7.0);
        QCOMPARE(w.linesModel()->line(0).quantity.toDouble(), 7.0);
        QCOMPARE(PurchaseBills::load(number)->header.money, 24.0); // 7 x 2 + 4 x 2.5

        // Delete the appended line: No keeps it, Yes removes it and its stock.
        w.lineView()->setCurrentIndex(w.linesModel()->index(1, 1));
        // Prompts are answered from the plan: No first keeps the line and its stock, then Yes
        // removes both.
        prompt().plan({Prompt::No});
        w.lineAction("N_remove")->trigger();
        QCOMPARE(w.linesModel()->rowCount(), 2);
        QCOMPARE(stockOf(b), 4.0);
        prompt().plan({Prompt::Yes});
        w.lineAction("N_remove")->trigger();
        QCOMPARE(prompt().lastText(), QString("删除完成，库存改变。"));
        QCOMPARE(w.linesModel()->rowCount(), 1);
        QCOMPARE(stockOf(b), 0.0);

        // Closing after a change tells the list to reload.
        w.reject();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    // Deleting a bill from the list takes back its stock; viewing relocates the bill afterwards.
    void listDeletesAndRelocates()
    {
        const qint64 a = addGoods("A-1", "红苹果", "1");
        const qint64 p = addProvider("东方果业");
        const qint64 q = addProvider("西山农场");
        // The first bill carries a payment date, the second none; together they put 7 on A.
        const QString first = saveBill(p, {{a, 3}}, "2026-01-01");
        const QString second = saveBill(q, {{a, 4}});
        QCOMPARE(stockOf(a), 7.0);

        TFManGoodsBuy list;
        QCOMPARE(list.model()->rowCount(), 2);
        // The supplier box filters by part of a supplier's name.
        list.findChild<QLineEdit *>("E_provider")->setText("西山");
        list.BB_queryClick();
        QCOMPARE(list.model()->rowCount(), 1);
        QCOMPARE(list.model()->value(0, "BuyNo").toString(), second);
        list.findChild<QLineEdit *>("E_provider")->clear();
        list.BB_queryClick();

        // One supplier's list keeps to it whatever the boxes say.
        TFManGoodsBuy own({{"providerId", p}, {"title", "供应商：东方果业 的供应记录"}});
        QCOMPARE(own.windowTitle(), QString("供应商：东方果业 的供应记录"));
        QVERIFY(!own.findChild<QLineEdit *>("E_provider")->isEnabled());
        QCOMPARE(own.model()->rowCount(), 1);
        // Whatever the range keeps, this list must never show the other supplier's bill.
        own.applyRange("本月", Clock::current().today());
        QVERIFY(own.model()->rowCount() <= 1);
        for (int row = 0; row < own.model()->rowCount(); ++row)
            QCOMPARE(own.model()->value(row, "BuyNo").toString(), first);

        // Viewing and saving a change reopens the list on the same bill.
        list.grid()->setCurrentRow(rowOfBill(*list.model(), first));
        // The opener takes the editor's place: for the chosen bill it changes the remark through
        // the core and accepts, as a saved change does; any other request is rejected.
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            if (name != "TFEditGoodsBuy" || args.value("buyNo").toString() != first)
                return int(QDialog::Rejected);
            PurchaseBills::Header h = PurchaseBills::load(first)->header;
            h.remark = "改过";
            PurchaseBills::saveHeader(h);
            return int(QDialog::Accepted);
        });
        list.BB_viewClick();
        WindowRegistry::setOpener({});
        // After the accepted view the list reloads and selects the same bill by number, wherever
        // its row now is.
        QCOMPARE(list.grid()->currentRow(), rowOfBill(*list.model(), first));

        list.grid()->setCurrentRow(rowOfBill(*list.model(), second));
        prompt().plan({Prompt::Yes});
        // Deleting the second bill takes back its 4: 7 - 4 = 3, and the count label follows.
        list.BB_deleteClick();
        QCOMPARE(prompt().lastText(), QString("删除完成，库存改变。"));
        QCOMPARE(stockOf(a), 3.0);
        QCOMPARE(list.model()->rowCount(), 1);
        QCOMPARE(list.countLabel()->text(), QString("记录数：1"));
    }

    // Each right, set true, must disable only its own list button.
    void rightsDisableTheListButtons_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("button");
        QTest::newRow("L7") << "L7"
                            << "BB_add";
        QTest::newRow("L8") << "L8"
                            << "BB_view";
        QTest::newRow("L9") << "L9"
                            << "BB_delete";
    }
    void rightsDisableTheListButtons()
    {
        QFETCH(QString, right);
        QFETCH(QString, button);
        const qint64 a = addGoods("A-1", "红苹果", "1");
        saveBill(addProvider("东方果业"), {{a, 3}});
        DataModule::instance().setRights({{right, true}});
        TFManGoodsBuy list;
        for (const QString b : {"BB_add", "BB_view", "BB_delete"})
            QCOMPARE(list.button(b)->isEnabled(), b != button);
        QVERIFY(!list.button("BB_print")->isEnabled());
        QCOMPARE(list.button("BB_print")->toolTip(), QString("尚未开放"));
        // The command itself is refused too, not only its button.
        int opened = 0;
        // Counts window openings, so a refused add or view must open nothing; the planned Yes
        // would confirm a delete that got through, which the stock check then catches.
        WindowRegistry::setOpener([&](const QString &, const QVariantMap &, QWidget *) {
            ++opened;
            return int(QDialog::Rejected);
        });
        prompt().plan({Prompt::Yes});
        list.grid()->setCurrentRow(0);
        if (button == "BB_add")
            list.BB_addClick();
        else if (button == "BB_view")
            list.BB_viewClick();
        else
            list.BB_deleteClick();
        WindowRegistry::setOpener({});
        QCOMPARE(opened, 0);
        QCOMPARE(stockOf(a), 3.0);
    }

    void l6HidesThePrices()
    {
        const qint64 a = addGoods("A-1", "红苹果", "1");
        saveBill(addProvider("东方果业"), {{a, 3}});
        // One pass without L6 and one with it, each building fresh windows after the right is set.
        for (const bool forbidden : {false, true}) {
            DataModule::instance().setRights({{"L6", forbidden}});
            TFEditGoodsBuy w;
            for (int c : {PurchaseLinesModel::Price, PurchaseLinesModel::Cost, PurchaseLinesModel::Money})
                QCOMPARE(w.lineView()->isColumnHidden(c), forbidden);
            QVERIFY(!w.lineView()->isColumnHidden(PurchaseLinesModel::Quantity));
            TFSearchGoodsBuy s({{"goodsId", a}});
            // Columns are looked up by field name in the search model; only the price column
            // hides, the amount stays.
            QCOMPARE(s.grid()->view()->isColumnHidden(s.model()->columnOf("BuySlavePrice")), forbidden);
            QVERIFY(!s.grid()->view()->isColumnHidden(s.model()->columnOf("BuySlaveAmount")));
        }
    }

    void goodsLinesOpenTheirBill()
    {
        const qint64 a = addGoods("A-1", "红苹果", "1");
        const qint64 b = addGoods("B-2", "香蕉", "2");
        const qint64 p = addProvider("东方果业");
        saveBill(p, {{a, 1}, {b, 2}});
        // Dated a day ahead, this bill is the newest and must sort first.
        const QString newest = saveBill(p, {{a, 5}}, QString(), Clock::current().today().addDays(1));
        TFSearchGoodsBuy s({{"goodsId", a}});
        QCOMPARE(s.windowTitle(), QString("商品入库明细查询"));
        QCOMPARE(s.model()->rowCount(), 2);
        QCOMPARE(s.countLabel()->text(), QString("记录数：2"));
        QCOMPARE(s.model()->value(0, "BuyNo").toString(), newest);
        QString opened;
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            opened = name + ":" + args.value("buyNo").toString();
            return int(QDialog::Rejected);
        });
        // Double-clicking row 0 asks the registry for the editor on that row's bill number; the
        // opener only records the request.
        s.DBG_linesDblClick(0);
        WindowRegistry::setOpener({});
        QCOMPARE(opened, "TFEditGoodsBuy:" + newest);
    }
};

// QTEST_MAIN supplies main and the application object the widgets need; the moc include brings in
// the meta-object code for the class declared in this file.
QTEST_MAIN(tst_PurchaseWindows)
#include "tst_PurchaseWindows.moc"
