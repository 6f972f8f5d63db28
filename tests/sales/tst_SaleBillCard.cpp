/*
 * Drives one card-paid sale end to end against a SimCardReader that runs on its own thread and
 * answers the card line that DeviceHub opens in initTestCase. Every touch of the simulator goes
 * through onSim, which runs a lambda on the simulator's thread and blocks until it returns, so the
 * test can write and read card blocks between steps. putCard loads a value block and places the
 * card before the sale window opens. The bill is then saved, TFSaleDec is scripted through
 * onDialog before BB_decClick opens it, and cardOnReader reads block 32 back to compare it with
 * the ledger.
 */
#include "sales/ui/SaleLinesModel.h"
#include "sales/ui/SalesWindows.h"
#include "sales/ui/TFEditGoodsSale.h"
#include "sales/ui/TFSaleDec.h"

#include "OnDialog.h"
#include "SimCardReader.h"
#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "cards/CardBlocks.h"
#include "cards/CardDesk.h"
#include "cards/CardLedger.h"
#include "common/Money.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "devices/CardLink.h"
#include "goods/GoodsCatalogue.h"
#include "sales/SaleBills.h"
#include "telephony/DeviceHub.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
const QString Serial = QStringLiteral("12345678");

// Gives the card value block for an amount in fen and a use count as a hex string, the form
// putCard writes and cardOnReader reads back.
QString cardValue(qint64 fen, qint64 uses)
{
    return *CardBlocks::encodeValue(fen, uses);
}

qint64 addGoods(const QString &number, double price, double points)
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1);
    g.set("GoodsNo", number);
    g.set("GoodsName", QStringLiteral("商品") + number);
    g.set("GoodsUnit", QStringLiteral("个"));
    g.set("GoodsPrice", price);
    g.set("BuyNowPrice", price / 2);
    g.set("GoodsPoint", points);
    const qint64 id = GoodsCatalogue::add(g);
    // Every goods starts with 10 in stock, so selling 2 of A1 and 1 of B2 is checked as 8 and 9.
    GoodsCatalogue::changeStock(id, 10);
    return id;
}

double stockOf(qint64 id)
{
    return GoodsCatalogue::byId(id)->value("GoodsStock").toDouble();
}
} // namespace

// A member's sale from the bill window to the card: two goods sold, the total taken off the card on the
// simulated reader through the deduction window; stock, points, card, record and receipts agree afterwards.
class tst_SaleBillCard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_home = new TestHome;
        Session::setUser(1, QStringLiteral("甲"));
        m_sim = new SimCardReader;
        QVERIFY(m_sim->isValid());
        // The simulator runs on its own thread so it can answer the card line while the test
        // thread waits in transactions and QTRY loops.
        m_sim->moveToThread(&m_simThread);
        m_simThread.start();
        // The card line is opened on the simulator's device path; the deduction later reaches the
        // card through DeviceHub::instance().card().
        QVERIFY(DeviceHub::instance().openLine(DeviceHub::Line::Card, m_sim->devicePath(), 9600));
        DeviceHub::instance().updateState([](CommState &s) {
            s.cardLineOpen = true;
            s.startupDone = true;
        });
        QVERIFY(DeviceHub::instance().card()->transact("021326", 0).ok);
    }
    void cleanupTestCase()
    {
        // Windows are cleared and the line closed before the simulator is deleted; the deletion
        // runs through onSim because the simulator belongs to m_simThread, which is stopped only
        // afterwards.
        WindowRegistry::clear();
        DeviceHub::instance().closeLine(DeviceHub::Line::Card);
        DeviceHub::shutdown();
        onSim([this] { delete m_sim; });
        m_simThread.quit();
        m_simThread.wait();
        delete m_home;
    }

    void sellToAMemberAndDeductFromTheCard()
    {
        // Empty rights leave selling allowed; tst_SaleBillWindow shows that setting a right
        // refuses the window.
        DataModule::instance().setRights({});
        WindowRegistry::clear();
        registerSalesWindows();
        // Any confirmation asked during the save or the deduction is answered Yes.
        m_home->prompt().setDefaultAnswer(Prompt::Yes);
        const qint64 a = addGoods("A1", 30, 1);
        const qint64 b = addGoods("B2", 20, 2);
        CategoryTree tree;
        const qint64 node = tree.addSibling(0);
        CustomerRepository::SaveRequest r;
        // AlarmContent gets SaleBills::withCardKind() so the customer is a card holder, MyField12
        // holds the serial that putCard places, and RemainMoney 150.0 becomes the ledger balance
        // of 15000 fen checked next.
        r.changes = {{QStringLiteral("nodeId"), node},
                     {QStringLiteral("CustomName"), QStringLiteral("周会员")},
                     {QStringLiteral("mobileNo"), QStringLiteral("13900000009")},
                     {QStringLiteral("AlarmContent"), SaleBills::withCardKind()},
                     {QStringLiteral("MyField12"), Serial},
                     {QStringLiteral("RemainMoney"), 150.0},
                     {QStringLiteral("RemainCount"), 5}};
        r.mobileChanged = true;
        const qint64 c = CustomerRepository::save(r).customId;
        QCOMPARE(CardLedger::balance(c).fen, qint64(15000));
        // The card carries the same 15000 fen and 5 uses as the record, so the deduction starts
        // from matching values.
        putCard(cardValue(15000, 5));

        TFEditGoodsSale w({{"customId", c}});
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.findChild<QGroupBox *>("GB_card")->isVisible());
        QCOMPARE(w.findChild<QLabel *>("L_remainMoney")->text(), QString("150.00"));
        SaleLinesModel *lines = w.linesModel();
        const QList<std::pair<QString, QString>> sold{{"A1", "2"}, {"B2", "1"}};
        // The window starts with one empty row; each later row is added with N_addClick before it
        // is filled.
        for (int row = 0; row < sold.size(); ++row) {
            if (row > 0)
                w.N_addClick();
            // Setting the number starts the goods lookup, which is awaited for up to 10 seconds
            // before the quantity is set.
            lines->setData(lines->index(row, SaleLinesModel::Number), sold.at(row).first);
            QTRY_COMPARE_WITH_TIMEOUT(lines->line(row).goodsNo, sold.at(row).first, 10000);
            QVERIFY(lines->setData(lines->index(row, SaleLinesModel::Quantity), sold.at(row).second));
        }
        // 2 x 30.00 + 1 x 20.00 = 80.00, that is 8000 fen.
        QCOMPARE(lines->totalFen(), qint64(8000));
        QVERIFY(!w.button("BB_dec")->isEnabled());
        w.BB_saveClick();
        QCOMPARE(m_home->prompt().lastText(), QString("保存完成！"));
        QVERIFY(w.button("BB_dec")->isEnabled());

        // Cleared so that texts() after the deduction holds only the deduction's messages.
        m_home->prompt().clear();
        // Registered before BB_decClick because the deduction window is modal; it checks the
        // amount is prefilled with the 8000 fen total, then pays by card.
        onDialog<TFSaleDec>([](TFSaleDec &d) {
            QCOMPARE(Money::parse(d.moneyEdit()->text()).value_or(0), qint64(8000));
            d.button("BB_card")->click();
        });
        w.BB_decClick();
        const QStringList texts = m_home->prompt().texts();
        QVERIFY2(!texts.isEmpty() && texts.last().startsWith("扣值完成。"), qPrintable(texts.join('|')));

        // Block 32 now holds 15000 - 8000 = 7000 fen with the use count still 5, matching the
        // ledger and the 70.00 label.
        QCOMPARE(cardOnReader(), cardValue(7000, 5));
        QCOMPARE(CardLedger::balance(c).fen, qint64(7000));
        QCOMPARE(w.header().deductedFen, qint64(8000));
        QCOMPARE(w.findChild<QLabel *>("L_decMoney")->text(), QString("80.00"));
        QCOMPARE(w.findChild<QLabel *>("L_remainMoney")->text(), QString("70.00"));
        QCOMPARE(stockOf(a), 8.0);
        QCOMPARE(stockOf(b), 9.0);
        // Points are 1 x 2 for A1 plus 2 x 1 for B2 = 4, kept as 400.
        QCOMPARE(SaleBills::customer(c).nowPointFen, qint64(400));
        const QList<SaleBills::Receipt> receipts = SaleBills::receipts(w.billNumber());
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(receipts.first().moneyFen, qint64(8000));
        // Deducted from the card: the bill cannot be deleted until the deduction is given back.
        QVERIFY_THROWS_EXCEPTION(DbError, SaleBills::removeBill(w.billNumber()));
        w.close();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!CardDesk::isCardBusy());
    }

private:
    // BlockingQueuedConnection runs f on the simulator's thread and waits for it, which is why the
    // lambdas may capture locals by reference; calling it from that thread itself would deadlock.
    template <typename F> void onSim(F f) { QMetaObject::invokeMethod(m_sim, f, Qt::BlockingQueuedConnection); }
    void putCard(const QString &v)
    {
        // The spy exists before the card is placed so a report sent at once is not missed.
        QSignalSpy reports(DeviceHub::instance().card(), &CardLink::cardReported);
        bool detecting = false;
        // The report is awaited only while the simulator is detecting.
        onSim([&] { detecting = m_sim->detecting(); });
        onSim([&] {
            // Blocks 32 and 36 get the value and blocks 33 and 45 are zeroed, all before
            // placeCard, so the card is complete when it appears.
            for (int block : {32, 36})
                m_sim->setBlock(block, QByteArray::fromHex(v.toLatin1()));
            for (int block : {33, 45})
                m_sim->setBlock(block, QByteArray(16, '\0'));
            m_sim->placeCard(Serial.toLatin1());
        });
        if (detecting)
            QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 10000);
    }
    QString cardOnReader()
    {
        QByteArray block;
        // Only block 32 is read back, as uppercase hex for the comparison with cardValue.
        onSim([&] { block = m_sim->block(32); });
        return QString::fromLatin1(block.toHex().toUpper());
    }

    TestHome *m_home = nullptr;
    QThread m_simThread;
    SimCardReader *m_sim = nullptr;
};

QTEST_MAIN(tst_SaleBillCard)
#include "tst_SaleBillCard.moc"
