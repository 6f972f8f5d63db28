/*
 * Tests the purchase-bill core against a real database that TestHome sets up fresh for each test,
 * with the time held by a manual clock at 10:00 on kToday. The helpers below build goods,
 * suppliers, lines and bills, and read tables back. snapshot() captures every row a purchase may
 * touch, so refused or failing operations can be shown to change nothing. Each slot runs between
 * init(), which creates one supplier and two goods of different price precision, and cleanup(),
 * which clears the number hook and rights and then tears down the home and the clock. The cases
 * cover money rounding, per-day numbering, stock and price effects, line edits, rollback, rights,
 * concurrency, the list models and the command line.
 */
#include "goods/PurchaseBills.h"

#include "CliRun.h"
#include "ManualClock.h"
#include "TestHome.h"
#include "common/Money.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsProviders.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QMutex>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

using PurchaseBills::Bill;
using PurchaseBills::Line;

namespace {

// The clock's date in every test. Bill numbers are taken from the clock, so expected numbers begin
// with 20260305 even for bills dated on other days.
const QDate kToday(2026, 3, 5);

// Sets a name, a unit and three default prices, then lays the extra fields over them. Because
// `more` is applied last, it can override any default, such as GoodsStock or IntDef1.
qint64 addGoods(const QString &name, const QVariantMap &more = {})
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1, QDate(2026, 1, 1));
    g.set("GoodsName", name);
    g.set("GoodsUnit", "个");
    g.set("GoodsPrice", 5.0);
    g.set("LastPrice", 1.0);
    g.set("BuyNowPrice", 0.8);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        g.set(it.key(), it.value());
    return GoodsCatalogue::add(g);
}

// Only the name is set, and nothing stops two suppliers from sharing it; cli() relies on this to
// create a pair with the same name.
qint64 addProvider(const QString &name)
{
    GoodsProviders::Provider p;
    p.fields.insert("GProviderName", name);
    return GoodsProviders::save(p);
}

// The column name is pasted into the SQL text and only the id is bound, so callers pass literal
// column names only.
QVariant goodsValue(qint64 id, const QString &column)
{
    return Sql::scalar(QString("SELECT %1 FROM S_GoodsLib WHERE GoodsLibId = ?").arg(column), {id});
}

// Comparing whole fen avoids double rounding noise; for example a stored LastPrice of 1.2 compares
// as 120.
qint64 fen(const QVariant &v)
{
    return Money::toFen(v.toDouble());
}

// putGoods fills the goods details of the line, including the size, as
// saveWritesBillStockAndPrices checks. If it yields nothing, the helper returns an empty Line,
// which the checks treat as a line with no goods chosen. Quantity, price and cost are copied as
// given, so text or invalid values reach the code under test unchanged.
Line lineOf(qint64 goodsId, const QVariant &quantity, const QVariant &price, const QVariant &cost)
{
    std::optional<Line> l = PurchaseBills::putGoods(Line(), goodsId);
    if (!l)
        return Line();
    l->quantity = quantity;
    l->price = price;
    l->cost = cost;
    return *l;
}

// newBill supplies the defaults, which include a paid date, so a saved bill counts as paid unless
// a test clears paidDate.
Bill billOf(qint64 providerId, const QList<Line> &lines, const QDate &date = kToday)
{
    Bill b = PurchaseBills::newBill(date);
    b.header.providerId = providerId;
    b.lines = lines;
    return b;
}

// Each line is rounded to fen before it is summed, and the header total is expected to equal this
// sum.
qint64 linesFen(const QString &number)
{
    qint64 sum = 0;
    QSqlQuery q = Sql::exec("SELECT BuySlaveMoney FROM S_BuySlave WHERE BuyNo = ?", {number});
    while (q.next())
        sum += fen(q.value(0));
    return sum;
}

// Everything a purchase may change, as text, to compare before and after.
QStringList snapshot()
{
    // Each row is flattened to pipe-joined text, so two snapshots compare as plain string lists.
    QStringList out;
    // Covers headers, lines, and the goods columns that a purchase writes. Ordering by id keeps
    // the comparison independent of storage order.
    for (const char *sql :
         {"SELECT BuyMasterID, BuyNo, BuyDate, BuyMoney, GProviderID, StrDef1, StrDef2 FROM S_BuyMaster "
          "ORDER BY BuyMasterID",
          "SELECT BuySlaveID, BuyNo, GoodsLibId, BuySlaveAmount, BuySlavePrice, BuySlaveMoney, StrDef1 FROM S_BuySlave "
          "ORDER BY BuySlaveID",
          "SELECT GoodsLibId, GoodsStock, LastPrice, BuyNowPrice, SaleAmount FROM S_GoodsLib ORDER BY GoodsLibId"}) {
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

// Returns the DbError message, or an empty string when fn finishes; other exception types pass
// through. An empty result therefore means "not refused".
QString dbErrorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

// Lists the BuyNo indexes by name, so a test can tell whether the unique or the plain index is
// present.
QStringList indexesOfBuyMaster()
{
    QStringList out;
    QSqlQuery q = Sql::exec("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'S_BuyMaster' "
                            "AND name LIKE '%BuyNo%' ORDER BY name");
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// Purchase bills on a real database: numbering, stock and prices, totals, rights, failures, the lists and the
// command line.
class tst_PurchaseBills : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // Installs the manual clock as the clock that the code under test reads, for as long as this
    // object lives.
    std::unique_ptr<ScopedClock> m_scoped;
    // A fresh home and database per test; resetting it in cleanup() discards all data the test
    // wrote.
    std::unique_ptr<TestHome> m_home;
    // Supplier id created in init(); most bills use it.
    qint64 m_provider = 0;
    qint64 m_cola = 0;  // prices in 3 decimals
    qint64 m_water = 0; // 2 decimals

private slots:
    // The clock is created first so that the goods and supplier created here already see kToday.
    void init()
    {
        m_clock = std::make_unique<ManualClock>(QDateTime(kToday, QTime(10, 0)));
        m_scoped = std::make_unique<ScopedClock>(*m_clock);
        m_home = std::make_unique<TestHome>();
        // Rights start empty, and every operation the tests call succeeds under them; only
        // rightsRefusedInTheCore sets any.
        DataModule::instance().setRights({});
        m_provider = addProvider("华联");
        // Cola starts with a stock of 5, three price decimals (IntDef1 3) and the size 500ml. Its
        // barcode and number K001 are what the command-line tests look it up by.
        m_cola = addGoods("可乐", {{"GoodsNo", "K001"},
                                   {"GoodsBar", "6901234567892"},
                                   {"GoodsStock", 5.0},
                                   {"IntDef1", 3},
                                   {"StrDef1", "500ml"}});
        // Water has no starting stock and default precision, so bills holding only water use the
        // format 0.00.
        m_water = addGoods("矿泉水", {{"GoodsNo", "K002"}});
    }
    // The hook set in numberTakenMeanwhileMovesOn captures locals by reference, so it must not
    // survive into the next test.
    void cleanup()
    {
        PurchaseBills::setNumberHook(nullptr);
        DataModule::instance().setRights({});
        // The home goes before the clock objects, the reverse of their creation in init().
        m_home.reset();
        m_scoped.reset();
        m_clock.reset();
    }

    // Line money is quantity times price, rounded half away from zero to whole fen. For example, 3
    // × 1.005 = 3.015 gives 302 fen, and -1 × 2.345 gives -235.
    void lineMoney_data()
    {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<qint64>("fen");
        QTest::newRow("3 x 1.005: the decimal 3.015 rounds up") << QVariant(3) << QVariant(1.005) << qint64(302);
        QTest::newRow("7 x 1.15: 8.05, not the doubles' 8.0499...") << QVariant(7.0) << QVariant(1.15) << qint64(805);
        // Text is parsed after trimming: " 2 " × "2.345" = 4.69, which is 469 fen.
        QTest::newRow("text numbers") << QVariant(" 2 ") << QVariant("2.345") << qint64(469);
        QTest::newRow("negative rounds away from zero") << QVariant(-1) << QVariant(2.345) << qint64(-235);
        // 0.5 × 0.125 = 0.0625, which rounds to 6 fen.
        QTest::newRow("fractional quantity") << QVariant(0.5) << QVariant(0.125) << qint64(6);
        QTest::newRow("not a number counts as 0") << QVariant("abc") << QVariant(5) << qint64(0);
        QTest::newRow("empty counts as 0") << QVariant() << QVariant(5) << qint64(0);
    }
    void lineMoney()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(qint64, fen);
        // Only precision to the fen is checked; the raw double that lineMoney returns may carry
        // more digits.
        QCOMPARE(Money::toFen(PurchaseBills::lineMoney(quantity, price)), fen);
    }

    // A number is the date as yyyyMMdd plus a four-digit serial. The next number is one above the
    // highest serial of that day, and after 9999 there is none.
    void numbering_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected"); // empty: the day is full
        QTest::newRow("first of the day") << QStringList{} << "202603050001";
        QStringList nine;
        for (int i = 1; i <= 9; ++i)
            nine << QString("2026030500%1").arg(i, 2, 10, QChar('0'));
        QTest::newRow("tenth") << nine << "202603050010";
        QTest::newRow("other days do not count") << QStringList{"202603040007", "202603060002"} << "202603050001";
        QTest::newRow("the highest counts, not the count")
            << QStringList{"202603050002", "202603050007"} << "202603050008";
        // Only twelve-digit, all-digit numbers of the day count. A 13-character, an 11-character
        // and a lettered number are skipped, so 0003 is the highest and 0004 follows.
        QTest::newRow("other lengths and letters do not count")
            << QStringList{"2026030500015", "20260305002", "2026030500x1", "202603050003"} << "202603050004";
        QTest::newRow("9998 taken") << QStringList{"202603059998"} << "202603059999";
        QTest::newRow("9999 taken: refused") << QStringList{"202603059999"} << "";
    }
    void numbering()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        // BuyDate is 2026-03-01 for every inserted row, yet the rows still count for March 5, so
        // the serial is read from the number and not from BuyDate.
        for (const QString &no : existing)
            Sql::run("INSERT INTO S_BuyMaster (BuyNo, BuyDate, GProviderID) VALUES (?, ?, ?)",
                     {no, "2026-03-01", m_provider});
        // An empty result from nextNumber means the day is full, and save() then refuses with a
        // DbError.
        QCOMPARE(PurchaseBills::nextNumber(kToday), expected);
        Bill b = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5)});
        const QStringList before = snapshot();
        if (expected.isEmpty()) {
            QCOMPARE(dbErrorOf([&] { PurchaseBills::save(b); }),
                     QString("当天的入库单号已用完（每天最多9999张入库单），请明天再登记。"));
            // A refused save leaves every snapshot row unchanged.
            QCOMPARE(snapshot(), before);
            return;
        }
        QCOMPARE(PurchaseBills::save(b), expected);
        // save() also writes the number back into the caller's bill header.
        QCOMPARE(b.header.number, expected);
        // The next day starts again at 0001.
        m_clock->setNow(QDateTime(kToday.addDays(1), QTime(0, 0, 1)));
        Bill next = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5)});
        // The bill is still dated kToday, but it is numbered on the clock's new day. Only the row
        // holding 202603060002 has a number on that day, so it moves on to 0003.
        QCOMPARE(PurchaseBills::save(next),
                 QString(existing.contains("202603060002") ? "202603060003" : "202603060001"));
    }

    // Worked totals: 10 × 1.005 = 10.05, 7 × 1.15 = 8.05 and 2 × 1.2 = 2.40, so the header holds
    // 2050 fen. The two cola lines raise its stock from 5 to 17.
    void saveWritesBillStockAndPrices()
    {
        Bill b = billOf(m_provider, {lineOf(m_cola, 10, 1.005, 0.9), lineOf(m_water, 7, 1.15, 1.0),
                                     lineOf(m_cola, "2", "1.2", "1.1")});
        b.header.subject = "春节备货";
        // The apostrophe checks that remarks are stored as bound values and come back intact.
        b.header.remark = "O'Brien 的货";
        const QString no = PurchaseBills::save(b);
        QCOMPARE(no, QString("202603050001"));
        QVERIFY(b.header.id > 0);
        QCOMPARE(fen(b.header.money), qint64(1005 + 805 + 240));
        // The header format takes the widest precision of its goods, here cola's three decimals.
        QCOMPARE(b.header.priceFormat, QString("0.000"));
        for (const Line &l : b.lines)
            QVERIFY(l.id > 0);

        // Stock rises by every line; the last line of a goods leaves its prices.
        QCOMPARE(goodsValue(m_cola, "GoodsStock").toDouble(), 17.0);
        // When a goods appears twice, its second line, at price 1.2 and cost 1.1, is the one whose
        // prices remain.
        QCOMPARE(fen(goodsValue(m_cola, "LastPrice")), qint64(120));
        QCOMPARE(fen(goodsValue(m_cola, "BuyNowPrice")), qint64(110));
        QCOMPARE(goodsValue(m_water, "GoodsStock").toDouble(), 7.0);
        QCOMPARE(fen(goodsValue(m_water, "LastPrice")), qint64(115));
        QCOMPARE(fen(goodsValue(m_water, "BuyNowPrice")), qint64(100));

        const std::optional<Bill> loaded = PurchaseBills::load(no);
        QVERIFY(loaded);
        QCOMPARE(loaded->header.providerName, QString("华联"));
        QCOMPARE(loaded->header.date, kToday);
        QCOMPARE(loaded->header.paidDate, QString("2026-03-05"));
        QCOMPARE(loaded->header.remark, QString("O'Brien 的货"));
        QCOMPARE(loaded->header.priceFormat, QString("0.000"));
        // The loaded total equals the sum of the rounded line amounts.
        QCOMPARE(fen(loaded->header.money), linesFen(no));
        QCOMPARE(loaded->lines.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(loaded->lines.at(i).id, b.lines.at(i).id);
            QCOMPARE(loaded->lines.at(i).goodsId, b.lines.at(i).goodsId);
            QCOMPARE(fen(loaded->lines.at(i).money), fen(b.lines.at(i).money));
        }
        QCOMPARE(loaded->lines.at(0).size, QString("500ml"));
        QCOMPARE(Sql::scalar("SELECT BuyDate FROM S_BuyMaster WHERE BuyNo = ?", {no}).toString(),
                 QString("2026-03-05"));
        // The stored paid date counts as paid, since newBill filled it in.
        QVERIFY(!PurchaseBills::isUnpaid(Sql::scalar("SELECT StrDef2 FROM S_BuyMaster WHERE BuyNo = ?", {no})));
    }

    // The bill saved first holds cola 10 at 2 with cost 1.5 and water 3 at 1, so cola's stock is
    // 15 and water's is 3. Cola's LastPrice is then set to 9 by hand.
    void lineChanges_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<double>("colaStock");  // cola's stock afterwards (5 + 10 after the save)
        QTest::addColumn<double>("waterStock"); // 3 after the save
        QTest::addColumn<qint64>("lastPrice");  // cola's, in fen; 900 is the price set after the save
        // Going from 10 to 7 takes 3 back off stock: 15 - 3 = 12. LastPrice becomes the corrected
        // price of 2.00.
        QTest::newRow("correct 10 -> 7") << "correct" << QVariant(7) << QVariant(2.0) << 12.0 << 3.0 << qint64(200);
        QTest::newRow("correct the price only: stock and LastPrice stay")
            << "correct" << QVariant(10) << QVariant(2.5) << 15.0 << 3.0 << qint64(900);
        QTest::newRow("correct 10 -> 12 at a new price")
            << "correct" << QVariant(12) << QVariant("2.5") << 17.0 << 3.0 << qint64(250);
        // Appending 4 at 3 gives a stock of 15 + 4 = 19 and a LastPrice of 3.00.
        QTest::newRow("append") << "append" << QVariant(4) << QVariant(3) << 19.0 << 3.0 << qint64(300);
        // Removing the cola line takes its 10 back off stock, leaving 5. Removing the whole bill
        // also takes water back to 0.
        QTest::newRow("remove a line") << "removeLine" << QVariant() << QVariant() << 5.0 << 3.0 << qint64(900);
        QTest::newRow("remove the bill") << "removeBill" << QVariant() << QVariant() << 5.0 << 0.0 << qint64(900);
    }
    void lineChanges()
    {
        QFETCH(QString, op);
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(double, colaStock);
        QFETCH(double, waterStock);
        QFETCH(qint64, lastPrice);
        Bill b = billOf(m_provider, {lineOf(m_cola, 10, 2, 1.5), lineOf(m_water, 3, 1, 0.5)});
        const QString no = PurchaseBills::save(b);
        // A later price from elsewhere, and a total that went wrong: the changes must recompute it from the
        // lines, never add to it.
        Sql::run("UPDATE S_GoodsLib SET LastPrice = 9 WHERE GoodsLibId = ?", {m_cola});
        Sql::run("UPDATE S_BuyMaster SET BuyMoney = 999 WHERE BuyNo = ?", {no});

        // The line is reread from the database, so the edit starts from stored values and keeps
        // its id.
        Line cola = *PurchaseBills::lineById(b.lines.at(0).id);
        if (op == "correct") {
            cola.quantity = quantity;
            cola.price = price;
            PurchaseBills::correctLine(cola);
            const Line after = *PurchaseBills::lineById(cola.id);
            // The corrected line's money is recomputed from its new quantity and price.
            QCOMPARE(fen(after.money), Money::toFen(PurchaseBills::lineMoney(quantity, price)));
        } else if (op == "append") {
            const qint64 id = PurchaseBills::appendLine(no, lineOf(m_cola, quantity, price, 7.0));
            const Line added = *PurchaseBills::lineById(id);
            QCOMPARE(added.goodsId, m_cola);
            QCOMPARE(Sql::scalar("SELECT StrDef1 FROM S_BuySlave WHERE BuySlaveID = ?", {id}).toString(),
                     QString("500ml"));
            // An appended line comes last when the bill is loaded.
            QCOMPARE(PurchaseBills::load(no)->lines.last().id, id);
        } else if (op == "removeLine") {
            PurchaseBills::removeLine(cola.id);
            QVERIFY(!PurchaseBills::lineById(cola.id));
        } else {
            PurchaseBills::removeBill(no);
            QVERIFY(!PurchaseBills::load(no));
            QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_BuySlave WHERE BuyNo = ?", {no}), 0);
        }
        QCOMPARE(goodsValue(m_cola, "GoodsStock").toDouble(), colaStock);
        QCOMPARE(goodsValue(m_water, "GoodsStock").toDouble(), waterStock);
        QCOMPARE(fen(goodsValue(m_cola, "LastPrice")), lastPrice);
        QCOMPARE(fen(goodsValue(m_cola, "BuyNowPrice")), qint64(150)); // only a new bill writes the cost
        if (op != "removeBill")
            QCOMPARE(fen(Sql::scalar("SELECT BuyMoney FROM S_BuyMaster WHERE BuyNo = ?", {no})), linesFen(no));
    }

    // The header's price format widens as lines with finer goods arrive, and it never narrows when
    // they leave.
    void priceFormatOnlyWidens()
    {
        Bill b = billOf(m_provider, {lineOf(m_water, 1, 2, 1.5)});
        const QString no = PurchaseBills::save(b);
        // Water alone gives two decimals.
        QCOMPARE(b.header.priceFormat, QString("0.00"));
        const qint64 fine = addGoods("螺丝", {{"IntDef1", 5}});
        const qint64 id = PurchaseBills::appendLine(no, lineOf(fine, 100, 0.01234, 0.01));
        // Goods with IntDef1 5 widen the header to five decimals when their line is appended.
        QCOMPARE(Sql::scalar("SELECT StrDef1 FROM S_BuyMaster WHERE BuyNo = ?", {no}).toString(), QString("0.00000"));
        PurchaseBills::removeLine(id);
        // Removing that line keeps the five-decimal format.
        QCOMPARE(PurchaseBills::load(no)->header.priceFormat, QString("0.00000"));
        // widerFormat keeps the wider of the current format and the given digit count: 3 beats 2,
        // and 4 beats 2.
        QCOMPARE(GoodsCatalogue::widerFormat("0.000", 2), QString("0.000"));
        QCOMPARE(GoodsCatalogue::widerFormat("0.00", 4), QString("0.0000"));
        // A precision of 9 yields the two-decimal default.
        QCOMPARE(GoodsCatalogue::priceFormat(9), QString("0.00"));
    }

    // `line` is the zero-based index of the refused line, with -1 for refusals about the whole
    // bill. `field` names the input to point at, and is empty when there is none.
    void refusals_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("field");
        QTest::newRow("no supplier") << "provider"
                                     << "请选择供应商！" << -1 << "provider";
        QTest::newRow("no lines") << "lines"
                                  << "请添加入库商品！" << -1 << "";
        QTest::newRow("second line without goods") << "goods"
                                                   << "请选择入库商品！" << 1 << "goods";
        QTest::newRow("no price") << "price"
                                  << "请填写采购单价！" << 1 << "price";
        // An empty text cost is refused even though the price is filled in.
        QTest::newRow("no cost though the price is filled")
            << "cost"
            << "不填写成本单价，销售利润统计将不准确，请填写！" << 1 << "cost";
        // A cost of 0.001 is refused with the same text as an empty cost.
        QTest::newRow("cost 0") << "cost0"
                                << "不填写成本单价，销售利润统计将不准确，请填写！" << 1 << "cost";
        QTest::newRow("no quantity") << "quantity"
                                     << "请填写入库数量！" << 1 << "quantity";
        // Text that is not a number is refused like a missing quantity.
        QTest::newRow("quantity not a number") << "quantityText"
                                               << "请填写入库数量！" << 1 << "quantity";
        QTest::newRow("quantity 0") << "quantity0"
                                    << "请填写入库数量！" << 1 << "quantity";
    }
    void refusals()
    {
        QFETCH(QString, broken);
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, field);
        Bill b = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5), lineOf(m_water, 2, 3, 2.5)});
        Line &second = b.lines[1];
        if (broken == "provider")
            b.header.providerId = 0;
        else if (broken == "lines")
            b.lines.clear();
        else if (broken == "goods")
            second = Line();
        else if (broken == "price")
            second.price = QVariant();
        else if (broken == "cost")
            second.cost = QString();
        else if (broken == "cost0")
            second.cost = 0.001;
        else if (broken == "quantity")
            second.quantity = QVariant();
        else if (broken == "quantityText")
            second.quantity = "十";
        else if (broken == "quantity0")
            second.quantity = 0;
        // checkNew reports the refusal without touching the database. The same text is expected
        // from save() below.
        const std::optional<PurchaseBills::Refusal> r = PurchaseBills::checkNew(b);
        QVERIFY(r);
        QCOMPARE(r->text, text);
        QCOMPARE(r->line, line);
        QCOMPARE(r->field, field);
        const QStringList before = snapshot();
        QCOMPARE(dbErrorOf([&] { PurchaseBills::save(b); }), text);
        QCOMPARE(snapshot(), before);
        // A refused save leaves the number unset, so the same bill can be fixed and saved again.
        QVERIFY(b.header.number.isEmpty());
    }

    // Appending to or correcting a saved bill uses its own price refusal text, different from the
    // one checkNew gives for new bills.
    void appendAndCorrectRefusals_data()
    {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QString>("text");
        QTest::newRow("no price") << QVariant(3) << QVariant() << "请填写入库单价！";
        // An empty string quantity is refused just as a missing one is.
        QTest::newRow("no quantity") << QVariant("") << QVariant(2) << "请填写入库数量！";
    }
    void appendAndCorrectRefusals()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(QString, text);
        Bill b = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5)});
        const QString no = PurchaseBills::save(b);
        const QStringList before = snapshot();
        // A line without goods is refused before its quantity or price is looked at.
        QCOMPARE(dbErrorOf([&] { PurchaseBills::appendLine(no, Line()); }), QString("请选择入库商品！"));
        QCOMPARE(dbErrorOf([&] { PurchaseBills::appendLine(no, lineOf(m_water, quantity, price, 1)); }), text);
        // A copy of the saved line keeps its id, so correctLine targets the stored row.
        Line l = b.lines.at(0);
        l.quantity = quantity;
        l.price = price;
        QCOMPARE(dbErrorOf([&] { PurchaseBills::correctLine(l); }), text);
        QCOMPARE(snapshot(), before);
    }

    // A failure in the middle of a change leaves the bills and the goods exactly as they were.
    void failureRollsBackEverything_data()
    {
        // Each trigger aborts one chosen write with RAISE(ABORT), partway through the operation
        // under test.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("trigger");
        const QString failTotal = "CREATE TRIGGER fail_test BEFORE UPDATE ON S_BuyMaster BEGIN SELECT "
                                  "RAISE(ABORT, 'disk full'); END";
        // The WHEN clause lets the first line of a new bill through and fails the second, because
        // by then a line with that BuyNo exists.
        QTest::newRow("save: the second line fails")
            << "save"
            << "CREATE TRIGGER fail_test BEFORE INSERT ON S_BuySlave WHEN EXISTS (SELECT 1 FROM S_BuySlave s WHERE "
               "s.BuyNo = NEW.BuyNo) BEGIN SELECT RAISE(ABORT, 'disk full'); END";
        // The trigger fails on water's stock update, after cola's stock has already been changed
        // in the same save.
        QTest::newRow("save: the second goods' stock fails")
            << "save"
            << "CREATE TRIGGER fail_test BEFORE UPDATE OF GoodsStock ON S_GoodsLib WHEN OLD.GoodsName = '矿泉水' "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END";
        // Any update of a header fails, and these operations update the header to rewrite its
        // total.
        QTest::newRow("append: the total fails") << "append" << failTotal;
        QTest::newRow("correct: the total fails") << "correct" << failTotal;
        QTest::newRow("remove a line: the total fails") << "removeLine" << failTotal;
        QTest::newRow("remove the bill: the header fails")
            << "removeBill"
            << "CREATE TRIGGER fail_test BEFORE DELETE ON S_BuyMaster BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    }
    // The snapshot is taken after the trigger exists and before the operation, so the comparison
    // shows a full rollback.
    void failureRollsBackEverything()
    {
        QFETCH(QString, op);
        QFETCH(QString, trigger);
        Bill saved = billOf(m_provider, {lineOf(m_cola, 10, 2, 1.5), lineOf(m_water, 3, 1, 0.5)});
        const QString no = PurchaseBills::save(saved);
        Sql::run(trigger);
        const QStringList before = snapshot();
        Bill fresh = billOf(m_provider, {lineOf(m_cola, 4, 2.2, 1.6), lineOf(m_water, 5, 1.1, 0.6)});
        // Only the quantity changes from 10 to 6, and the corrected line keeps the saved line's
        // id.
        Line corrected = saved.lines.at(0);
        corrected.quantity = 6;
        const QString error = dbErrorOf([&] {
            if (op == "save")
                PurchaseBills::save(fresh);
            else if (op == "append")
                PurchaseBills::appendLine(no, lineOf(m_water, 2, 1, 0.5));
            else if (op == "correct")
                PurchaseBills::correctLine(corrected);
            else if (op == "removeLine")
                PurchaseBills::removeLine(saved.lines.at(0).id);
            else
                PurchaseBills::removeBill(no);
        });
        QVERIFY2(error.contains("disk full"), qPrintable(error));
        QCOMPARE(snapshot(), before);
        // After the failed save, the caller's bill has no number and its lines have no ids, so
        // saving it again inserts new rows.
        QVERIFY(fresh.header.number.isEmpty());
        QCOMPARE(fresh.lines.at(0).id, qint64(0));
        // The connection is usable afterwards.
        Sql::run("DROP TRIGGER fail_test");
        // The next save gets 0002, so the failed attempt used up no number.
        QCOMPARE(PurchaseBills::save(fresh), QString("202603050002"));
    }

    void goneGoodsOrSupplierRefused()
    {
        // The line is built while the goods still exist, so it carries their id. The row is then
        // deleted behind its back.
        const qint64 gone = addGoods("停产");
        Bill b = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5), lineOf(gone, 1, 2, 1.5)});
        Sql::run("DELETE FROM S_GoodsLib WHERE GoodsLibId = ?", {gone});
        const QStringList before = snapshot();
        // The message begins with the goods refusal text and may go on with more detail, so only
        // its start is checked.
        QVERIFY(dbErrorOf([&] { PurchaseBills::save(b); }).startsWith("该商品不存在！"));
        QCOMPARE(snapshot(), before);
        // With the goods line gone, only the supplier is wrong: the id 100 above the real one
        // matches no row.
        b.lines.removeLast();
        b.header.providerId = m_provider + 100;
        QCOMPARE(dbErrorOf([&] { PurchaseBills::save(b); }), QString("该供应商不存在！"));
        QCOMPARE(snapshot(), before);
    }

    // Two stations saving at once: every bill gets its own number and keeps exactly its own lines.
    void concurrentSavesGetDistinctNumbers()
    {
        // Each thread saves this many bills, with two lines each.
        constexpr int kPerThread = 15;
        QMutex mutex;
        QHash<QString, QList<qint64>> saved; // number -> line ids as save() returned them
        QStringList errors;
        // Results from both threads go into shared containers under the mutex. The line ids
        // recorded are the ones save() wrote into the caller's copy.
        const auto station = [&](double quantity) {
            for (int i = 0; i < kPerThread; ++i) {
                Bill b = billOf(m_provider, {lineOf(m_cola, quantity, 2, 1.5), lineOf(m_water, quantity, 1, 0.5)});
                try {
                    const QString no = PurchaseBills::save(b);
                    QMutexLocker lock(&mutex);
                    saved.insert(no, {b.lines.at(0).id, b.lines.at(1).id});
                } catch (const DbError &e) {
                    QMutexLocker lock(&mutex);
                    errors << e.message();
                }
            }
            // Each thread closes its own database connection before it ends.
            Db::closeConnection();
        };
        // Quantities 1 and 2 make the stock totals testable: cola ends at 5 + 15 × 1 + 15 × 2 =
        // 50, and water at 45.
        std::unique_ptr<QThread> a(QThread::create(station, 1.0));
        std::unique_ptr<QThread> b(QThread::create(station, 2.0));
        a->start();
        b->start();
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(saved.size(), 2 * kPerThread);
        // Thirty saves must use serials 0001 to 0030 with no gap and no repeat.
        for (int i = 1; i <= 2 * kPerThread; ++i)
            QVERIFY(saved.contains(QString("20260305%1").arg(i, 4, 10, QChar('0'))));
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            QList<qint64> ids;
            QSqlQuery q =
                Sql::exec("SELECT BuySlaveID FROM S_BuySlave WHERE BuyNo = ? ORDER BY BuySlaveID", {it.key()});
            while (q.next())
                ids << q.value(0).toLongLong();
            // Every stored bill holds exactly the lines its own save reported, in id order.
            QCOMPARE(ids, it.value());
            QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_BuyMaster WHERE BuyNo = ?", {it.key()}), 1);
        }
        QCOMPARE(goodsValue(m_cola, "GoodsStock").toDouble(), 5.0 + kPerThread * 3.0);
        QCOMPARE(goodsValue(m_water, "GoodsStock").toDouble(), kPerThread * 3.0);
    }

    // A second station took the number between reading the highest serial and writing the header (a server lets
    // two stations read the same one): the save moves on to the next number instead of failing or sharing it.
    void numberTakenMeanwhileMovesOn()
    {
        int calls = 0;
        // The hook receives each candidate number before the header is written. On the first call,
        // it plays the other station: it inserts and commits that number, then opens a new write
        // transaction for the save to carry on in.
        PurchaseBills::setNumberHook([&](const QString &number) {
            if (calls++ > 0)
                return;
            Sql::run("INSERT INTO S_BuyMaster (BuyNo, BuyDate, GProviderID, BuyMoney) VALUES (?, ?, ?, 0)",
                     {number, "2026-03-05", m_provider});
            Sql::run("COMMIT");
            Sql::run("BEGIN IMMEDIATE");
        });
        Bill b = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5)});
        // The taken 0001 makes the save retry with 0002, which is why the hook runs twice.
        QCOMPARE(PurchaseBills::save(b), QString("202603050002"));
        QCOMPARE(calls, 2);
        // The row the hook inserted stays as the only 0001, with no lines.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_BuyMaster WHERE BuyNo = '202603050001'"), 1);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_BuySlave WHERE BuyNo = '202603050001'"), 0);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_BuySlave WHERE BuyNo = '202603050002'"), 1);
        // The retry counts cola's stock once: 5 + 1 = 6.
        QCOMPARE(goodsValue(m_cola, "GoodsStock").toDouble(), 6.0);
    }

    // Bill numbers are unique in a new database; an old one that already repeats a number still opens and works,
    // and gets the unique index once the repeat is gone.
    void uniqueNumbersOnOpen()
    {
        QCOMPARE(indexesOfBuyMaster(), QStringList{"UX_BuyMaster_BuyNo"});
        const QString insert = "INSERT INTO S_BuyMaster (BuyNo, BuyDate, GProviderID) VALUES (?, ?, ?)";
        Sql::run(insert, {"202603010001", "2026-03-01", m_provider});
        // The unique index refuses a second header with the same number.
        QVERIFY(!dbErrorOf([&] { Sql::run(insert, {"202603010001", "2026-03-01", m_provider}); }).isEmpty());

        // An older file: a plain index and a repeated number.
        Sql::run("DROP INDEX UX_BuyMaster_BuyNo");
        Sql::run("CREATE INDEX IX_BuyMaster_BuyNo ON S_BuyMaster (BuyNo)");
        Sql::run(insert, {"202603010001", "2026-03-01", m_provider});
        // Logged at each of the two index passes of the opening.
        for (int i = 0; i < 2; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("index UX_BuyMaster_BuyNo: .*UNIQUE"));
        // Opening a file that still repeats a number succeeds and keeps the plain index, logging
        // the two warnings expected above.
        QVERIFY(m_home->openDatabase());
        QCOMPARE(indexesOfBuyMaster(), QStringList{"IX_BuyMaster_BuyNo"});
        Bill b = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5)});
        // Today's numbering is unaffected: the repeated number belongs to March 1, so today starts
        // at 0001.
        QCOMPARE(PurchaseBills::save(b), QString("202603050001"));

        // Deletes the later of the two repeated rows, leaving that number unique.
        Sql::run("DELETE FROM S_BuyMaster WHERE BuyMasterID = (SELECT MAX(BuyMasterID) FROM S_BuyMaster WHERE BuyNo = "
                 "'202603010001')");
        QVERIFY(m_home->openDatabase());
        // With the repeat gone, reopening creates the unique index, and the plain one is no longer
        // listed.
        QCOMPARE(indexesOfBuyMaster(), QStringList{"UX_BuyMaster_BuyNo"});
    }

    // The bills saved below are 0001 (first supplier, March 1, paid) and 0002 (the supplier whose
    // name holds a %, March 3, unpaid, remark with an _). They are followed by 0003 (first
    // supplier, March 3, paid date made '') and 0004 (first supplier, March 5 with a time, paid).
    void listFilters_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("providerName");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("unpaidOnly");
        QTest::addColumn<bool>("ownProvider");
        QTest::addColumn<QStringList>("expected"); // serials in the list's order
        const QDate none;
        // Newest date first, then higher number: 0003 and 0002 share March 3, so 0003 comes before
        // 0002.
        QTest::newRow("all: newest first, then the higher number")
            << none << none << ""
            << "" << false << false << QStringList{"0004", "0003", "0002", "0001"};
        QTest::newRow("unpaid: null and empty alike") << none << none << ""
                                                      << "" << true << false << QStringList{"0003", "0002"};
        // 0004 is stored as 2026-03-05 14:30:00 and still falls inside a range ending on March 5.
        QTest::newRow("a stored time on the last day counts")
            << QDate(2026, 3, 3) << QDate(2026, 3, 5) << ""
            << "" << false << false << QStringList{"0004", "0003", "0002"};
        QTest::newRow("up to a day") << none << QDate(2026, 3, 2) << ""
                                     << "" << false << false << QStringList{"0001"};
        // Only the one supplier name holds a literal %, so the % must not act as a wildcard.
        QTest::newRow("a % in the supplier box is literal") << none << none << "%"
                                                            << "" << false << false << QStringList{"0002"};
        // The text matches the first supplier's name and not the other.
        QTest::newRow("supplier name contains") << none << none << "华"
                                                << "" << false << false << QStringList{"0004", "0003", "0001"};
        // Only the remark of 0002 holds a literal _.
        QTest::newRow("an _ in the remark box is literal") << none << none << ""
                                                           << "_" << false << false << QStringList{"0002"};
        // providerId limits the list to the first supplier, and of its bills only 0003 is unpaid.
        QTest::newRow("the list of one supplier, unpaid") << none << none << ""
                                                          << "" << true << true << QStringList{"0003"};
    }
    void listFilters()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, providerName);
        QFETCH(QString, remark);
        QFETCH(bool, unpaidOnly);
        QFETCH(bool, ownProvider);
        QFETCH(QStringList, expected);
        const qint64 percent = addProvider("100%超市");
        const auto saveOne = [&](qint64 provider, const QDate &date, const QString &paid, const QString &rem) {
            Bill b = billOf(provider, {lineOf(m_cola, 1, 2, 1.5)}, date);
            b.header.paidDate = paid;
            b.header.remark = rem;
            return PurchaseBills::save(b);
        };
        saveOne(m_provider, QDate(2026, 3, 1), "2026-3-2", "");
        saveOne(percent, QDate(2026, 3, 3), "", "退货_1");
        const QString third = saveOne(m_provider, QDate(2026, 3, 3), "", "");
        const QString fourth = saveOne(m_provider, QDate(2026, 3, 5), "2026-03-05", "");
        // An empty text rather than null, and a date with a time, as older data has them.
        Sql::run("UPDATE S_BuyMaster SET StrDef2 = '' WHERE BuyNo = ?", {third});
        Sql::run("UPDATE S_BuyMaster SET BuyDate = '2026-03-05 14:30:00' WHERE BuyNo = ?", {fourth});

        PagedQueryModel model;
        // The tester watches the model for broken item-model rules while it is set up and
        // reloaded.
        QAbstractItemModelTester tester(&model);
        PurchaseBills::setupListModel(model);
        PurchaseBills::Criteria c;
        c.from = from;
        c.to = to;
        c.providerName = providerName;
        c.remark = remark;
        c.unpaidOnly = unpaidOnly;
        c.providerId = ownProvider ? m_provider : 0;
        PurchaseBills::setListFilter(model, c);
        model.reload();
        QStringList got;
        for (int r = 0; r < model.rowCount(); ++r) {
            got << model.value(r, "BuyNo").toString().right(4);
            const bool unpaid = PurchaseBills::isUnpaid(model.value(r, "StrDef2"));
            // The Unpaid column of the query must agree with isUnpaid on the stored paid date.
            QCOMPARE(model.value(r, "Unpaid").toInt() != 0, unpaid);
            const QModelIndex any = model.index(r, model.columnOf("BuyNo"));
            // Unpaid rows are drawn in red, checked on the BuyNo column.
            QCOMPARE(any.data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::red), unpaid);
            QCOMPARE(model.index(r, model.columnOf("Unpaid")).data().toString(), QString(unpaid ? "未付款" : "已付款"));
        }
        QCOMPARE(got, expected);
        if (!expected.isEmpty() && expected.first() == "0004") {
            // Dates are shown without leading zeros and without the stored time. The total of 1 ×
            // 2 is shown with two decimals.
            QCOMPARE(model.index(0, model.columnOf("BuyDate")).data().toString(), QString("2026-3-5"));
            QCOMPARE(model.index(0, model.columnOf("BuyMoney")).data().toString(), QString("2.00"));
        }
    }

    // A bill saved unpaid stores NULL, and a later header edit can record the payment.
    void paymentDateFilledLater()
    {
        Bill b = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5)});
        b.header.paidDate.clear();
        const QString no = PurchaseBills::save(b);
        QVERIFY(Sql::scalar("SELECT StrDef2 FROM S_BuyMaster WHERE BuyNo = ?", {no}).isNull());
        PurchaseBills::Header h = PurchaseBills::load(no)->header;
        h.paidDate = "明天";
        // A paid date that does not parse is refused, with the rejected text in the message.
        QCOMPARE(dbErrorOf([&] { PurchaseBills::saveHeader(h); }), QString("付款日期不正确：明天"));
        h.paidDate = "2026-3-6";
        h.subject = "已结清";
        PurchaseBills::saveHeader(h);
        const PurchaseBills::Header after = PurchaseBills::load(no)->header;
        // The unpadded date is stored padded: 2026-3-6 becomes 2026-03-06.
        QCOMPARE(after.paidDate, QString("2026-03-06"));
        QCOMPARE(after.subject, QString("已结清"));
        QCOMPARE(fen(after.money), qint64(200)); // the header edit leaves the total alone
    }

    // The goods-lines model lists every purchase line of one goods across bills, newest first.
    void goodsLines()
    {
        const qint64 other = addProvider("沃尔玛");
        Bill first = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5), lineOf(m_water, 1, 1, 0.5)}, QDate(2026, 3, 1));
        PurchaseBills::save(first);
        Bill second = billOf(other, {lineOf(m_cola, 3, 2.5, 1.5)}, QDate(2026, 3, 4));
        PurchaseBills::save(second);
        PagedQueryModel model;
        QAbstractItemModelTester tester(&model);
        PurchaseBills::setupGoodsLinesModel(model, m_cola);
        // Two cola lines exist; the water line of the first bill is not listed.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.value(0, "GProviderName").toString(), QString("沃尔玛"));
        QCOMPARE(model.value(0, "BuyNo").toString(), second.header.number);
        QCOMPARE(model.value(0, "BuySlaveAmount").toDouble(), 3.0);
        // 3 × 2.5 = 7.50, shown with two decimals.
        QCOMPARE(model.index(0, model.columnOf("BuySlaveMoney")).data().toString(), QString("7.50"));
        QCOMPARE(model.value(1, "GProviderName").toString(), QString("华联"));
        QCOMPARE(model.value(1, "GoodsName").toString(), QString("可乐"));
        // The size comes from the line's own stored StrDef1.
        QCOMPARE(model.value(1, "Size").toString(), QString("500ml"));
    }

    // Setting the named right to true makes the matching operations refuse. L7 covers saving,
    // header edits, appending and correcting, L9 covers removals, and L8 covers loading.
    void rightsRefusedInTheCore_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        const QString buy = "您没有入库登记的权限。";
        const QString remove = "您没有删除入库单的权限。";
        QTest::newRow("L7 save") << "L7"
                                 << "save" << buy;
        QTest::newRow("L7 header") << "L7"
                                   << "header" << buy;
        QTest::newRow("L7 append") << "L7"
                                   << "append" << buy;
        QTest::newRow("L7 correct") << "L7"
                                    << "correct" << buy;
        QTest::newRow("L9 remove a line") << "L9"
                                          << "removeLine" << remove;
        QTest::newRow("L9 remove the bill") << "L9"
                                            << "removeBill" << remove;
        QTest::newRow("L8 view") << "L8"
                                 << "load"
                                 << "您没有查看入库单的权限。";
    }
    void rightsRefusedInTheCore()
    {
        QFETCH(QString, right);
        QFETCH(QString, op);
        QFETCH(QString, text);
        // The bill is saved before the rights change, so there is a stored bill to act on.
        Bill saved = billOf(m_provider, {lineOf(m_cola, 10, 2, 1.5)});
        const QString no = PurchaseBills::save(saved);
        DataModule::instance().setRights({{right, true}});
        const QStringList before = snapshot();
        Bill fresh = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5)});
        Line l = saved.lines.at(0);
        l.quantity = 1;
        PurchaseBills::Header h = saved.header;
        // Clearing the paid date makes the header edit valid in every other respect, so only the
        // right can refuse it.
        h.paidDate.clear();
        QCOMPARE(dbErrorOf([&] {
                     if (op == "save")
                         PurchaseBills::save(fresh);
                     else if (op == "header")
                         PurchaseBills::saveHeader(h);
                     else if (op == "append")
                         PurchaseBills::appendLine(no, lineOf(m_cola, 1, 2, 1.5));
                     else if (op == "correct")
                         PurchaseBills::correctLine(l);
                     else if (op == "removeLine")
                         PurchaseBills::removeLine(l.id);
                     else if (op == "removeBill")
                         PurchaseBills::removeBill(no);
                     else
                         PurchaseBills::load(no);
                 }),
                 text);
        // No refused operation changes any row.
        QCOMPARE(snapshot(), before);
    }

    // Each item is code:quantity:price with an optional :cost. The code is matched against both
    // barcode and goods number.
    void cli_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err"); // empty: succeeds
        // Water has no cost given, so its cost is taken from its price of 1.15, and BuyNowPrice
        // becomes 115.
        QTest::newRow("barcode and number, cost defaults to the price")
            << QStringList{"--provider", "华联", "6901234567892:10:1.005:0.9", "K002:7:1.15"} << "";
        QTest::newRow("unpaid") << QStringList{"--provider", "华联", "--unpaid", "K001:1:2"} << "";
        QTest::newRow("unknown goods") << QStringList{"--provider", "华联", "K001:1:2", "K999:1:2"}
                                       << "没有条码或货号为 K999 的商品！";
        QTest::newRow("several goods match")
            << QStringList{"--provider", "华联", "DUP:1:2"} << "有多个商品的条码或货号是 DUP";
        QTest::newRow("quantity not a number")
            << QStringList{"--provider", "华联", "K001:1:2", "K002:x:2"} << "入库数量不正确：K002:x:2";
        // Fewer than three parts is a format refusal.
        QTest::newRow("too few parts") << QStringList{"--provider", "华联", "K001:1"} << "入库商品格式不正确：K001:1";
        QTest::newRow("negative price") << QStringList{"--provider", "华联", "K001:1:-2"}
                                        << "进货单价不正确：K001:1:-2";
        QTest::newRow("cost 0") << QStringList{"--provider", "华联", "K001:1:2:0"}
                                << "不填写成本单价，销售利润统计将不准确，请填写！";
        QTest::newRow("unknown supplier") << QStringList{"--provider", "无名", "K001:1:2"} << "供应商不存在：无名";
        QTest::newRow("two suppliers of that name")
            << QStringList{"--provider", "重名", "K001:1:2"} << "有多个同名的供应商：重名";
        // A missing supplier or a missing item list prints the usage text.
        QTest::newRow("no supplier") << QStringList{"K001:1:2"} << "用法：";
        QTest::newRow("no items") << QStringList{"--provider", "华联"} << "用法：";
    }
    void cli()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        // Two goods share the number DUP and two suppliers share a name, which the ambiguity rows
        // rely on.
        addGoods("甲", {{"GoodsNo", "DUP"}});
        addGoods("乙", {{"GoodsNo", "DUP"}});
        addProvider("重名");
        addProvider("重名");
        const QStringList before = snapshot();
        // The CLI runs as a separate process on the same home. Later Sql calls in this test still
        // work after the close.
        Db::closeConnection();
        const CliResult r = runCliIn(m_home->path(), QStringList{"goods", "buy"} + args);
        if (!err.isEmpty()) {
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(err), qPrintable(r.err));
            QCOMPARE(r.out, QString());
            QCOMPARE(snapshot(), before);
            return;
        }
        QCOMPARE(r.exitCode, 0);
        // On success, the only output is the new bill number, twelve characters long.
        const QString no = r.out.trimmed();
        QCOMPARE(no.size(), 12);
        const std::optional<Bill> b = PurchaseBills::load(no);
        QVERIFY(b);
        QCOMPARE(b->header.providerId, m_provider);
        // The item arguments are all the arguments except --provider, its value, and --unpaid when
        // present.
        QCOMPARE(b->lines.size(), args.size() - (args.contains("--unpaid") ? 3 : 2));
        QCOMPARE(fen(b->header.money), linesFen(no));
        if (args.contains("--unpaid")) {
            QVERIFY(b->header.paidDate.isEmpty());
        } else {
            // Cola's stock rises from 5 by 10, and its cost 0.9 comes from the fourth part of the
            // item.
            QCOMPARE(goodsValue(m_cola, "GoodsStock").toDouble(), 15.0);
            QCOMPARE(fen(goodsValue(m_cola, "BuyNowPrice")), qint64(90));
            QCOMPARE(fen(goodsValue(m_water, "BuyNowPrice")), qint64(115));
            QCOMPARE(fen(b->header.money), qint64(1005 + 805)); // 10 x 1.005 + 7 x 1.15
        }
    }

    // The list prints tab-separated number, date, supplier, total, and either the paid date or the
    // unpaid marker, newest date first.
    void cliLists()
    {
        Bill paid = billOf(m_provider, {lineOf(m_cola, 1, 2, 1.5)}, QDate(2026, 3, 1));
        PurchaseBills::save(paid);
        Bill unpaid = billOf(m_provider, {lineOf(m_cola, 2, 2, 1.5)}, QDate(2026, 3, 4));
        unpaid.header.paidDate.clear();
        PurchaseBills::save(unpaid);
        Db::closeConnection();
        CliResult r = runCliIn(m_home->path(), {"goods", "bills"});
        QCOMPARE(r.exitCode, 0);
        // Numbers follow the clock's day even though the bills are dated March 1 and 4. The totals
        // are 2 × 2 = 4.00 and 1 × 2 = 2.00.
        QCOMPARE(r.out, QString("202603050002\t2026-03-04\t华联\t4.00\t未付款\n"
                                "202603050001\t2026-03-01\t华联\t2.00\t2026-03-01\n"));
        r = runCliIn(m_home->path(), {"goods", "bills", "--unpaid"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("202603050002\t2026-03-04\t华联\t4.00\t未付款\n"));
        // --from accepts an unpadded date, and a range covering one day keeps only that day's
        // bill.
        r = runCliIn(m_home->path(), {"goods", "bills", "--from", "2026-3-1", "--to", "2026-03-01"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("202603050001\t2026-03-01\t华联\t2.00\t2026-03-01\n"));
        // A date that does not parse ends with exit code 1 and a message naming the text.
        r = runCliIn(m_home->path(), {"goods", "bills", "--from", "昨天"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("日期格式不正确：昨天"));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_PurchaseBills)
#include "tst_PurchaseBills.moc"
