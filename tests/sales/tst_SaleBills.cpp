/*
 * Exercises SaleBills against a database that TestHome builds fresh for each test, with the goods
 * and a customer added in init and a simulated card reader running on its own thread. The pure
 * helpers (line money, discounts, whole-bill scaling, putGoods) are checked row by row from data
 * tables. The writing operations (save, line edits, deletion, receipts, fees, deductions) are
 * checked by reading back stock, sold amounts, points and header columns. Comparing snapshot()
 * before and after proves that a refusal or a failure wrote nothing. verifyHeaderFollowsRows ties
 * the stored header to SaleLedger::derive after each change.
 */
#include "sales/SaleBills.h"

#include "CardLogCheck.h"
#include "ManualClock.h"
#include "SimCardReader.h"
#include "TestHome.h"
#include "cards/CardBlocks.h"
#include "cards/CardKey.h"
#include "cards/CardReader.h"
#include "common/Money.h"
#include "customers/CardAccount.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "devices/CardLink.h"
#include "goods/GoodsCatalogue.h"
#include "sales/SaleLedger.h"
#include "telephony/DeviceHub.h"

#include <QSqlRecord>
#include <QtTest>
#include <functional>
#include <memory>

using SaleBills::Bill;
using SaleBills::Line;

namespace {

// Every bill here is dated kToday, and the manual clock of the non-card tests is set to it at
// 10:00, so the numbers and dates that saves write are predictable.
const QDate kToday(2026, 3, 5);
// This is the card number topUp gives by default, and putCard's default serial uses the same
// digits, so a default card matches the customer's record.
const QString kCard = QStringLiteral("12345678");

// Adds goods with the shirt's figures (price 50.00, cost 30.00, 1.25 points, stock 100) and
// returns the new id. The entries of more are set afterwards, so they override those defaults, as
// the cap's GoodsPrice 9.9 does.
qint64 addGoods(const QString &name, const QVariantMap &more = {})
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1, QDate(2026, 1, 1));
    g.set("GoodsName", name);
    g.set("GoodsUnit", "个");
    g.set("GoodsPrice", 50.0);
    g.set("BuyNowPrice", 30.0);
    g.set("GoodsPoint", 1.25);
    g.set("GoodsStock", 100.0);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        g.set(it.key(), it.value());
    return GoodsCatalogue::add(g);
}

// Saves a customer under the node CategoryTree::ensureFirst returns and gives back its id.
// AlarmContent is written only when a card kind is given, so the default customer has none.
qint64 addCustomer(const QString &name, const QString &cardKind = QString())
{
    CustomerRepository::SaveRequest r;
    r.changes = {{"nodeId", CategoryTree::ensureFirst()}, {"CustomName", name}};
    if (!cardKind.isEmpty())
        r.changes.insert("AlarmContent", cardKind);
    return CustomerRepository::save(r).customId;
}

// Puts money and uses on the customer's record as a top-up does (and issues the card number).
void topUp(qint64 customId, qint64 fen, qint64 uses, const QString &cardNo = kCard)
{
    CardAccount::Change c;
    c.customId = customId;
    c.flag = CardAccount::TopUp;
    c.newFen = fen;
    c.newUses = uses;
    c.cardNo = cardNo;
    CardAccount::apply(c);
}

// The column name is pasted into the SQL text while the id is bound, so callers must pass a real
// column name; the same holds for the two helpers below.
QVariant goodsValue(qint64 id, const QString &column)
{
    return Sql::scalar(QString("SELECT %1 FROM S_GoodsLib WHERE GoodsLibId = ?").arg(column), {id});
}

QVariant customerValue(qint64 id, const QString &column)
{
    return Sql::scalar(QString("SELECT %1 FROM S_CustomInfo WHERE CustomId = ?").arg(column), {id});
}

QVariant headerValue(const QString &no, const QString &column)
{
    return Sql::scalar(QString("SELECT %1 FROM S_SaleMaster WHERE SaleNo = ?").arg(column), {no});
}

// Turns a money value read from the database into fen, so 50.0 becomes 5000; points are compared
// the same way, so 1.25 points reads as 125.
qint64 fen(const QVariant &v)
{
    return Money::toFen(v.toDouble());
}

// Builds a line as the window would: putGoods fills in goods, price and money from the catalogue
// for the mode and keeps the quantity set on the blank line. An unknown goods id yields an empty
// Line. A given price replaces the catalogue's, and the money is recomputed with the line's
// discount, so 3 shirts at 10 give 3000.
Line lineOf(qint64 goodsId, const QVariant &quantity, const QVariant &price = QVariant(),
            SaleBills::Mode mode = SaleBills::Mode::Retail)
{
    Line blank;
    blank.quantity = quantity;
    std::optional<Line> l = SaleBills::putGoods(blank, goodsId, mode);
    if (!l)
        return Line();
    if (price.isValid()) {
        l->price = price;
        l->moneyFen = SaleBills::lineMoneyFen(l->quantity, l->price, l->discount);
    }
    return *l;
}

// newBill receives !paid, so the default paid = true passes false. The given lines replace
// whatever newBill put in the bill.
Bill billOf(qint64 customId, const QList<Line> &lines, bool paid = true)
{
    Bill b = SaleBills::newBill(customId, !paid, kToday);
    b.lines = lines;
    return b;
}

// Returns the message of a DbError thrown by fn, or an empty string when fn returns normally.
// Other exceptions are not caught, so comparing the result with an empty string asserts that the
// call succeeded.
QString dbErrorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

// Everything a sales change may touch, as text, to compare before and after.
QStringList snapshot()
{
    QStringList out;
    // Rows are ordered by id so that two snapshots line up row for row. The goods and customer
    // queries keep only the columns a sale moves, and each row becomes its values joined by '|'.
    for (const char *sql :
         {"SELECT * FROM S_SaleMaster ORDER BY SaleMasterID", "SELECT * FROM S_SaleSlave ORDER BY SaleSlaveID",
          "SELECT * FROM S_RECIEVELIST ORDER BY RECIEVELISTID", "SELECT * FROM S_PayoutList ORDER BY PayoutListID",
          "SELECT * FROM S_MoneyLog ORDER BY MoneyLogId",
          "SELECT GoodsLibId, GoodsStock, SaleAmount, LastSaleDate FROM S_GoodsLib ORDER BY GoodsLibId",
          "SELECT CustomId, NowPoint, totalPoint, LastSaleDate, AlarmDate, RemainMoney, RemainCount "
          "FROM S_CustomInfo ORDER BY CustomId"}) {
        QSqlQuery q = Sql::exec(QString::fromLatin1(sql));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join('|');
        }
    }
    return out;
}

// The bill's header agrees with its rows, as the ledger check demands.
void verifyHeaderFollowsRows(const QString &no)
{
    // SaleLedger::derive recomputes the totals from the bill's rows, and each stored header column
    // must match them. mintDef1 is -1 when all costs are known and 0 otherwise, NOTRECIEVEMONEY is
    // money minus received, and SendDate is null exactly while something is outstanding.
    const SaleLedger::Derived d = SaleLedger::derive(no);
    QCOMPARE(fen(headerValue(no, "SaleMoney")), d.moneyFen);
    QCOMPARE(fen(headerValue(no, "mrefDef1")), d.profitFen);
    QCOMPARE(headerValue(no, "mintDef1").toInt(), d.costComplete ? -1 : 0);
    QCOMPARE(fen(headerValue(no, "RECIEVEMONEY")), d.receivedFen);
    QCOMPARE(fen(headerValue(no, "NOTRECIEVEMONEY")), d.moneyFen - d.receivedFen);
    QCOMPARE(fen(headerValue(no, "mrefDef2")), d.feesFen);
    QCOMPARE(headerValue(no, "SendDate").isNull(), d.moneyFen != d.receivedFen);
}

// Hex text of the card value block for an amount and a use count. The optional is dereferenced
// without a check, so only values that encode are passed here.
QString value(qint64 fenAmount, qint64 uses)
{
    return *CardBlocks::encodeValue(fenAmount, uses);
}

} // namespace

// Sales bills on a real database from empty: line arithmetic, saving with stock, points and receipts, line
// changes, deletion, receipts, numbering, failures, rights and the card deduction over a simulated reader.
class tst_SaleBills : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // Installed only for tests without "Card" in their names (see init). The scoped clock refers
    // to the manual clock, so it is reset first in cleanup.
    std::unique_ptr<ScopedClock> m_scoped;
    std::unique_ptr<TestHome> m_home;
    // The simulated reader lives on this thread, so m_reader reaches it across threads through the
    // DeviceHub card line.
    QThread m_simThread;
    // Created in initTestCase and deleted in cleanupTestCase on its own thread; the test touches
    // it only through onSim.
    SimCardReader *m_sim = nullptr;
    // Rebuilt in init on the hub's card line with keyA and a callback that ignores its int
    // argument, and reset in cleanup.
    std::unique_ptr<CardReader> m_reader;
    qint64 m_shirt = 0; // 50.00, cost 30.00, 1.25 points
    qint64 m_cap = 0;   // 9.90, no cost, 0.5 points, wholesale 7.5
    // The plain customer added in init, with no card kind; tests that need card balances add their
    // own customer.
    qint64 m_customer = 0;

    // Runs f on the simulator's thread and waits until it returns, so lambdas may capture locals
    // by reference. Calling it from that same thread would deadlock.
    template <typename F> void onSim(F f) { QMetaObject::invokeMethod(m_sim, f, Qt::BlockingQueuedConnection); }

    // Writes the value hex v into blocks 32 and 36, the info hex (or zeros when it is empty) into
    // block 45 and zeros into block 33, then presents a card with the given serial. The default
    // serial matches kCard.
    void putCard(const QString &v, const QString &info = QString(), const QByteArray &serial = "12345678")
    {
        onSim([&] {
            const QByteArray zero(16, '\0');
            m_sim->setBlock(32, QByteArray::fromHex(v.toLatin1()));
            m_sim->setBlock(36, QByteArray::fromHex(v.toLatin1()));
            m_sim->setBlock(45, info.isEmpty() ? zero : QByteArray::fromHex(info.toLatin1()));
            m_sim->setBlock(33, zero);
            m_sim->placeCard(serial);
        });
    }
    // Reads through the real reader path and returns the error text when the read fails. A
    // comparison with an expected value therefore also fails when the read itself fails.
    QString cardValue()
    {
        QString error;
        const auto card = m_reader->read(&error);
        return card ? card->value : error;
    }

    // A saved bill for the card tests: the customer holds 100.00 and 5 uses on the record.
    QString cardBill(const QString &kind, qint64 *customId)
    {
        *customId = addCustomer("卡客户", kind);
        // The bill is one shirt at 50.00, left unpaid; its 5000 is what proposedDeductionFen
        // starts from in deductWithoutCard.
        topUp(*customId, 10000, 5);
        Bill b = billOf(*customId, {lineOf(m_shirt, 1)}, false);
        return SaleBills::save(b);
    }

private slots:
    void initTestCase()
    {
        // The simulator is created and checked on this thread, then moved, so its device path
        // exists before the hub opens the line at 9600 baud.
        m_sim = new SimCardReader;
        QVERIFY(m_sim->isValid());
        m_sim->moveToThread(&m_simThread);
        m_simThread.start();
        QVERIFY(DeviceHub::instance().openLine(DeviceHub::Line::Card, m_sim->devicePath(), 9600));
    }
    void cleanupTestCase()
    {
        // The line is closed and the hub shut down first. The simulator is then deleted on the
        // thread it lives on, and only then is the thread stopped; quitting first would leave the
        // blocking call without an event loop to run it.
        DeviceHub::instance().closeLine(DeviceHub::Line::Card);
        DeviceHub::shutdown();
        onSim([this] { delete m_sim; });
        m_simThread.quit();
        m_simThread.wait();
    }
    void init()
    {
        // The reader's time limits run on the clock: the tests with a card keep the real one, whose limits fire.
        const QByteArray test(QTest::currentTestFunction());
        // Test names are matched as text, so every test function whose name contains "Card",
        // including failedDatabaseWritesTheCardBack and noCardIssuedOrNothingToDeduct, runs on the
        // real clock.
        if (!test.contains("Card")) {
            m_clock = std::make_unique<ManualClock>(QDateTime(kToday, QTime(10, 0)));
            m_scoped = std::make_unique<ScopedClock>(*m_clock);
        }
        // A fresh TestHome for each test gives an empty database, so ids, bill numbers and stock
        // start over, and the goods and customer below are added into it.
        m_home = std::make_unique<TestHome>();
        // Rights are cleared before each test; rightsAreCheckedInTheCore sets one, and cleanup
        // clears it again.
        DataModule::instance().setRights({});
        m_reader = std::make_unique<CardReader>(DeviceHub::instance().card(), CardKey::keyA(), [](int) {});
        // The shirt carries GoodsNo, the size XL in StrDef1 and a remark in StrDef2; loaded lines
        // report these as size and remark.
        m_shirt = addGoods("衬衫", {{"GoodsNo", "S001"}, {"StrDef1", "XL"}, {"StrDef2", "纯棉"}});
        // The cap overrides the price to 9.90, the cost to 0, the points to 0.5, RealDef1 (the
        // wholesale price) to 7.5 and IntDef1 to 3. The tests expect its bills to lack complete
        // cost and to show 3 decimals with the format "0.000".
        m_cap = addGoods("帽子", {{"GoodsNo", "S002"},
                                  {"GoodsPrice", 9.9},
                                  {"BuyNowPrice", 0.0},
                                  {"GoodsPoint", 0.5},
                                  {"RealDef1", 7.5},
                                  {"IntDef1", 3}});
        m_customer = addCustomer("张三");
    }
    void cleanup()
    {
        // The number hook is cleared even when numbering fails partway, so a leftover hook cannot
        // interfere with later saves.
        SaleBills::setNumberHook(nullptr);
        DataModule::instance().setRights({});
        // Objects are released in the reverse order of their creation: the reader before the
        // database home, and the scoped clock before the manual clock it refers to.
        m_reader.reset();
        m_home.reset();
        m_scoped.reset();
        m_clock.reset();
    }

    // --- rules of the editing window ---------------------------------------------------------------------------

    void lineMoney_data()
    {
        // Each row gives quantity, price and discount as variants, with the expected fen. 3 x
        // 1.005 = 3.015 gives 302. A discount of 0.845 becomes 0.85, so 100 x 0.85 gives 8500. A
        // quantity of 1.005 becomes 1.01, giving 10100. -1 x 2.345 gives -235. " 2 " x "2.345" x
        // "1" gives 4.69, that is 469. A non-numeric discount leaves 2 x 5 = 1000, and a
        // non-numeric price gives 0.
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QVariant>("discount");
        QTest::addColumn<qint64>("fen");
        QTest::newRow("3 x 1.005: the decimal 3.015 rounds up")
            << QVariant(3) << QVariant(1.005) << QVariant() << qint64(302);
        QTest::newRow("3 x 0.1 is 0.30 exactly") << QVariant(3) << QVariant(0.1) << QVariant() << qint64(30);
        QTest::newRow("2 x 50 at 0.8") << QVariant(2) << QVariant(50) << QVariant(0.8) << qint64(8000);
        QTest::newRow("the discount is rounded to 2 decimals")
            << QVariant(1) << QVariant(100) << QVariant(0.845) << qint64(8500);
        QTest::newRow("the quantity is rounded to 2 decimals")
            << QVariant(1.005) << QVariant(100) << QVariant() << qint64(10100);
        QTest::newRow("a return is negative, rounded away from zero")
            << QVariant(-1) << QVariant(2.345) << QVariant() << qint64(-235);
        QTest::newRow("text numbers") << QVariant(" 2 ") << QVariant("2.345") << QVariant("1") << qint64(469);
        QTest::newRow("a discount that is no number counts as 1")
            << QVariant(2) << QVariant(5) << QVariant("abc") << qint64(1000);
        QTest::newRow("a price that is no number counts as 0")
            << QVariant(2) << QVariant("x") << QVariant() << qint64(0);
    }
    void lineMoney()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(QVariant, discount);
        QFETCH(qint64, fen);
        QCOMPARE(SaleBills::lineMoneyFen(quantity, price, discount), fen);
    }

    void discountForMoney_data()
    {
        // The discount is the money over quantity x price in fen. 8000 / (2 x 5000) = 0.8. 10000 /
        // 10000 = 1 clears it, and -8000 / -10000 keeps 0.8. 2500 / 3000 = 0.833 becomes 0.83. 1.2
        // and a negative ratio fall outside 0 to 1 and are refused. Without a quantity there is
        // nothing to divide by, so nothing changes.
        QTest::addColumn<qint64>("money");
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("change");
        QTest::addColumn<QVariant>("discount");
        QTest::newRow("80 on 2 x 50 is 0.8")
            << qint64(8000) << QVariant(2) << QVariant(50) << true << true << QVariant(0.8);
        QTest::newRow("100 on 2 x 50 clears the discount")
            << qint64(10000) << QVariant(2) << QVariant(50) << true << true << QVariant();
        QTest::newRow("a return keeps the sign")
            << qint64(-8000) << QVariant(-2) << QVariant(50) << true << true << QVariant(0.8);
        QTest::newRow("25 on 3 x 10 rounds to 0.83")
            << qint64(2500) << QVariant(3) << QVariant(10) << true << true << QVariant(0.83);
        QTest::newRow("more than the goods is refused")
            << qint64(12000) << QVariant(2) << QVariant(50) << false << false << QVariant();
        QTest::newRow("a negative discount is refused")
            << qint64(-100) << QVariant(2) << QVariant(50) << false << false << QVariant();
        QTest::newRow("no quantity: nothing to change")
            << qint64(8000) << QVariant() << QVariant(50) << true << false << QVariant();
    }
    void discountForMoney()
    {
        QFETCH(qint64, money);
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(bool, ok);
        QFETCH(bool, change);
        QFETCH(QVariant, discount);
        const SaleBills::DiscountFromMoney r = SaleBills::discountForMoney(money, quantity, price);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.change, change);
        QCOMPARE(r.discount.isNull(), discount.isNull());
        if (!discount.isNull())
            QCOMPARE(Money::toFen(r.discount.toDouble() * 100), Money::toFen(discount.toDouble() * 100));
        if (!ok)
            QCOMPARE(r.refusal, QString("根据您输入的金额计算的折扣已超出范围。\r\n\r\n折扣必须是0和1之间的小数。"));
    }

    void parseDiscount_data()
    {
        // The text is trimmed before parsing. Empty means no discount, and 0 is kept as a real
        // discount of 0. Anything above 1, below 0 or not a number is refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("discount");
        QTest::newRow("empty is none") << "" << true << QVariant();
        QTest::newRow("0.85") << " 0.85 " << true << QVariant(0.85);
        QTest::newRow("0 is kept") << "0" << true << QVariant(0.0);
        QTest::newRow("above 1") << "1.2" << false << QVariant();
        QTest::newRow("negative") << "-0.1" << false << QVariant();
        QTest::newRow("text") << "八折" << false << QVariant();
    }
    void parseDiscount()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QVariant, discount);
        const SaleBills::DiscountInput r = SaleBills::parseDiscount(text);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.discount.isNull(), discount.isNull());
        if (!discount.isNull())
            QCOMPARE(r.discount.toDouble(), discount.toDouble());
    }

    void wholeDiscount_data()
    {
        // Each line's money scales by the new total over the old, and the rounding remainder lands
        // on the last line with money. Three lines of 3333 going to 10000 round to 3333 each, and
        // the last takes 3334. 1000 and 2000 going to 2000 give 667 and 2000 - 667 = 1333. 3000
        // and -1000 halve to 1500 and -500. No old money, or a new total of 0, is refused.
        QTest::addColumn<QList<qint64>>("moneys");
        QTest::addColumn<qint64>("newTotal");
        QTest::addColumn<QList<qint64>>("expected"); // empty: refused
        QTest::newRow("three lines of 33.33 to 100.00")
            << QList<qint64>{3333, 3333, 3333} << qint64(10000) << QList<qint64>{3333, 3333, 3334};
        QTest::newRow("10 + 20 to 20") << QList<qint64>{1000, 2000} << qint64(2000) << QList<qint64>{667, 1333};
        QTest::newRow("the remainder goes to the last line with money")
            << QList<qint64>{1000, 1000, 1000, 0} << qint64(1000) << QList<qint64>{333, 333, 334, 0};
        QTest::newRow("a return line scales too")
            << QList<qint64>{3000, -1000} << qint64(1000) << QList<qint64>{1500, -500};
        QTest::newRow("no money: refused") << QList<qint64>{0, 0} << qint64(1000) << QList<qint64>{};
        QTest::newRow("new total 0: refused") << QList<qint64>{1000} << qint64(0) << QList<qint64>{};
    }
    void wholeDiscount()
    {
        QFETCH(QList<qint64>, moneys);
        QFETCH(qint64, newTotal);
        QFETCH(QList<qint64>, expected);
        QList<Line> lines;
        for (qint64 m : moneys) {
            Line l;
            l.goodsId = 1;
            // Each test line is one unit (minus one for a return) at a positive price equal to its
            // money. Its goods value therefore equals its money, and the expected discount is the
            // new money over the old.
            l.quantity = m < 0 ? -1 : 1;
            l.price = Money::fromFen(m < 0 ? -m : m);
            l.moneyFen = m;
            lines << l;
        }
        const std::optional<QList<Line>> r = SaleBills::applyWholeDiscount(lines, newTotal);
        // A result must exist exactly when lines were expected; a refused row stops here.
        QCOMPARE(bool(r), !expected.isEmpty());
        if (!r)
            return;
        qint64 sum = 0;
        QList<qint64> got;
        for (const Line &l : *r) {
            got << l.moneyFen;
            sum += l.moneyFen;
        }
        QCOMPARE(got, expected);
        // The scaled lines must add up to the new total exactly, with no fen lost to rounding.
        QCOMPARE(sum, newTotal);
        // Each line's discount is its new money over its goods' value, to 4 decimals.
        for (int i = 0; i < r->size(); ++i)
            if (moneys.at(i) != 0)
                QVERIFY(qAbs(r->at(i).discount.toDouble() - double(expected.at(i)) / double(moneys.at(i))) < 0.00005);
    }

    void putGoodsTakesThePriceOfTheMode_data()
    {
        // Retail takes GoodsPrice, 9.90 for the cap. Wholesale takes RealDef1, 7.5, and 0 when
        // that column is null.
        QTest::addColumn<bool>("wholesale");
        QTest::addColumn<QVariant>("realDef1");
        QTest::addColumn<qint64>("priceFen");
        QTest::newRow("retail: the retail price") << false << QVariant(7.5) << qint64(990);
        QTest::newRow("wholesale: RealDef1") << true << QVariant(7.5) << qint64(750);
        QTest::newRow("wholesale without RealDef1: 0") << true << QVariant() << qint64(0);
    }
    void putGoodsTakesThePriceOfTheMode()
    {
        QFETCH(bool, wholesale);
        QFETCH(QVariant, realDef1);
        QFETCH(qint64, priceFen);
        // A null RealDef1 is bound as a null double so that the column really becomes NULL.
        Sql::run("UPDATE S_GoodsLib SET RealDef1 = ? WHERE GoodsLibId = ?",
                 {realDef1.isNull() ? QVariant(QMetaType(QMetaType::Double)) : realDef1, m_cap});
        const std::optional<Line> l =
            SaleBills::putGoods(Line(), m_cap, wholesale ? SaleBills::Mode::Wholesale : SaleBills::Mode::Retail);
        QVERIFY(l);
        QCOMPARE(fen(l->price), priceFen);
        QCOMPARE(l->quantity.toDouble(), 1.0);
        QCOMPARE(l->moneyFen, priceFen);
        // The cap gives 0.5 points for a quantity of 1, which is 50 in fen units, and 3 decimals
        // as set up in init.
        QCOMPARE(l->pointsFen, qint64(50));
        QCOMPARE(l->decimals, 3);
        // An id that matches no goods yields no line.
        QVERIFY(!SaleBills::putGoods(Line(), 9999, SaleBills::Mode::Retail));
    }

    void checkNewRefusesInOrder()
    {
        // Each refusal is reached by fixing the one before it, so the order is: no customer, no
        // lines, a line without goods (reported with its index 1), a missing quantity, an empty
        // price.
        Bill b = SaleBills::newBill(0, false, kToday);
        QCOMPARE(SaleBills::checkNew(b)->text, QString("请选择客户！"));
        b.header.customId = m_customer;
        b.lines.clear();
        QCOMPARE(SaleBills::checkNew(b)->text, QString("请添加销售商品！"));
        b.lines = {lineOf(m_shirt, 1), Line()};
        const std::optional<SaleBills::Refusal> r = SaleBills::checkNew(b);
        QCOMPARE(r->text, QString("请选择销售商品！"));
        QCOMPARE(r->line, 1);
        b.lines[1] = lineOf(m_cap, QVariant());
        // putGoods sets a quantity of 1 on a line that has none, so the quantity is cleared again
        // here to reach the quantity refusal.
        b.lines[1].quantity = QVariant();
        QCOMPARE(SaleBills::checkNew(b)->text, QString("请填写销售数量！"));
        b.lines[1].price = "";
        QCOMPARE(SaleBills::checkNew(b)->text, QString("请填写销售单价！"));
        // Nothing is written on a refusal.
        const QStringList before = snapshot();
        // save runs the same check and throws its text as a DbError; the snapshot proves that
        // nothing was written.
        QCOMPARE(dbErrorOf([&] { SaleBills::save(b); }), QString("请填写销售单价！"));
        QCOMPARE(snapshot(), before);
    }

    // --- saving ----------------------------------------------------------------------------------------------

    void saveMovesStockSoldAndPoints_data()
    {
        // A sale of 3 shirts is 3 x 50.00 = 15000 fen and 3 x 1.25 = 3.75 points (375). A return
        // of 2 is -10000 and -2.50 points (-250).
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("moneyFen");
        QTest::addColumn<qint64>("pointsFen");
        QTest::newRow("sale of 3") << 3.0 << qint64(15000) << qint64(375);
        QTest::newRow("return of 2") << -2.0 << qint64(-10000) << qint64(-250);
    }
    void saveMovesStockSoldAndPoints()
    {
        QFETCH(double, quantity);
        QFETCH(qint64, moneyFen);
        QFETCH(qint64, pointsFen);
        // Points the customer had from before.
        Sql::run("UPDATE S_CustomInfo SET NowPoint = 10, totalPoint = 20 WHERE CustomId = ?", {m_customer});
        Line l = lineOf(m_shirt, quantity);
        l.pointsFen = 999999; // what a window says is never taken
        Bill b = billOf(m_customer, {l}, false);
        // save fills in the bill it is given: the number, money, outstanding amount, profit and
        // each line's points are read back from b.
        const QString no = SaleBills::save(b);
        // Stock goes down by the quantity and the sold amount goes up by it, so a return of -2
        // raises the stock to 102.
        QCOMPARE(goodsValue(m_shirt, "GoodsStock").toDouble(), 100.0 - quantity);
        QCOMPARE(goodsValue(m_shirt, "SaleAmount").toDouble(), quantity);
        QCOMPARE(goodsValue(m_shirt, "LastSaleDate").toString().left(10), QString("2026-03-05"));
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), 1000 + pointsFen);
        QCOMPARE(fen(customerValue(m_customer, "totalPoint")), 2000 + pointsFen);
        QCOMPARE(customerValue(m_customer, "LastSaleDate").toString().left(10), QString("2026-03-05"));
        QCOMPARE(customerValue(m_customer, "AlarmDate").toString().left(10), QString("2026-03-05"));
        QCOMPARE(b.header.moneyFen, moneyFen);
        // The bill is unpaid, so all of its money is outstanding.
        QCOMPARE(b.header.outstandingFen, moneyFen);
        QCOMPARE(b.lines.first().pointsFen, pointsFen);
        QCOMPARE(fen(headerValue(no, "SaleMoney")), moneyFen);
        // The profit from the cost read at saving: money - quantity x 30.
        QCOMPARE(b.header.profitFen, moneyFen - qint64(quantity * 3000));
        QVERIFY(b.header.costComplete);
        verifyHeaderFollowsRows(no);

        // Reloading brings the size and remark from the goods' StrDef1 and StrDef2, and the
        // customer's name. With nothing received there is no paid date.
        const std::optional<Bill> loaded = SaleBills::load(no);
        QVERIFY(loaded);
        QCOMPARE(loaded->lines.size(), 1);
        QCOMPARE(loaded->lines.first().size, QString("XL"));
        QCOMPARE(loaded->lines.first().remark, QString("纯棉"));
        QCOMPARE(loaded->lines.first().moneyFen, moneyFen);
        QCOMPARE(loaded->header.customName, QString("张三"));
        QVERIFY(!loaded->header.paidDate.isValid());
    }

    void lineMoneyOfTheCore()
    {
        // Without a discount the core computes the money; with one it keeps the window's (typed or scaled).
        Line plain = lineOf(m_shirt, 2);
        // The bogus 1 is replaced by 2 x 50.00 = 10000, because the line has no discount.
        plain.moneyFen = 1;
        Line typed = lineOf(m_shirt, 3, 10);
        // With a discount, 3 x 10 x 0.83 would give 2490, but the given 2500 is kept, so the
        // header sums 10000 + 2500 = 12500.
        typed.discount = 0.83;
        typed.moneyFen = 2500;
        Bill b = billOf(m_customer, {plain, typed}, false);
        const QString no = SaleBills::save(b);
        QCOMPARE(b.lines.at(0).moneyFen, qint64(10000));
        QCOMPARE(b.lines.at(1).moneyFen, qint64(2500));
        QCOMPARE(fen(headerValue(no, "SaleMoney")), qint64(12500));
        // An invalid discount is refused before anything is written.
        Line bad = lineOf(m_shirt, 1);
        // 1.5 lies outside 0 to 1, so save refuses it before writing anything.
        bad.discount = 1.5;
        Bill refused = billOf(m_customer, {bad});
        const QStringList before = snapshot();
        QCOMPARE(dbErrorOf([&] { SaleBills::save(refused); }), QString("折扣必须是0和1之间的小数！"));
        QCOMPARE(snapshot(), before);
    }

    void paidAtSaveWritesOneReceipt_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("receipts");
        QTest::newRow("paid") << true << 1;
        QTest::newRow("unpaid") << false << 0;
    }
    void paidAtSaveWritesOneReceipt()
    {
        QFETCH(bool, paid);
        QFETCH(int, receipts);
        Bill b = billOf(m_customer, {lineOf(m_shirt, 1), lineOf(m_cap, 3)}, paid);
        const QString no = SaleBills::save(b);
        const QList<SaleBills::Receipt> rs = SaleBills::receipts(no);
        QCOMPARE(rs.size(), receipts);
        // One shirt at 50.00 plus three caps at 9.90 (29.70) gives 7970.
        QCOMPARE(b.header.moneyFen, qint64(5000 + 2970));
        if (paid) {
            // A paid bill gets one receipt for its whole money, dated kToday. The header takes
            // kToday as its paid date, and nothing is outstanding.
            QCOMPARE(rs.first().moneyFen, b.header.moneyFen);
            QCOMPARE(rs.first().date, kToday);
            QCOMPARE(b.header.paidDate, kToday);
            QCOMPARE(b.header.outstandingFen, qint64(0));
            // That receipt blocks deletion of the bill.
            QCOMPARE(dbErrorOf([&] { SaleBills::removeBill(no); }), QString("该销售单已经录入收款明细，请先删除！"));
        }
        verifyHeaderFollowsRows(no);
        // The cap has no cost: the profit is incomplete and the window warns.
        QVERIFY(!b.header.costComplete);
        // There is one warning for each line whose goods lacks a cost, and it names the goods.
        QCOMPARE(SaleBills::missingCostWarnings(b),
                 QStringList{QString("帽子  的成本单价没有填写，将使利润统计不准确！")});
        // The cap's 3 decimals set the bill's price format.
        QCOMPARE(b.header.priceFormat, QString("0.000"));
    }

    void numbering()
    {
        // Numbers are kToday's date digits followed by a four-digit counter that starts at 0001.
        // nextNumber only proposes a number: the first save still gets 0001.
        QCOMPARE(SaleBills::nextNumber(kToday), QString("202603050001"));
        Bill a = billOf(m_customer, {lineOf(m_shirt, 1)});
        Bill b = billOf(m_customer, {lineOf(m_shirt, 1)});
        // Both windows show the same number; the second saved gets the next.
        QCOMPARE(SaleBills::save(a), QString("202603050001"));
        QCOMPARE(SaleBills::save(b), QString("202603050002"));
        // Another station takes the chosen number meanwhile: the save retries and gets the one after.
        int calls = 0;
        // The hook receives the number a save has chosen. On its first call it inserts a header
        // with that number and commits, as another station would, then opens a new BEGIN IMMEDIATE
        // transaction so the save can go on inside one. Later calls do nothing.
        SaleBills::setNumberHook([&](const QString &number) {
            if (calls++ > 0)
                return;
            Sql::run("INSERT INTO S_SaleMaster (SaleNo, SaleDate, CustomID) VALUES (?, ?, ?)",
                     {number, "2026-03-05", m_customer});
            Sql::run("COMMIT");
            Sql::run("BEGIN IMMEDIATE");
        });
        Bill c = billOf(m_customer, {lineOf(m_shirt, 2)});
        // 0003 is taken by the hook's header, so the retry lands on 0004, and the hook is called
        // twice.
        QCOMPARE(SaleBills::save(c), QString("202603050004"));
        QCOMPARE(calls, 2);
        // The failed attempt moved nothing: 1 + 1 + 2 sold.
        QCOMPARE(goodsValue(m_shirt, "SaleAmount").toDouble(), 4.0);
        // No lines were written under the number the hook took.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_SaleSlave WHERE SaleNo = ?", {"202603050003"}), qint64(0));
    }

    void failedSaveChangesNothing()
    {
        // Points of 1 and 2 give the snapshot a customer state that a partial write would change.
        Sql::run("UPDATE S_CustomInfo SET NowPoint = 1, totalPoint = 2 WHERE CustomId = ?", {m_customer});
        // The temporary trigger makes every receipt insert abort. A paid bill writes a receipt, so
        // its save fails.
        Sql::run("CREATE TEMP TRIGGER fail_receipt BEFORE INSERT ON S_RECIEVELIST BEGIN SELECT RAISE(ABORT, 'x'); END");
        const QStringList before = snapshot();
        Bill b = billOf(m_customer, {lineOf(m_shirt, 2), lineOf(m_cap, 1)});
        QVERIFY(!dbErrorOf([&] { SaleBills::save(b); }).isEmpty());
        QCOMPARE(snapshot(), before);
        // After the failure the bill holds no number and no id, so the same Bill can be saved
        // again. That later save gets 0001, because the failed attempt used no number.
        QVERIFY(b.header.number.isEmpty());
        QCOMPARE(b.header.id, qint64(0));
        Sql::run("DROP TRIGGER fail_receipt");
        QCOMPARE(SaleBills::save(b), QString("202603050001"));
    }

    void goneCustomerOrGoodsIsRefused()
    {
        Bill b = billOf(m_customer, {lineOf(m_shirt, 1)});
        // 9999 matches no customer, and the customer is checked first. The refusal for the missing
        // goods appends the name lineOf put on the line, here the cap's.
        b.header.customId = 9999;
        const QStringList before = snapshot();
        QCOMPARE(dbErrorOf([&] { SaleBills::save(b); }), QString("该客户不存在！"));
        b.header.customId = m_customer;
        b.lines << lineOf(m_cap, 1);
        b.lines.last().goodsId = 9999;
        QCOMPARE(dbErrorOf([&] { SaleBills::save(b); }), QString("该商品不存在！帽子"));
        QCOMPARE(snapshot(), before);
    }

    // --- line changes and deletion -------------------------------------------------------------------------

    void lineChangesMoveByTheDifference()
    {
        // Two shirts make 10000 fen, paid in full, and 2.50 points (250).
        Bill b = billOf(m_customer, {lineOf(m_shirt, 2)});
        const QString no = SaleBills::save(b);
        QVERIFY(b.header.costComplete);
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), qint64(250));

        // Append a cap (no cost): the flag and profit follow the lines; the paid bill opens again.
        const qint64 capLine = SaleBills::appendLine(no, lineOf(m_cap, 4));
        QCOMPARE(goodsValue(m_cap, "GoodsStock").toDouble(), 96.0);
        QCOMPARE(goodsValue(m_cap, "SaleAmount").toDouble(), 4.0);
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), qint64(250 + 200));
        QCOMPARE(fen(customerValue(m_customer, "totalPoint")), qint64(250 + 200));
        QCOMPARE(headerValue(no, "mintDef1").toInt(), 0);
        QCOMPARE(fen(headerValue(no, "mrefDef1")), qint64(10000 - 6000 + 3960));
        QCOMPARE(fen(headerValue(no, "NOTRECIEVEMONEY")), qint64(3960));
        QVERIFY(headerValue(no, "SendDate").isNull());
        QCOMPARE(headerValue(no, "StrDef1").toString(), QString("0.000"));
        verifyHeaderFollowsRows(no);

        // Correct it into a return of 1: stock, sold and points by the difference.
        std::optional<Line> l = SaleBills::lineById(capLine);
        QVERIFY(l);
        l->quantity = -1;
        SaleBills::correctLine(*l);
        QCOMPARE(goodsValue(m_cap, "GoodsStock").toDouble(), 101.0);
        QCOMPARE(goodsValue(m_cap, "SaleAmount").toDouble(), -1.0);
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), qint64(250 - 50));
        QCOMPARE(fen(customerValue(m_customer, "totalPoint")), qint64(250 - 50));
        QCOMPARE(SaleBills::lineById(capLine)->moneyFen, qint64(-990));
        verifyHeaderFollowsRows(no);

        // Delete it: everything as after saving, the bill paid again (its receipt covers it).
        SaleBills::removeLine(capLine);
        QCOMPARE(goodsValue(m_cap, "GoodsStock").toDouble(), 100.0);
        QCOMPARE(goodsValue(m_cap, "SaleAmount").toDouble(), 0.0);
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), qint64(250));
        QCOMPARE(headerValue(no, "mintDef1").toInt(), -1);
        QVERIFY(!headerValue(no, "SendDate").isNull());
        verifyHeaderFollowsRows(no);
        // A second removal of the same id is refused.
        QCOMPARE(dbErrorOf([&] { SaleBills::removeLine(capLine); }), QString("该记录已被删除。"));

        // An appended return takes its points back at once; a line given away (discount 0) stays free when
        // it is loaded and corrected.
        const qint64 back = SaleBills::appendLine(no, lineOf(m_shirt, -1));
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), qint64(250 - 125));
        QCOMPARE(fen(customerValue(m_customer, "totalPoint")), qint64(250 - 125));
        QCOMPARE(goodsValue(m_shirt, "GoodsStock").toDouble(), 99.0);
        Line gift = lineOf(m_cap, 2);
        // A gift has discount 0 and money 0. Reloading keeps the discount as 0.0 rather than
        // empty, so recomputing for 3 caps still gives 0.
        gift.discount = 0.0;
        gift.moneyFen = 0;
        const qint64 giftId = SaleBills::appendLine(no, gift);
        std::optional<Line> loaded = SaleBills::lineById(giftId);
        QCOMPARE(loaded->discount.toDouble(), 0.0);
        loaded->quantity = 3;
        loaded->moneyFen = SaleBills::lineMoneyFen(loaded->quantity, loaded->price, loaded->discount);
        SaleBills::correctLine(*loaded);
        QCOMPARE(SaleBills::lineById(giftId)->moneyFen, qint64(0));
        // The header money is 2 shirts less 1 returned, 10000 - 5000; the gift adds nothing.
        QCOMPARE(fen(headerValue(no, "SaleMoney")), qint64(10000 - 5000));
        SaleBills::removeLine(back);
        verifyHeaderFollowsRows(no);
    }

    void removeBillReversesExactly()
    {
        // 10 shirts of 1.25 points: 12.5 points.
        Bill b = billOf(m_customer, {lineOf(m_shirt, 6), lineOf(m_shirt, 4)}, false);
        const QString no = SaleBills::save(b);
        // 12.5 points are stored as 1250.
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), qint64(1250));
        // Meanwhile the customer's points move elsewhere: the deletion takes back 12.5, not a stale total.
        Sql::run("UPDATE S_CustomInfo SET NowPoint = NowPoint + 3.3, totalPoint = totalPoint + 7 WHERE CustomId = ?",
                 {m_customer});
        QVERIFY(SaleBills::removeBill(no));
        // 12.5 + 3.3 - 12.5 and 12.5 + 7 - 12.5 leave 3.3 and 7, read as 330 and 700.
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), qint64(330));
        QCOMPARE(fen(customerValue(m_customer, "totalPoint")), qint64(700));
        QCOMPARE(goodsValue(m_shirt, "GoodsStock").toDouble(), 100.0);
        QCOMPARE(goodsValue(m_shirt, "SaleAmount").toDouble(), 0.0);
        // The stock and sold amount are back, the rows are gone, load finds nothing, and a second
        // deletion is refused.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_SaleSlave WHERE SaleNo = ?", {no}), qint64(0));
        QVERIFY(!SaleBills::load(no));
        QCOMPARE(dbErrorOf([&] { SaleBills::removeBill(no); }), QString("该销售单已被删除。"));
        // A bill of returns gives points back when deleted.
        Bill r = billOf(m_customer, {lineOf(m_cap, -2)}, false);
        const QString rno = SaleBills::save(r);
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), qint64(330 - 100));
        QVERIFY(SaleBills::removeBill(rno));
        QCOMPARE(fen(customerValue(m_customer, "NowPoint")), qint64(330));
        QCOMPARE(fen(customerValue(m_customer, "totalPoint")), qint64(700));
    }

    void removeBillRefusals_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("text");
        QTest::newRow("receipt") << "receipt"
                                 << "该销售单已经录入收款明细，请先删除！";
        QTest::newRow("fee") << "fee"
                             << "该销售单已经录入费用，请先删除！";
        QTest::newRow("deduction") << "deduction"
                                   << "该销售单已经从会员卡扣款，请先冲回扣款！";
    }
    void removeBillRefusals()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, text);
        // A customer of the without-card kind, with 100.00 and 3 uses on the record and no card
        // number, so that deductWithoutCard can run.
        const qint64 customer = addCustomer("李四", SaleBills::withoutCardKind());
        topUp(customer, 10000, 3, QString());
        Bill b = billOf(customer, {lineOf(m_shirt, 2)}, false);
        const QString no = SaleBills::save(b);
        qint64 id = 0;
        // Each row leaves one blocker on the bill: a 10.00 receipt, a 15.00 fee, or a 20.00
        // deduction with 1 use.
        if (blocker == "receipt")
            id = SaleBills::saveReceipt({0, no, kToday, 1000, QString()}).id;
        else if (blocker == "fee")
            id = SaleBills::saveFee({0, no, kToday, "运费", 1500, QString()});
        else
            SaleBills::deductWithoutCard({no, 2000, 1});
        const QStringList before = snapshot();
        QCOMPARE(dbErrorOf([&] { SaleBills::removeBill(no); }), text);
        QCOMPARE(snapshot(), before);
        // Once the blocker is undone the bill goes.
        if (blocker == "receipt")
            SaleBills::removeReceipt(id);
        else if (blocker == "fee")
            SaleBills::removeFee(id);
        else
            SaleBills::reverseDeduction(no, nullptr);
        QVERIFY(SaleBills::removeBill(no));
        QCOMPARE(goodsValue(m_shirt, "GoodsStock").toDouble(), 100.0);
        // After the reversal and deletion, the stock and the card record are as before: 10000 fen
        // and 3 uses.
        QCOMPARE(CardAccount::balance(customer).fen, qint64(10000));
        QCOMPARE(CardAccount::balance(customer).uses, qint64(3));
        verifyLogAddsUp(customer, 0, 0);
    }

    // --- receipts and fees ---------------------------------------------------------------------------------

    void receiptsCompleteAndReopen()
    {
        Bill b = billOf(m_customer, {lineOf(m_shirt, 2)}, false); // 100.00
        const QString no = SaleBills::save(b);
        const SaleBills::ReceiptResult first = SaleBills::saveReceipt({0, no, kToday, 3000, "定金"});
        QVERIFY(!first.completed);
        QCOMPARE(fen(headerValue(no, "NOTRECIEVEMONEY")), qint64(7000));
        QVERIFY(headerValue(no, "SendDate").isNull());
        const SaleBills::ReceiptResult second = SaleBills::saveReceipt({0, no, kToday.addDays(1), 7000, QString()});
        QVERIFY(second.completed);
        QCOMPARE(headerValue(no, "SendDate").toString().left(10), QString("2026-03-05"));
        verifyHeaderFollowsRows(no);
        QCOMPARE(SaleBills::receipts(no).first().id, second.id); // newest first

        // Changing a receipt counts it once.
        const QStringList before = snapshot();
        QCOMPARE(dbErrorOf([&] {
                     SaleBills::saveReceipt({first.id, no, kToday, 3001, "定金"});
                 }),
                 QString("收款金额超过了未收金额！"));
        QCOMPARE(dbErrorOf([&] {
                     SaleBills::saveReceipt({0, no, kToday, 1, QString()});
                 }),
                 QString("收款金额超过了未收金额！"));
        QCOMPARE(dbErrorOf([&] {
                     SaleBills::saveReceipt({0, no, kToday, 0, QString()});
                 }),
                 QString("收款金额不能为0！"));
        QCOMPARE(snapshot(), before);
        QVERIFY(!SaleBills::saveReceipt({first.id, no, kToday, 2500, "改"}).completed);
        QCOMPARE(fen(headerValue(no, "NOTRECIEVEMONEY")), qint64(500));

        // Deleting a receipt of a paid bill reopens it.
        SaleBills::saveReceipt({first.id, no, kToday, 3000, QString()});
        QVERIFY(!headerValue(no, "SendDate").isNull());
        SaleBills::removeReceipt(second.id);
        QVERIFY(headerValue(no, "SendDate").isNull());
        QCOMPARE(fen(headerValue(no, "NOTRECIEVEMONEY")), qint64(7000));
        verifyHeaderFollowsRows(no);

        // "设为已收款" books the rest; nothing when nothing is outstanding.
        SaleBills::markPaid(no);
        QCOMPARE(SaleBills::receipts(no).size(), 2);
        QCOMPARE(SaleBills::receipts(no).first().moneyFen, qint64(7000));
        QCOMPARE(fen(headerValue(no, "NOTRECIEVEMONEY")), qint64(0));
        SaleBills::markPaid(no);
        QCOMPARE(SaleBills::receipts(no).size(), 2);
        verifyHeaderFollowsRows(no);
    }

    void receiptsOfAReturnBill_data()
    {
        QTest::addColumn<qint64>("receipt");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("paying back part") << qint64(-3000) << true;
        QTest::newRow("paying back all") << qint64(-10000) << true;
        QTest::newRow("paying back more") << qint64(-10001) << false;
        QTest::newRow("taking money on a return") << qint64(100) << false;
    }
    void receiptsOfAReturnBill()
    {
        QFETCH(qint64, receipt);
        QFETCH(bool, accepted);
        Bill b = billOf(m_customer, {lineOf(m_shirt, -2)}, false);
        const QString no = SaleBills::save(b);
        const QString error = dbErrorOf([&] { SaleBills::saveReceipt({0, no, kToday, receipt, QString()}); });
        QCOMPARE(error.isEmpty(), accepted);
        if (!accepted)
            QCOMPARE(error, QString("收款金额超过了未收金额！"));
        verifyHeaderFollowsRows(no);
    }

    void feesFollowTheirRows()
    {
        Bill b = billOf(m_customer, {lineOf(m_shirt, 1)});
        const QString no = SaleBills::save(b);
        const qint64 a = SaleBills::saveFee({0, no, kToday, "运费", 1550, "顺丰"});
        const qint64 c = SaleBills::saveFee({0, no, kToday, "包装", 200, QString()});
        QCOMPARE(fen(headerValue(no, "mrefDef2")), qint64(1750));
        SaleBills::saveFee({a, no, kToday, "运费", 1000, "顺丰"});
        QCOMPARE(fen(headerValue(no, "mrefDef2")), qint64(1200));
        SaleBills::removeFee(c);
        QCOMPARE(fen(headerValue(no, "mrefDef2")), qint64(1000));
        QCOMPARE(SaleBills::fees(no).size(), 1);
        QCOMPARE(SaleBills::fee(a)->memo, QString("顺丰"));
        QCOMPARE(dbErrorOf([&] {
                     SaleBills::saveFee({0, no, kToday, " ", 100, QString()});
                 }),
                 QString("请选择支出项目。"));
        verifyHeaderFollowsRows(no);
    }

    // --- rights ----------------------------------------------------------------------------------------------

    void rightsAreCheckedInTheCore_data()
    {
        // Under L15 every operation is refused with the sales text; under L16 only saveFee is
        // tried, and it gets the fee text.
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("text");
        const QString sales = "您没有销售管理的权限。";
        for (const char *op : {"save", "appendLine", "removeLine", "removeBill", "markPaid", "saveReceipt", "saveFee",
                               "deduct", "header"})
            QTest::newRow(qPrintable(QString("L15 ") + op)) << "L15" << op << sales;
        QTest::newRow("L16 saveFee") << "L16"
                                     << "saveFee"
                                     << "您没有管理费用的权限。";
    }
    void rightsAreCheckedInTheCore()
    {
        QFETCH(QString, right);
        QFETCH(QString, operation);
        QFETCH(QString, text);
        const qint64 customer = addCustomer("王五", SaleBills::withoutCardKind());
        topUp(customer, 10000, 3, QString());
        Bill b = billOf(customer, {lineOf(m_shirt, 1)}, false);
        // The bill is saved before the right is set, so the setup itself is not refused.
        const QString no = SaleBills::save(b);
        // save fills in each line's id, which the removeLine operation uses.
        const qint64 lineId = b.lines.first().id;
        DataModule::instance().setRights({{right, true}});
        // maySell reports false only when L15 is the right that is set.
        QCOMPARE(SaleBills::maySell(), right != "L15");
        const QStringList before = snapshot();
        // Operations are looked up by name. Each runs against the bill saved above and must throw
        // the rights text without writing anything.
        const QHash<QString, std::function<void()>> ops{
            {"save",
             [&] {
                 Bill n = billOf(customer, {lineOf(m_shirt, 1)});
                 SaleBills::save(n);
             }},
            {"appendLine", [&] { SaleBills::appendLine(no, lineOf(m_shirt, 1)); }},
            {"removeLine", [&] { SaleBills::removeLine(lineId); }},
            {"removeBill", [&] { SaleBills::removeBill(no); }},
            {"markPaid", [&] { SaleBills::markPaid(no); }},
            {"saveReceipt",
             [&] {
                 SaleBills::saveReceipt({0, no, kToday, 100, QString()});
             }},
            {"saveFee",
             [&] {
                 SaleBills::saveFee({0, no, kToday, "运费", 100, QString()});
             }},
            {"deduct",
             [&] {
                 SaleBills::deductWithoutCard({no, 100, 0});
             }},
            {"header", [&] { SaleBills::saveHeader(b.header); }},
        };
        QCOMPARE(dbErrorOf(ops.value(operation)), text);
        QCOMPARE(snapshot(), before);
    }

    // --- card deduction --------------------------------------------------------------------------------------

    void deductWithoutCard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<qint64>("uses");
        QTest::addColumn<QString>("error");
        // Against 10000 fen and 5 uses, 3000 with 2 uses passes and the whole 10000 with 5 uses
        // passes. One fen or one use more is refused, and so are negatives. A with-card customer
        // is sent to the card, and any other kind may not be deducted.
        QTest::newRow("money and uses") << SaleBills::withoutCardKind() << qint64(3000) << qint64(2) << QString();
        QTest::newRow("the whole balance") << SaleBills::withoutCardKind() << qint64(10000) << qint64(5) << QString();
        QTest::newRow("too much money") << SaleBills::withoutCardKind() << qint64(10001) << qint64(0) << "余额不够！";
        QTest::newRow("too many uses") << SaleBills::withoutCardKind() << qint64(0) << qint64(6) << "余次数不够！";
        QTest::newRow("negative money") << SaleBills::withoutCardKind() << qint64(-100) << qint64(0)
                                        << "扣款金额不能为负数！";
        QTest::newRow("negative uses") << SaleBills::withoutCardKind() << qint64(100) << qint64(-1)
                                       << "扣款次数不能为负数！";
        QTest::newRow("a card holder's bill needs the card")
            << SaleBills::withCardKind() << qint64(100) << qint64(0)
            << "该会员的卡类型是“销售时手动扣卡金额和次数”，请用会员卡扣款！";
        QTest::newRow("a kind without deduction")
            << QString("会员卡仅用于身份识别") << qint64(100) << qint64(0)
            << "会员卡类型是“销售时手动扣卡金额和次数”或者“销售时手动扣金额和次数(无卡)”才可以扣款！";
    }
    void deductWithoutCard()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, fen);
        QFETCH(qint64, uses);
        QFETCH(QString, error);
        qint64 customer = 0;
        const QString no = cardBill(kind, &customer);
        const QStringList before = snapshot();
        // The local fen hides the helper of the same name, hence ::fen below.
        QCOMPARE(dbErrorOf([&] { SaleBills::deductWithoutCard({no, fen, uses}); }), error);
        if (!error.isEmpty()) {
            QCOMPARE(snapshot(), before);
            return;
        }
        QCOMPARE(CardAccount::balance(customer).fen, 10000 - fen);
        QCOMPARE(CardAccount::balance(customer).uses, 5 - uses);
        // The bill records the deduction in DecMoney and DecCounter, with IsDecOK set to -1, and
        // exactly one log row with LogFlag 5 is added.
        QCOMPARE(::fen(headerValue(no, "DecMoney")), fen);
        QCOMPARE(headerValue(no, "DecCounter").toLongLong(), uses);
        QCOMPARE(headerValue(no, "IsDecOK").toInt(), -1);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog WHERE CustomID = ? AND LogFlag = 5", {customer}),
                 qint64(1));
        verifyLogAddsUp(customer, 0, 0);
        // A second deduction adds up on the bill; the proposal never goes below 0.
        if (fen < 10000) {
            SaleBills::deductWithoutCard({no, 1, 0});
            QCOMPARE(::fen(headerValue(no, "DecMoney")), fen + 1);
        }
        SaleBills::Header h = SaleBills::load(no)->header;
        // The proposal is the bill's 5000 minus what has been deducted, floored at 0: after 3000
        // and 1 it is 1999, and after 10000 it is 0.
        QCOMPARE(SaleBills::proposedDeductionFen(h), std::max<qint64>(0, 5000 - h.deductedFen));
        // Giving it back restores the record and lets the bill go.
        SaleBills::reverseDeduction(no, nullptr);
        QCOMPARE(CardAccount::balance(customer).fen, qint64(10000));
        QCOMPARE(CardAccount::balance(customer).uses, qint64(5));
        QCOMPARE(::fen(headerValue(no, "DecMoney")), qint64(0));
        QCOMPARE(headerValue(no, "IsDecOK").toInt(), 0);
        verifyLogAddsUp(customer, 0, 0);
        QVERIFY(SaleBills::removeBill(no)); // the shirt's points came back
        QVERIFY(!SaleBills::load(no));
    }

    void deductWithCard_data()
    {
        QTest::addColumn<QString>("card"); // the value on the card
        QTest::addColumn<QString>("info"); // the info block; empty: never expires
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<qint64>("uses");
        QTest::addColumn<QString>("error"); // empty: done
        const QString v = value(10000, 5);
        const QString never = CardBlocks::infoBlock(QDate(2026, 1, 1), std::nullopt);
        QTest::newRow("money and uses") << v << never << QByteArray("12345678") << qint64(3000) << qint64(2)
                                        << QString();
        // The card tests run on the real clock, so expiry is set relative to the current date:
        // tomorrow passes and yesterday is refused.
        const QDate today = QDate::currentDate();
        QTest::newRow("expires tomorrow") << v << CardBlocks::infoBlock(QDate(2026, 1, 1), today.addDays(1))
                                          << QByteArray("12345678") << qint64(100) << qint64(0) << QString();
        QTest::newRow("expired") << v << CardBlocks::infoBlock(QDate(2026, 1, 1), today.addDays(-1))
                                 << QByteArray("12345678") << qint64(100) << qint64(0) << "该卡已过期！";
        // A serial other than the issued kCard is refused.
        QTest::newRow("another card") << v << never << QByteArray("87654321") << qint64(100) << qint64(0)
                                      << "该会员使用的不是这张卡！";
        // The card holds 90.00 while the record holds 100.00, and the refusal quotes both amounts.
        QTest::newRow("card and record differ")
            << value(9000, 5) << never << QByteArray("12345678") << qint64(100) << qint64(0)
            << "数据库中的数据与卡的数据不一致，请核对！\r\n\r\n数据库中的目前金额：100.00，卡中金额：90.00\r\n\r\n";
        QTest::newRow("short of money") << v << never << QByteArray("12345678") << qint64(10001) << qint64(0)
                                        << "余额不够！";
        QTest::newRow("short of uses") << v << never << QByteArray("12345678") << qint64(0) << qint64(6)
                                       << "余次数不够！";
    }
    void deductWithCard()
    {
        QFETCH(QString, card);
        QFETCH(QString, info);
        QFETCH(QByteArray, serial);
        QFETCH(qint64, fen);
        QFETCH(qint64, uses);
        QFETCH(QString, error);
        qint64 customer = 0;
        const QString no = cardBill(SaleBills::withCardKind(), &customer);
        // The card is placed before the snapshot. On a refusal, neither the database nor the card
        // may change.
        putCard(card, info, serial);
        const QStringList before = snapshot();
        QString done;
        QCOMPARE(dbErrorOf([&] { done = SaleBills::deductWithCard(*m_reader, {no, fen, uses}); }), error);
        if (!error.isEmpty()) {
            QCOMPARE(snapshot(), before);
            QCOMPARE(cardValue(), card);
            return;
        }
        // Success writes the lowered value to both the card and the record, records the amounts on
        // the bill, and adds one log row with LogFlag 4.
        QCOMPARE(cardValue(), value(10000 - fen, 5 - uses));
        QCOMPARE(CardAccount::balance(customer).fen, 10000 - fen);
        QCOMPARE(CardAccount::balance(customer).uses, 5 - uses);
        QCOMPARE(::fen(headerValue(no, "DecMoney")), fen);
        QCOMPARE(headerValue(no, "DecCounter").toLongLong(), uses);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog WHERE CustomID = ? AND LogFlag = 4", {customer}),
                 qint64(1));
        verifyLogAddsUp(customer, 0, 0);
        // The message gives the money taken and the balance, and adds the uses line only when uses
        // were deducted.
        QString expected =
            QString("扣值完成。\r\n\r\n扣金额：%1，余额：%2\r\n").arg(Money::format(fen), Money::format(10000 - fen));
        if (uses != 0)
            expected += QString("扣次数：%1，余次数： %2").arg(uses).arg(5 - uses);
        QCOMPARE(done, expected);
        // Reversing writes the card back too, and then the bill may go.
        QCOMPARE(dbErrorOf([&] { SaleBills::removeBill(no); }), QString("该销售单已经从会员卡扣款，请先冲回扣款！"));
        QVERIFY(!SaleBills::reverseDeduction(no, m_reader.get()).isEmpty());
        QCOMPARE(cardValue(), value(10000, 5));
        QCOMPARE(CardAccount::balance(customer).fen, qint64(10000));
        verifyLogAddsUp(customer, 0, 0);
        SaleBills::removeBill(no);
    }

    void failedDatabaseWritesTheCardBack()
    {
        qint64 customer = 0;
        const QString no = cardBill(SaleBills::withCardKind(), &customer);
        putCard(value(10000, 5), CardBlocks::infoBlock(QDate(2026, 1, 1), std::nullopt));
        // Every money-log insert aborts, so the deduction fails in the database. The error text
        // reports that the card was restored, the read-back confirms 10000 and 5, and the snapshot
        // shows nothing was written.
        Sql::run("CREATE TEMP TRIGGER fail_log BEFORE INSERT ON S_MoneyLog BEGIN SELECT RAISE(ABORT, 'x'); END");
        const QStringList before = snapshot();
        const QString error = dbErrorOf([&] { SaleBills::deductWithCard(*m_reader, {no, 3000, 1}); });
        QVERIFY2(error.startsWith("无法保存到数据库，卡中金额、次数已恢复原值"), qPrintable(error));
        QCOMPARE(cardValue(), value(10000, 5));
        QCOMPARE(snapshot(), before);
        QCOMPARE(::fen(headerValue(no, "DecMoney")), qint64(0));
        Sql::run("DROP TRIGGER fail_log");
    }

    void noCardIssuedOrNothingToDeduct()
    {
        qint64 customer = 0;
        const QString no = cardBill(SaleBills::withCardKind(), &customer);
        // No card issued to the customer.
        Sql::run("UPDATE S_CustomInfo SET MyField12 = '' WHERE CustomId = ?", {customer});
        putCard(value(10000, 5));
        QCOMPARE(dbErrorOf([&] { SaleBills::deductWithCard(*m_reader, {no, 100, 0}); }), QString("该用户没有发放卡！"));
        // A bill of the kind without card is not taken from a card.
        qint64 other = 0;
        // A bill of the without-card kind is sent back to the database deduction, and its record
        // stays at 10000.
        const QString noCard = cardBill(SaleBills::withoutCardKind(), &other);
        QCOMPARE(dbErrorOf([&] {
                     SaleBills::deductWithCard(*m_reader, {noCard, 100, 0});
                 }),
                 QString("该会员的卡类型是“销售时手动扣金额和次数(无卡)”，请扣数据库款（无卡）！"));
        QCOMPARE(CardAccount::balance(other).fen, qint64(10000));
        // Nothing to deduct and nothing to give back.
        QCOMPARE(dbErrorOf([&] { SaleBills::deductWithoutCard({no, 0, 0}); }), QString("请填写扣款金额或扣款次数！"));
        QVERIFY(!dbErrorOf([&] { SaleBills::reverseDeduction(no, m_reader.get()); }).isEmpty());
    }
};

// QTEST_MAIN supplies main for this test object, and the moc include provides the Q_OBJECT code
// for a class defined in a .cpp file.
QTEST_MAIN(tst_SaleBills)
#include "tst_SaleBills.moc"
