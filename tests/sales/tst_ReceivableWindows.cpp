/*
 * Drives a sales bill's receipts list, fee list and deduction windows, from an empty database,
 * against a simulated card reader that lives on its own thread. After each action it checks the
 * prompts shown, the bill header totals, the customer ledger balance and what is on the card.
 * initTestCase opens the card line to the simulator, marks the device hub as started and adds the
 * one goods item that every bill uses. init and cleanup reset the rights, the scripted prompt
 * answers and the window registry between test functions. Each onDialog handler is set up before
 * the click that opens its dialog.
 */
#include "sales/ui/SalesWindows.h"
#include "sales/ui/TFEditPayoutList.h"
#include "sales/ui/TFEditRecieveList.h"
#include "sales/ui/TFRecieveList.h"
#include "sales/ui/TFSaleDec.h"
#include "sales/ui/TFSalePay.h"

#include "CardLogCheck.h"
#include "OnDialog.h"
#include "SimCardReader.h"
#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "cards/CardBlocks.h"
#include "cards/CardDesk.h"
#include "cards/CardLedger.h"
#include "cards/CardPassword.h"
#include "common/Clock.h"
#include "common/Money.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "devices/CardLink.h"
#include "goods/GoodsCatalogue.h"
#include "sales/Payouts.h"
#include "sales/SaleBills.h"
#include "telephony/DeviceHub.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Card serial placed on the simulated reader and stored in MyField12 of card customers;
// deductWithCard and readerNotReady first clear it from older customers, so only the newest record
// carries it.
const QString Serial = QStringLiteral("12345678");

// Returns the encoded card value of an amount in fen and a use count as hex text, the form putCard
// writes to the card; cardValue(15000, 5) is the 150.00 and 5 uses every card test starts with.
QString cardValue(qint64 fen, qint64 uses)
{
    return *CardBlocks::encodeValue(fen, uses);
}

// Finds a push button by object name among the widget's descendants; for an unknown name it logs
// which name was asked for and returns null.
QPushButton *buttonOf(QWidget &w, const char *name)
{
    auto *b = w.findChild<QPushButton *>(QLatin1String(name));
    if (!b)
        qWarning("no button %s", name);
    return b;
}

qint64 fenOf(const QString &sql, const QVariantList &values)
{
    return Money::toFen(Sql::scalar(sql, values).toDouble());
}
} // namespace

// The receipts, fees and card deduction windows of a sales bill, driven as the operator does from an empty
// database: what they show, what they refuse and that the bill, the customer and the card always agree.
class tst_ReceivableWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void receiptsSettleAndReopenTheBill();
    void refusedReceipts_data();
    void refusedReceipts();
    void feesOfABill();
    void rights_data();
    void rights();
    void deductWithoutCard_data();
    void deductWithoutCard();
    void cardPassword_data();
    void cardPassword();
    void kindWithoutDeduction();
    void deductWithCard_data();
    void deductWithCard();
    void readerNotReady();

private:
    // Runs f on the simulator's thread and waits for it to finish, since m_sim belongs to
    // m_simThread after initTestCase; values captured by reference are therefore set when onSim
    // returns.
    template <typename F> void onSim(F f) { QMetaObject::invokeMethod(m_sim, f, Qt::BlockingQueuedConnection); }
    void putCard(const QString &value, const QString &serial = Serial);
    QString cardOnReader();
    // Inserts a customer with the given card kind, money in fen and uses, and returns its new id;
    // an empty card leaves the serial column NULL.
    qint64 addCustomer(const QString &kind, qint64 fen, qint64 uses, const QString &card = QString());
    // A saved bill of one line of 100.00; unpaid unless paid.
    QString saveBill(qint64 customId, bool paid = false);
    // The header of a saved bill, or a default-constructed header when the bill can't be loaded.
    SaleBills::Header header(const QString &saleNo);
    ScriptedPrompt &prompt() { return m_home->prompt(); }

    TestHome *m_home = nullptr;
    // Owns m_sim after initTestCase; cleanupTestCase deletes the simulator on this thread before
    // quitting and joining it.
    QThread m_simThread;
    SimCardReader *m_sim = nullptr;
    // Id of the single goods item that saveBill puts on every bill.
    qint64 m_goods = 0;
};

void tst_ReceivableWindows::initTestCase()
{
    m_home = new TestHome;
    // Registered so that WindowRegistry::open can build the sales windows by name, which the
    // rights test uses.
    registerSalesWindows();
    m_sim = new SimCardReader;
    // Validity is checked while the simulator is still on this thread; after moveToThread it is
    // reached only through onSim.
    QVERIFY(m_sim->isValid());
    m_sim->moveToThread(&m_simThread);
    m_simThread.start();
    // The state flags set next mark the line as open and startup as done; readerNotReady clears
    // startupDone to see the window refuse.
    QVERIFY(DeviceHub::instance().openLine(DeviceHub::Line::Card, m_sim->devicePath(), 9600));
    DeviceHub::instance().updateState([](CommState &s) {
        s.cardLineOpen = true;
        s.startupDone = true;
    });
    // One transaction through the card link has to succeed before any test runs.
    QVERIFY(DeviceHub::instance().card()->transact("021326", 0).ok);

    // Goods priced 100.00 with a purchase price of 60.00; saveBill puts one of it on each bill.
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1);
    g.set("GoodsNo", "G1");
    g.set("GoodsName", QStringLiteral("茶叶"));
    g.set("GoodsUnit", QStringLiteral("盒"));
    g.set("GoodsPrice", 100.0);
    g.set("BuyNowPrice", 60.0);
    m_goods = GoodsCatalogue::add(g);
}

void tst_ReceivableWindows::cleanupTestCase()
{
    // The line is closed and the hub shut down before the simulator goes, so the link is no longer
    // in use when its device is deleted.
    DeviceHub::instance().closeLine(DeviceHub::Line::Card);
    DeviceHub::shutdown();
    // Deleted on its own thread through onSim, since it was moved there; the thread is then
    // stopped and joined.
    onSim([this] { delete m_sim; });
    m_simThread.quit();
    m_simThread.wait();
    delete m_home;
}

void tst_ReceivableWindows::init()
{
    // Each test function starts with an empty rights map, an empty prompt log and Yes as the
    // answer to any question that is not planned.
    DataModule::instance().setRights({});
    prompt().clear();
    prompt().setDefaultAnswer(Prompt::Yes);
}

void tst_ReceivableWindows::cleanup()
{
    // Clears the registry, which the rights test hooks with onOpened, and registers the sales
    // windows again.
    WindowRegistry::clear();
    registerSalesWindows();
    DataModule::instance().setRights({});
    // A deduction window for a card kind holds the card desk while it is open, as deductWithCard
    // checks; each test has to end with the desk released.
    QVERIFY(!CardDesk::isCardBusy());
}

void tst_ReceivableWindows::putCard(const QString &v, const QString &serial)
{
    // The spy exists before the card is placed, so a report emitted during placement is not
    // missed.
    QSignalSpy reports(DeviceHub::instance().card(), &CardLink::cardReported);
    bool detecting = false;
    // Whether the simulator is polling for cards is read first; a report is awaited only in that
    // case, since otherwise the wait would only time out.
    onSim([&] { detecting = m_sim->detecting(); });
    onSim([&] {
        // The value goes into blocks 32 and 36 and blocks 33 and 45 are zeroed; only then does
        // placeCard make the card visible with its serial.
        for (int b : {32, 36})
            m_sim->setBlock(b, QByteArray::fromHex(v.toLatin1()));
        for (int b : {33, 45})
            m_sim->setBlock(b, QByteArray(16, '\0'));
        m_sim->placeCard(serial.toLatin1());
    });
    if (detecting)
        QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 10000);
}

QString tst_ReceivableWindows::cardOnReader()
{
    QByteArray b;
    onSim([&] { b = m_sim->block(32); });
    // Block 32 as upper-case hex, for direct comparison with cardValue.
    return QString::fromLatin1(b.toHex().toUpper());
}

qint64 tst_ReceivableWindows::addCustomer(const QString &kind, qint64 fen, qint64 uses, const QString &card)
{
    // CustomNo is C plus the current row count, e.g. C3 when three rows exist, so each call gets a
    // new number as long as no rows are deleted. The kind goes into AlarmContent and money is
    // stored in yuan: 15000 fen becomes 150.0. A typed null QString keeps MyField12 NULL.
    const QSqlQuery q =
        Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, CustomNo, MyField12, AlarmContent, "
                                 "RemainMoney, RemainCount, NowPoint, TotalPoint) VALUES (?, ?, ?, ?, ?, ?, 0, 0)"),
                  {QStringLiteral("王五"),
                   QStringLiteral("C%1").arg(Sql::scalar("SELECT COUNT(*) FROM S_CustomInfo").toLongLong()),
                   card.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(card), kind, fen / 100.0, uses});
    // The new CustomID, which the ledger checks and the cardPassword update use.
    return Sql::lastInsertId(q);
}

QString tst_ReceivableWindows::saveBill(qint64 customId, bool paid)
{
    // newBill gets the negation of paid, so the default call gives an unpaid bill.
    SaleBills::Bill bill = SaleBills::newBill(customId, !paid);
    // putGoods fills a blank line from the goods in retail mode; its result is dereferenced
    // without a check.
    SaleBills::Line line = *SaleBills::putGoods(SaleBills::Line(), m_goods, SaleBills::Mode::Retail);
    line.quantity = 1.0;
    line.price = 100.0;
    // Money is recomputed from quantity, price and the filled discount so the line total agrees
    // with them; receiptsSettleAndReopenTheBill expects this bill to have 10000 fen outstanding.
    line.moneyFen = SaleBills::lineMoneyFen(line.quantity, line.price, line.discount);
    bill.lines = {line};
    return SaleBills::save(bill);
}

SaleBills::Header tst_ReceivableWindows::header(const QString &saleNo)
{
    const auto bill = SaleBills::load(saleNo);
    return bill ? bill->header : SaleBills::Header();
}

void tst_ReceivableWindows::receiptsSettleAndReopenTheBill()
{
    const QString no = saveBill(addCustomer(QString(), 0, 0));
    // A fresh bill is unpaid, with the whole 100.00 outstanding.
    QVERIFY(!header(no).paidDate.isValid());
    QCOMPARE(header(no).outstandingFen, qint64(10000));

    // The window takes the bill number in a parameter map keyed saleNo, as every window in this
    // test does.
    TFRecieveList w({{QStringLiteral("saleNo"), no}});
    QCOMPARE(w.totalText(), QStringLiteral("应收金额：100.00"));
    QCOMPARE(w.outstandingText(), QStringLiteral("未收金额：100.00"));
    // Delete starts disabled because the list has no receipts yet.
    QVERIFY(!buttonOf(w, "BB_delete")->isEnabled());

    // Sets up the handler and then clicks add; the handler checks that the editor is a new receipt
    // dated today, enters the amount and memo and saves, and a valid amount must close the editor.
    auto receive = [&](const QString &money) {
        onDialog<TFEditRecieveList>([money](TFEditRecieveList &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("收款"));
            QCOMPARE(d.dateEdit()->date(), Clock::current().today());
            d.moneyEdit()->setText(money);
            d.memoEdit()->setText(QStringLiteral("现金"));
            d.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
            QVERIFY(!d.isVisible());
        });
        buttonOf(w, "BB_add")->click();
    };

    // 30 of 100 received leaves 70 outstanding; one save prompt, and no paid date yet.
    receive(QStringLiteral("30"));
    QCOMPARE(prompt().texts(), QStringList{"保存完成！"});
    QCOMPARE(w.outstandingText(), QStringLiteral("未收金额：70.00"));
    QCOMPARE(header(no).receivedFen, qint64(3000));
    QCOMPARE(header(no).outstandingFen, qint64(7000));
    QVERIFY(!header(no).paidDate.isValid()); // still red in the list

    prompt().clear();
    // The remaining 70 settles the bill, so a second prompt reports that the completion date was
    // filled in as today.
    receive(QStringLiteral("70"));
    QCOMPARE(prompt().texts(), (QStringList{"保存完成！", "收款完成，完成收款日期已自动填写为今天。"}));
    QCOMPARE(w.outstandingText(), QStringLiteral("未收金额：0.00"));
    QCOMPARE(header(no).paidDate, Clock::current().today());
    QCOMPARE(header(no).outstandingFen, qint64(0));
    QCOMPARE(w.shownReceipts().size(), 2);

    // Changing the 30 to 20 through a double click reopens the bill.
    const QList<SaleBills::Receipt> shown = w.shownReceipts();
    // The shown order isn't assumed; the row holding 3000 fen is looked up.
    const int row30 = shown.at(0).moneyFen == 3000 ? 0 : 1;
    w.grid()->setCurrentRow(row30);
    prompt().clear();
    onDialog<TFEditRecieveList>([](TFEditRecieveList &d) {
        QCOMPARE(d.moneyEdit()->text(), QStringLiteral("30.00"));
        QCOMPARE(d.memoEdit()->text(), QStringLiteral("现金"));
        d.moneyEdit()->setText(QStringLiteral("20"));
        d.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
    });
    // rowActivated stands for the double click and opens the editor on the current row, filled
    // with 30.00 and the memo.
    emit w.grid()->rowActivated(row30);
    QCOMPARE(prompt().texts(), QStringList{"保存完成！"});
    // 20 + 70 = 90 received leaves 10 outstanding, and the paid date is cleared again.
    QCOMPARE(w.outstandingText(), QStringLiteral("未收金额：10.00"));
    QVERIFY(!header(no).paidDate.isValid());
    QCOMPARE(header(no).outstandingFen, qint64(1000));

    // Sorted by a click on a column title, the grid still deletes the receipt the user picked.
    auto moneyOrder = [](const QList<SaleBills::Receipt> &list) {
        QList<qint64> fens;
        for (const SaleBills::Receipt &r : list)
            fens << r.moneyFen;
        return fens;
    };
    QHeaderView *titles = w.grid()->view()->horizontalHeader();
    // Clicking the money column title sorts the grid; if one click gives the stored order, a
    // second reverses it, so the shown row indexes differ from the stored ones and deleting by row
    // must map back correctly.
    emit titles->sectionClicked(1);
    if (moneyOrder(w.shownReceipts()) == moneyOrder(SaleBills::receipts(no)))
        emit titles->sectionClicked(1);
    QVERIFY(moneyOrder(w.shownReceipts()) != moneyOrder(SaleBills::receipts(no)));
    // Deleting the 70 leaves 80 outstanding; declining the question deletes nothing.
    const int row70 = w.shownReceipts().at(0).moneyFen == 7000 ? 0 : 1;
    w.grid()->setCurrentRow(row70);
    prompt().clear();
    // The planned No answers the first delete; the next one falls back to the Yes default from
    // init.
    prompt().plan({Prompt::No});
    buttonOf(w, "BB_delete")->click();
    QCOMPARE(prompt().texts(), QStringList{"确定要删除所选记录吗？"});
    QCOMPARE(SaleBills::receipts(no).size(), 2);
    prompt().clear();
    buttonOf(w, "BB_delete")->click();
    QCOMPARE(prompt().texts(), QStringList{"确定要删除所选记录吗？"});
    QCOMPARE(SaleBills::receipts(no).size(), 1);
    // Only the 20 is left, so 100 - 20 = 80 is outstanding.
    QCOMPARE(SaleBills::receipts(no).first().moneyFen, qint64(2000));
    QCOMPARE(w.outstandingText(), QStringLiteral("未收金额：80.00"));
    QCOMPARE(header(no).receivedFen, qint64(2000));
    QCOMPARE(header(no).outstandingFen, qint64(8000));
    QVERIFY(!header(no).paidDate.isValid());

    // Closing after changes gives Accepted; refusedReceipts, which changes nothing, expects
    // Rejected.
    buttonOf(w, "BB_close")->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void tst_ReceivableWindows::refusedReceipts_data()
{
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("message");
    // Rows cover zero in any spelling, one fen over the 100.00 outstanding, any amount on a paid
    // bill where nothing is outstanding, and text that is empty or not a number.
    QTest::newRow("zero") << false << "0"
                          << "收款金额不能为0！";
    QTest::newRow("zero with decimals") << false << "0.00"
                                        << "收款金额不能为0！";
    QTest::newRow("one fen too much") << false << "100.01"
                                      << "收款金额超过了未收金额！";
    QTest::newRow("paid bill takes nothing more") << true << "0.01"
                                                  << "收款金额超过了未收金额！";
    QTest::newRow("not a number") << false << "三十"
                                  << "请输入正确的收款金额。";
    QTest::newRow("empty") << false << ""
                           << "请输入正确的收款金额。";
}

void tst_ReceivableWindows::refusedReceipts()
{
    QFETCH(bool, paid);
    QFETCH(QString, money);
    QFETCH(QString, message);
    // The paid flag of the row decides whether the bill starts with nothing outstanding.
    const QString no = saveBill(addCustomer(QString(), 0, 0), paid);
    const SaleBills::Header before = header(no);
    const qsizetype receiptsBefore = SaleBills::receipts(no).size();
    TFRecieveList w({{QStringLiteral("saleNo"), no}});
    onDialog<TFEditRecieveList>([money](TFEditRecieveList &d) {
        d.moneyEdit()->setText(money);
        d.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
        // The editor stays open for a correction.
        QVERIFY(d.isVisible());
    });
    buttonOf(w, "BB_add")->click();
    // Exactly the one refusal, and nothing is stored: receipt count, received sum and paid date
    // are as before.
    QCOMPARE(prompt().texts(), QStringList{message});
    QCOMPARE(SaleBills::receipts(no).size(), receiptsBefore);
    QCOMPARE(header(no).receivedFen, before.receivedFen);
    QCOMPARE(header(no).paidDate, before.paidDate);
    buttonOf(w, "BB_close")->click();
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

void tst_ReceivableWindows::feesOfABill()
{
    const QString no = saveBill(addCustomer(QString(), 0, 0));
    // feesCaption is static and reads stored fees, so it is checked before any window exists.
    QCOMPARE(TFSalePay::feesCaption(no), QStringLiteral("费用(0笔0.00元)"));
    const qint64 profitBefore = header(no).profitFen;
    TFSalePay w({{QStringLiteral("saleNo"), no}});
    QCOMPARE(w.windowTitle(), QStringLiteral("费用"));

    // Each call saves once with an empty item, which is refused while the editor stays open, and
    // then with the real item, which closes it; so a call adds the item prompt and then the save
    // prompt.
    auto addFee = [&](const QString &item, const QString &money) {
        onDialog<TFEditPayoutList>([item, money](TFEditPayoutList &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("支出登记"));
            QCOMPARE(d.dateEdit()->date(), Clock::current().today());
            d.moneyEdit()->setText(money);
            // An empty item is asked for first.
            d.itemBox()->setCurrentText(QString());
            d.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
            QVERIFY(d.isVisible());
            d.itemBox()->setCurrentText(item);
            d.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
            QVERIFY(!d.isVisible());
        });
        buttonOf(w, "BB_add")->click();
    };

    addFee(QStringLiteral("运费"), QStringLiteral("12.5"));
    QCOMPARE(prompt().texts(), (QStringList{"请选择支出项目。", "保存完成！"}));
    // Saving with a new item name adds it to the Payouts item list.
    QVERIFY(Payouts::itemNames().contains(QStringLiteral("运费")));
    QCOMPARE(header(no).feesFen, qint64(1250));
    // The bill total is also kept in the mrefDef2 column of S_SaleMaster, in yuan, so fenOf
    // converts it to fen.
    QCOMPARE(fenOf("SELECT mrefDef2 FROM S_SaleMaster WHERE SaleNo = ?", {no}), qint64(1250));
    QCOMPARE(TFSalePay::feesCaption(no), QStringLiteral("费用(1笔12.50元)"));
    // The fees are the bill's own: its profit from the lines stays.
    QCOMPARE(header(no).profitFen, profitBefore);

    prompt().clear();
    addFee(QStringLiteral("包装"), QStringLiteral("0.1"));
    addFee(QStringLiteral("运费"), QStringLiteral("0.2"));
    // 0.1 + 12.5 + 0.2 in fen; the known item is not added twice.
    QCOMPARE(header(no).feesFen, qint64(1280));
    QCOMPARE(Payouts::itemNames().count(QStringLiteral("运费")), 1);
    QCOMPARE(TFSalePay::feesCaption(no), QStringLiteral("费用(3笔12.80元)"));
    QCOMPARE(w.shownFees().size(), 3);

    // Changing one fee through the list.
    const QList<SaleBills::Fee> shown = w.shownFees();
    int row = 0;
    // Finds the shown row of the 12.50 fee, whatever the list order.
    while (shown.at(row).moneyFen != 1250)
        ++row;
    w.grid()->setCurrentRow(row);
    onDialog<TFEditPayoutList>([](TFEditPayoutList &d) {
        // Opened on an existing fee, the editor shows the viewing title and the stored item.
        QCOMPARE(d.windowTitle(), QStringLiteral("查看支出登记"));
        QCOMPARE(d.itemBox()->currentText(), QStringLiteral("运费"));
        d.moneyEdit()->setText(QStringLiteral("10"));
        d.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
    });
    buttonOf(w, "BB_edit")->click();
    // 12.50 changed to 10.00 gives 1000 + 10 + 20 = 1030 fen.
    QCOMPARE(header(no).feesFen, qint64(1030));

    // A fee keeps the bill from being deleted until it is gone.
    QVERIFY_THROWS_EXCEPTION(DbError, SaleBills::removeBill(no));
    prompt().clear();
    // Deletes while any fee is shown; each delete asks once and the default Yes agrees, so three
    // fees give three questions.
    while (!w.shownFees().isEmpty())
        buttonOf(w, "BB_delete")->click();
    QCOMPARE(prompt().count(QStringLiteral("确定要删除所选记录吗？")), 3);
    QCOMPARE(header(no).feesFen, qint64(0));
    QCOMPARE(TFSalePay::feesCaption(no), QStringLiteral("费用(0笔0.00元)"));
    // Accepted, since the fees changed while the window was open.
    buttonOf(w, "BB_close")->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // With no fees left removeBill succeeds, and the bill no longer loads.
    SaleBills::removeBill(no);
    QVERIFY(!SaleBills::load(no));
}

void tst_ReceivableWindows::rights_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button"); // the one that would change something
    QTest::addColumn<QString>("message");
    const QString noSale = QStringLiteral("您没有销售管理的权限。");
    const QString noFees = QStringLiteral("您没有管理费用的权限。");
    // Each row sets one right code, opens one window by name and names its changing button; an
    // empty message means the window should open normally. L15 rows cover every window, and L16
    // rows cover the fee windows and show that receipts stay open under it.
    QTest::newRow("L15 receipts") << "L15"
                                  << "TFRecieveList"
                                  << "BB_add" << noSale;
    QTest::newRow("L15 receipt") << "L15"
                                 << "TFEditRecieveList"
                                 << "BB_save" << noSale;
    QTest::newRow("L15 fees") << "L15"
                              << "TFSalePay"
                              << "BB_add" << noSale;
    QTest::newRow("L15 fee") << "L15"
                             << "TFEditPayoutList"
                             << "BB_save" << noSale;
    QTest::newRow("L15 deduction") << "L15"
                                   << "TFSaleDec"
                                   << "BB_noCard" << noSale;
    QTest::newRow("L16 fees") << "L16"
                              << "TFSalePay"
                              << "BB_add" << noFees;
    QTest::newRow("L16 fee") << "L16"
                             << "TFEditPayoutList"
                             << "BB_save" << noFees;
    QTest::newRow("L16 leaves receipts") << "L16"
                                         << "TFRecieveList"
                                         << "BB_add" << QString();
}

void tst_ReceivableWindows::rights()
{
    QFETCH(QString, right);
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QString, message);
    // A customer without a card but with 500.00 and 5 uses, so a deduction would otherwise be
    // possible.
    const QString no = saveBill(addCustomer(SaleBills::withoutCardKind(), 50000, 5));
    DataModule::instance().setRights({{right, true}});
    // Opened by name, as the bill window and the customer record do: refused, the window closes itself.
    QWidget *built = nullptr;
    WindowRegistry::onOpened(this, [&](const QString &, QWidget *w) { built = w; });
    if (message.isEmpty())
        onDialog<QDialog>([&](QDialog &d) { QVERIFY(buttonOf(d, button.toLatin1().constData())->isEnabled()); });
    bool hung = false;
    // If a modal dialog is still up when the guard fires, after 10 seconds or 30 when the window
    // should open, it is rejected so open returns and hung fails the test instead of blocking.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            hung = true;
            d->reject();
        }
    });
    guard.start(message.isEmpty() ? 30000 : 10000);
    // open returns the dialog's result after it ends; Rejected is expected whether or not the
    // window refused.
    const int result = WindowRegistry::open(window, {{QStringLiteral("saleNo"), no}});
    QVERIFY(!hung);
    QVERIFY(built);
    QCOMPARE(result, int(QDialog::Rejected));
    if (message.isEmpty()) {
        QVERIFY(prompt().texts().isEmpty());
        return;
    }
    // A refused window shows exactly the right's message, once.
    QCOMPARE(prompt().texts(), QStringList{message});
    // Nothing can change meanwhile, from the window or from the core.
    if (window == QLatin1String("TFSalePay") || window == QLatin1String("TFEditPayoutList")) {
        SaleBills::Fee fee;
        fee.saleNo = no;
        fee.date = Clock::current().today();
        fee.item = QStringLiteral("运费");
        fee.moneyFen = 100;
        QVERIFY_THROWS_EXCEPTION(DbError, SaleBills::saveFee(fee));
    }
    // Under L15, receipts and no-card deductions throw at the core as well.
    if (right == QLatin1String("L15")) {
        SaleBills::Receipt r;
        r.saleNo = no;
        r.date = Clock::current().today();
        r.moneyFen = 100;
        QVERIFY_THROWS_EXCEPTION(DbError, SaleBills::saveReceipt(r));
        QVERIFY_THROWS_EXCEPTION(DbError, SaleBills::deductWithoutCard({no, 100, 0}));
    }
    DataModule::instance().setRights({});
    // All three totals are still zero: neither the window nor the core calls stored anything.
    QCOMPARE(header(no).receivedFen, qint64(0));
    QCOMPARE(header(no).feesFen, qint64(0));
    QCOMPARE(header(no).deductedFen, qint64(0));
}

void tst_ReceivableWindows::deductWithoutCard_data()
{
    QTest::addColumn<qint64>("remainFen");
    QTest::addColumn<qint64>("remainUses");
    QTest::addColumn<QString>("money"); // typed; empty keeps the proposal
    QTest::addColumn<QString>("uses");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("deductedFen");
    QTest::addColumn<qint64>("deductedUses");
    // Each row gives the customer's money and uses, what is typed, the expected message and the
    // amounts actually taken. The proposal is the bill's 100.00: 9999 fen is one fen short of it,
    // and two uses against one left is refused.
    QTest::newRow("the proposal") << qint64(15000) << qint64(5) << QString() << "1"
                                  << "扣值完成。" << qint64(10000) << qint64(1);
    QTest::newRow("part of it") << qint64(15000) << qint64(5) << "30.5"
                                << "0"
                                << "扣值完成。" << qint64(3050) << qint64(0);
    // Exactly 10000 fen left is enough, so the check allows taking all of it.
    QTest::newRow("all that is left") << qint64(10000) << qint64(0) << QString() << "0"
                                      << "扣值完成。" << qint64(10000) << qint64(0);
    QTest::newRow("not enough money") << qint64(9999) << qint64(5) << QString() << "0"
                                      << "余额不够！" << qint64(0) << qint64(0);
    QTest::newRow("not enough uses") << qint64(15000) << qint64(1) << QString() << "2"
                                     << "余次数不够！" << qint64(0) << qint64(0);
    QTest::newRow("negative money") << qint64(15000) << qint64(5) << "-1"
                                    << "0"
                                    << "扣款金额不能为负数！" << qint64(0) << qint64(0);
    QTest::newRow("uses not a number") << qint64(15000) << qint64(5) << QString() << "x"
                                       << "请输入正确的扣款次数。" << qint64(0) << qint64(0);
}

void tst_ReceivableWindows::deductWithoutCard()
{
    QFETCH(qint64, remainFen);
    QFETCH(qint64, remainUses);
    QFETCH(QString, money);
    QFETCH(QString, uses);
    QFETCH(QString, message);
    QFETCH(qint64, deductedFen);
    QFETCH(qint64, deductedUses);
    const qint64 id = addCustomer(SaleBills::withoutCardKind(), remainFen, remainUses);
    const QString no = saveBill(id);
    {
        TFSaleDec w({{QStringLiteral("saleNo"), no}});
        QVERIFY(prompt().texts().isEmpty());
        // For the without-card kind the card button is hidden, no-card is enabled, and reverse
        // stays off until something is deducted.
        QVERIFY(buttonOf(w, "BB_card")->isHidden());
        QVERIFY(buttonOf(w, "BB_noCard")->isEnabled());
        QVERIFY(!buttonOf(w, "BB_reverse")->isEnabled());
        QVERIFY(!CardDesk::isCardBusy()); // the reader is left alone for this kind
        QCOMPARE(w.moneyEdit()->text(), QStringLiteral("100.00"));
        // Remaining is shown as money and uses, joined by a slash.
        QCOMPARE(w.remainText(), Money::format(remainFen) + QLatin1Char('/') + QString::number(remainUses));
        if (!money.isEmpty())
            w.moneyEdit()->setText(money);
        w.usesEdit()->setText(uses);
        buttonOf(w, "BB_noCard")->click();
        QCOMPARE(prompt().texts(), QStringList{message});
        // A refused row expects zero deducted, so remaining and deducted then read as before the
        // click.
        QCOMPARE(w.remainText(), Money::format(remainFen - deductedFen) + QLatin1Char('/') +
                                     QString::number(remainUses - deductedUses));
        QCOMPARE(w.deductedText(), Money::format(deductedFen) + QLatin1Char('/') + QString::number(deductedUses));
        // Any nonzero deduction has to enable reverse.
        const bool done = deductedFen != 0 || deductedUses != 0;
        QCOMPARE(buttonOf(w, "BB_reverse")->isEnabled(), done);
        QCOMPARE(header(no).deductedFen, deductedFen);
        QCOMPARE(header(no).deductedUses, deductedUses);
        // The ledger balance moves by the same amounts as the bill header.
        QCOMPARE(CardLedger::balance(id).fen, remainFen - deductedFen);
        QCOMPARE(CardLedger::balance(id).uses, remainUses - deductedUses);
        verifyLogAddsUp(id, remainFen, remainUses);
        if (done) {
            // The next proposal is what the bill still lacks.
            QCOMPARE(w.moneyEdit()->text(), Money::format(10000 - deductedFen));
            // A bill carrying a deduction can't be removed; removeBill throws DbError.
            QVERIFY_THROWS_EXCEPTION(DbError, SaleBills::removeBill(no));
            prompt().clear();
            // Reverse asks first, the default Yes agrees, and the bill and the ledger return to
            // the starting amounts.
            buttonOf(w, "BB_reverse")->click();
            QCOMPARE(prompt().texts().first(), QStringLiteral("确定要冲回该销售单的扣款吗？"));
            QCOMPARE(header(no).deductedFen, qint64(0));
            QCOMPARE(header(no).deductedUses, qint64(0));
            QCOMPARE(CardLedger::balance(id).fen, remainFen);
            QCOMPARE(CardLedger::balance(id).uses, remainUses);
            QVERIFY(!buttonOf(w, "BB_reverse")->isEnabled());
            verifyLogAddsUp(id, remainFen, remainUses);
        }
        buttonOf(w, "BB_close")->click();
        // Accepted when a deduction happened, even one later reversed; Rejected otherwise.
        QCOMPARE(w.result(), done ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
    // Reversed (or never deducted), the bill may go.
    SaleBills::removeBill(no);
    QVERIFY(!SaleBills::load(no));
}

void tst_ReceivableWindows::cardPassword_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("deducted");
    // Two stored forms of the same password: the form CardPassword::stored returns, and plain
    // Base64 of the digits. Typing the stored Base64 text itself must not pass.
    const QString hashed = CardPassword::stored(QStringLiteral("8866"));
    const QString legacy = QString::fromLatin1(QByteArray("8866").toBase64());
    QTest::newRow("right") << hashed << "8866" << true;
    QTest::newRow("wrong") << hashed << "8867" << false;
    QTest::newRow("legacy Base64, right") << legacy << "8866" << true;
    QTest::newRow("legacy Base64, the stored text typed") << legacy << legacy << false;
}

void tst_ReceivableWindows::cardPassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, deducted);
    const qint64 id = addCustomer(SaleBills::withoutCardKind(), 15000, 0);
    // cardPass is written directly rather than through CardPassword, so the Base64 form is stored
    // as it is.
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET cardPass = ? WHERE CustomID = ?"), {stored, id});
    const QString no = saveBill(id);
    TFSaleDec w({{QStringLiteral("saleNo"), no}});
    QString echo;
    // The no-card button asks for the password in an input dialog; the echo mode is copied out and
    // compared after the click, in the test function itself.
    onDialog<QInputDialog>([&](QInputDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("密码验证"));
        QCOMPARE(d.labelText(), QStringLiteral("请输入密码："));
        echo = QString::number(d.textEchoMode());
        d.setTextValue(typed);
        d.accept();
    });
    buttonOf(w, "BB_noCard")->click();
    QCOMPARE(echo, QString::number(QLineEdit::Password));
    QCOMPARE(prompt().texts(), deducted ? QStringList{"扣值完成。"} : QStringList{"密码错误！"});
    QCOMPARE(header(no).deductedFen, deducted ? qint64(10000) : qint64(0));
    // 150.00 - 100.00 leaves 50.00 when the password is accepted; a wrong one takes nothing.
    QCOMPARE(CardLedger::balance(id).fen, deducted ? qint64(5000) : qint64(15000));
}

void tst_ReceivableWindows::kindWithoutDeduction()
{
    // A kind that is neither withoutCardKind nor withCardKind: the window refuses as it opens and
    // disables no-card.
    const qint64 id = addCustomer(QStringLiteral("刷卡自动扣金额和次数"), 15000, 5);
    const QString no = saveBill(id);
    TFSaleDec w({{QStringLiteral("saleNo"), no}});
    QCOMPARE(prompt().texts(),
             QStringList{"会员卡类型是“销售时手动扣卡金额和次数”或者“销售时手动扣金额和次数(无卡)”才可以扣款！"});
    QVERIFY(!buttonOf(w, "BB_noCard")->isEnabled());
    // QAbstractButton::click does nothing on a disabled button, so the balance and the bill stay
    // untouched.
    buttonOf(w, "BB_noCard")->click();
    QCOMPARE(CardLedger::balance(id).fen, qint64(15000));
    QCOMPARE(header(no).deductedFen, qint64(0));
}

void tst_ReceivableWindows::deductWithCard_data()
{
    QTest::addColumn<qint64>("recordFen"); // the record; the card holds 150.00 and 5 uses
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("uses");
    QTest::addColumn<QString>("refusal"); // empty: deducted
    QTest::addColumn<qint64>("deductedFen");
    QTest::addColumn<qint64>("deductedUses");
    // The card always starts with 150.00 and 5 uses; 150.01 is one fen more than it holds, and 6
    // is one use more than 5.
    QTest::newRow("money and a use") << qint64(15000) << "100"
                                     << "1" << QString() << qint64(10000) << qint64(1);
    QTest::newRow("uses only") << qint64(15000) << "0"
                               << "2" << QString() << qint64(0) << qint64(2);
    QTest::newRow("not enough money") << qint64(15000) << "150.01"
                                      << "0"
                                      << "余额不够！" << qint64(0) << qint64(0);
    QTest::newRow("not enough uses") << qint64(15000) << "1"
                                     << "6"
                                     << "余次数不够！" << qint64(0) << qint64(0);
}

void tst_ReceivableWindows::deductWithCard()
{
    QFETCH(qint64, recordFen);
    QFETCH(QString, money);
    QFETCH(QString, uses);
    QFETCH(QString, refusal);
    QFETCH(qint64, deductedFen);
    QFETCH(qint64, deductedUses);
    // The serial is taken off earlier customers, so the card on the reader matches only the new
    // record.
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET MyField12 = NULL WHERE MyField12 = ?"), {Serial});
    const qint64 id = addCustomer(SaleBills::withCardKind(), recordFen, 5, Serial);
    const QString no = saveBill(id);
    // The card is placed before the window opens; the open window then holds the card desk.
    putCard(cardValue(15000, 5));
    {
        TFSaleDec w({{QStringLiteral("saleNo"), no}});
        QVERIFY(CardDesk::isCardBusy());
        QVERIFY(prompt().texts().isEmpty());
        QVERIFY(!buttonOf(w, "BB_card")->isHidden());
        QVERIFY(buttonOf(w, "BB_card")->isEnabled());
        w.moneyEdit()->setText(money);
        w.usesEdit()->setText(uses);
        buttonOf(w, "BB_card")->click();
        // The first box asks for the card to be lifted and placed again, and at least one more box
        // with the outcome follows; if fewer appear, all texts are printed.
        const QList<ScriptedPrompt::Box> boxes = prompt().boxes();
        QVERIFY2(boxes.size() >= 2, qPrintable(prompt().texts().join(QLatin1Char('|'))));
        QCOMPARE(boxes.first().text, QStringLiteral("请拿起卡重新放上"));
        if (refusal.isEmpty()) {
            QCOMPARE(boxes.last().caption, QStringLiteral("扣值提示"));
            // A success text begins with the completion message and may carry more after it.
            QVERIFY(boxes.last().text.startsWith(QStringLiteral("扣值完成。")));
        } else {
            QCOMPARE(boxes.last().text, refusal);
        }
        // Card, ledger and bill all move by the same amounts; a refused row expects the card
        // unchanged.
        QCOMPARE(cardOnReader(), cardValue(15000 - deductedFen, 5 - deductedUses));
        QCOMPARE(CardLedger::balance(id).fen, recordFen - deductedFen);
        QCOMPARE(CardLedger::balance(id).uses, 5 - deductedUses);
        QCOMPARE(header(no).deductedFen, deductedFen);
        QCOMPARE(header(no).deductedUses, deductedUses);
        verifyLogAddsUp(id, recordFen, 5);
        if (refusal.isEmpty()) {
            // Given back: card, record and bill as before, and the bill may be deleted.
            QVERIFY_THROWS_EXCEPTION(DbError, SaleBills::removeBill(no));
            prompt().clear();
            // Reverse writes the amounts back to the card as well as to the ledger and the bill.
            buttonOf(w, "BB_reverse")->click();
            QCOMPARE(prompt().boxes().last().caption, QStringLiteral("扣值提示"));
            QCOMPARE(cardOnReader(), cardValue(15000, 5));
            QCOMPARE(CardLedger::balance(id).fen, recordFen);
            QCOMPARE(CardLedger::balance(id).uses, qint64(5));
            QCOMPARE(header(no).deductedFen, qint64(0));
            verifyLogAddsUp(id, recordFen, 5);
        }
    }
    // When the window is destroyed at the end of the scope, the card desk is released.
    QVERIFY(!CardDesk::isCardBusy());
    // Reversed or never deducted, so the bill can be removed.
    SaleBills::removeBill(no);
}

void tst_ReceivableWindows::readerNotReady()
{
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET MyField12 = NULL WHERE MyField12 = ?"), {Serial});
    const qint64 id = addCustomer(SaleBills::withCardKind(), 15000, 5, Serial);
    const QString no = saveBill(id);
    // With startup marked as not done, the window has to refuse card use as it opens.
    DeviceHub::instance().updateState([](CommState &s) { s.startupDone = false; });
    {
        TFSaleDec w({{QStringLiteral("saleNo"), no}});
        QCOMPARE(prompt().texts(), QStringList{"设备初始化没有完成，请关闭窗口稍后操作。"});
        QVERIFY(!buttonOf(w, "BB_card")->isEnabled());
        // The disabled button ignores the click, so nothing is deducted.
        buttonOf(w, "BB_card")->click();
        QCOMPARE(header(no).deductedFen, qint64(0));
    }
    // Restored so later functions see a started hub; the refused window must not have claimed the
    // card desk.
    DeviceHub::instance().updateState([](CommState &s) { s.startupDone = true; });
    QVERIFY(!CardDesk::isCardBusy());
}

// Builds a QApplication, as QtWidgets is included, and runs each private slot in declaration
// order, with each _data slot feeding rows to the slot of the same name.
QTEST_MAIN(tst_ReceivableWindows)
#include "tst_ReceivableWindows.moc"
