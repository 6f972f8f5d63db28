/*
 * Tests SaleLists without windows: the list and line-search setups on a PagedQueryModel, their
 * filters, sums, colours and sort, and the hover summary. initTestCase builds one fixture shared
 * by all tests: three customers, and four bills S1 to S4 with one line each. Only linePrices
 * writes to the fixture afterwards, and it puts S4's cost back to 5. Names, remarks and goods
 * numbers contain %, _ and quotes so that every filter is shown to match them literally. Data rows
 * give the expected bill order, the colours and the received and outstanding sums in fen.
 */
#include "sales/SaleLists.h"

#include "TestHome.h"
#include "common/Money.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QtTest>
#include <memory>

namespace {

// Points are inserted as given, so list columns such as NowPoint can be checked against known
// values.
qint64 addCustomer(const QString &no, const QString &name, const QString &company, const QString &mobile,
                   const QString &tel, double nowPoint, double totalPoint)
{
    const QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomNo, CustomName, CustomCompany, "
                                                 "mobileNo, ContactTel, NowPoint, totalPoint) "
                                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                  {no, name, company, mobile, tel, nowPoint, totalPoint});
    return Sql::lastInsertId(q);
}

// StrDef1 holds the goods' size. The hover falls back to it when a sale line stores no size of its
// own.
qint64 addGoods(const QString &no, const QString &name, const QString &size)
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1, QDate(2026, 3, 1));
    g.set("GoodsNo", no);
    g.set("GoodsName", name);
    g.set("GoodsUnit", "个");
    g.set("StrDef1", size);
    return GoodsCatalogue::add(g);
}

// One S_SaleMaster row written as literals. The QVariant members let a test store a null or a
// blank value.
struct Bill {
    const char *no;
    const char *date;
    qint64 customer; // index into the customers
    double money, received, outstanding;
    QVariant sendDate, flag;
    const char *remark, *send, *pay, *salesperson;
    double profit, fees;
};

// The column mapping shows where each field lives: flag goes to mintDef1, salesperson to StrDef2,
// profit to mrefDef1 and fees to mrefDef2. The customer id is passed separately.
void addBill(const Bill &b, qint64 customId)
{
    Sql::run(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, CustomID, SaleMoney, RECIEVEMONEY, "
                            "NOTRECIEVEMONEY, SendDate, mintDef1, SaleRemark, HowSend, HowPay, StrDef2, mrefDef1, "
                            "mrefDef2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {QString::fromUtf8(b.no), QString::fromUtf8(b.date), customId, b.money, b.received, b.outstanding,
              b.sendDate, b.flag, QString::fromUtf8(b.remark), QString::fromUtf8(b.send), QString::fromUtf8(b.pay),
              QString::fromUtf8(b.salesperson), b.profit, b.fees});
}

// The cost goes into srefDef1 as a QVariant so that a null cost can be stored. The size defaults
// to null, meaning no size is kept on the line.
qint64 addLine(const QString &saleNo, qint64 goodsId, double amount, double price, double money, const QVariant &cost,
               const QString &remark, const QVariant &size = {})
{
    const QSqlQuery q = Sql::exec(
        QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney, "
                       "srefDef1, SaleSlaveRemark, StrDef1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {saleNo, goodsId, amount, price, money, cost, remark, size});
    return Sql::lastInsertId(q);
}

// Reads one field for every row, in model order, so the tests compare both membership and order.
QStringList column(const PagedQueryModel &model, const QString &field)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.value(row, field).toString();
    return out;
}

// "red", "green" or "" for each row.
QStringList colours(const PagedQueryModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant v = model.data(model.index(row, 0), Qt::ForegroundRole);
        const QColor c = v.isValid() ? v.value<QBrush>().color() : QColor();
        out << (!c.isValid() ? QString() : c == QColor(Qt::red) ? QStringLiteral("red") : QStringLiteral("green"));
    }
    return out;
}

// Bill numbers sort in the same order as their dates. S3 and S4 share a day, and S3 is expected
// first whenever newest comes first.
const QString S1 = QStringLiteral("202603010001"), S2 = QStringLiteral("202603050001"),
              S3 = QStringLiteral("202603100001"), S4 = QStringLiteral("202603100002");

} // namespace

// The metatypes are declared so that the criteria structs can be QTest data columns.
Q_DECLARE_METATYPE(SaleLists::Criteria)
Q_DECLARE_METATYPE(SaleLists::LineCriteria)

class tst_SaleLists : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHome> m_home;
    // These ids are filled in initTestCase. Data rows use 1 as a marker that listFilter and
    // lineSearch replace with the real id.
    qint64 m_apple = 0, m_pear = 0;
    qint64 m_zhang = 0, m_li = 0;

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestHome>();
        // The first customer gets number C002 and the second C001, so sorting by customer number
        // differs from insertion order.
        m_zhang = addCustomer("C002", "张三", "甲公司", "13800001111", "010-1234", 10, 20);
        m_li = addCustomer("C001", "李%四_", "乙'公司", "13900002222", "021-5555", 0, 0);
        const qint64 wang = addCustomer("C003", "王五", QString(), QString(), QString(), 0, 0);
        // Typed null QVariants let the inserts write SQL NULL for a string or an integer column.
        const QVariant null(QMetaType(QMetaType::QString)), nullInt(QMetaType(QMetaType::Int));
        // S4 carries the blank paid date older data has: unpaid all the same. S3's time on the last day of a
        // range must still count for that day.
        addBill({"202603010001", "2026-03-01 10:00:00", 0, 100, 100, 0, QStringLiteral("2026-03-01"), -1, "老客户",
                 "快递", "现金", "小王", 40, 5},
                m_zhang);
        // S2 has a null paid date and a remark, salesperson and customer name containing % or _.
        // This makes it the unpaid target of the wildcard filters.
        addBill({"202603050001", "2026-03-05", 0, 50.5, 20.25, 30.25, null, -1, "含100%折扣", "自提", "转账", "小_李",
                 10, 0},
                m_li);
        addBill({"202603100001", "2026-03-10 23:59:00", 0, 30, 30, 0, QStringLiteral("2026-03-10"), 0, "O'Brien",
                 "快递", "微信", "", 12, 0},
                m_zhang);
        // S4 has a blank paid date and a null flag. It counts as unpaid, and the null flag is one
        // of the two flag values the list shows as green.
        addBill({"202603100002", "2026-03-10", 0, 10, 0, 10, QStringLiteral(""), nullInt, "", "", "", "", 5, 0}, wang);
        m_apple = addGoods("G001", "苹果", "500g");
        m_pear = addGoods("G_02", "梨%", "箱");
        // Line costs are 30 on S1, null on S2, 0 on S3 and 5 on S4. The line search treats 0 and
        // null as missing, while the list goes by the bill's flag, so the two green sets differ.
        addLine(S1, m_apple, 2, 50, 100, 30.0, "红富士", QStringLiteral("1kg"));
        addLine(S2, m_pear, 1, 50.5, 50.5, QVariant(QMetaType(QMetaType::Double)), "含'引号");
        addLine(S3, m_apple, 1, 30, 30, 0.0, "");
        addLine(S4, m_pear, 1, 10, 10, 5.0, "");
    }
    void cleanupTestCase() { m_home.reset(); }

    // Each box alone and some together; values with %, _ and a quote match only themselves.
    void listFilter_data()
    {
        QTest::addColumn<SaleLists::Criteria>("criteria");
        QTest::addColumn<QStringList>("bills");
        QTest::addColumn<qint64>("receivedFen");
        QTest::addColumn<qint64>("outstandingFen");

        auto c = [] { return SaleLists::Criteria{}; };
        SaleLists::Criteria x;
        // Unfiltered sums: received 100 + 20.25 + 30 + 0 = 150.25, which is 15025 fen. Outstanding
        // 30.25 + 10 = 40.25, which is 4025 fen.
        QTest::newRow("everything, newest first") << c() << QStringList{S3, S4, S2, S1} << 15025ll << 4025ll;
        x = c();
        x.from = QDate(2026, 3, 5);
        QTest::newRow("from") << x << QStringList{S3, S4, S2} << 5025ll << 4025ll;
        x = c();
        x.to = QDate(2026, 3, 5);
        // The upper bound includes its own day: S2 at 20.25 received plus S1 at 100 gives 12025,
        // and S2's 30.25 gives 3025.
        QTest::newRow("to") << x << QStringList{S2, S1} << 12025ll << 3025ll;
        x = c();
        x.from = x.to = QDate(2026, 3, 10);
        // S3's time late in the evening of the day still counts for that day.
        QTest::newRow("one day keeps its late bill") << x << QStringList{S3, S4} << 3000ll << 1000ll;
        x = c();
        x.remark = QStringLiteral("%");
        QTest::newRow("remark with %") << x << QStringList{S2} << 2025ll << 3025ll;
        x = c();
        x.remark = QStringLiteral("'");
        QTest::newRow("remark with a quote") << x << QStringList{S3} << 3000ll << 0ll;
        x = c();
        x.send = QStringLiteral("快递");
        QTest::newRow("delivery way") << x << QStringList{S3, S1} << 13000ll << 0ll;
        x = c();
        x.phone = QStringLiteral("1234");
        // The phone filter matches parts of both the mobile number and the telephone. Here "1234"
        // comes from the first customer's telephone.
        QTest::newRow("phone: telephone") << x << QStringList{S3, S1} << 13000ll << 0ll;
        x = c();
        x.phone = QStringLiteral("1390");
        QTest::newRow("phone: mobile") << x << QStringList{S2} << 2025ll << 3025ll;
        x = c();
        x.pay = QStringLiteral("微");
        QTest::newRow("payment way") << x << QStringList{S3} << 3000ll << 0ll;
        x = c();
        x.salesperson = QStringLiteral("_");
        QTest::newRow("salesperson with _") << x << QStringList{S2} << 2025ll << 3025ll;
        x = c();
        x.customer = QStringLiteral("%");
        QTest::newRow("customer name with %") << x << QStringList{S2} << 2025ll << 3025ll;
        x = c();
        x.customer = QStringLiteral("乙'");
        QTest::newRow("customer company with a quote") << x << QStringList{S2} << 2025ll << 3025ll;
        x = c();
        x.customer = QStringLiteral("张");
        QTest::newRow("customer name") << x << QStringList{S3, S1} << 13000ll << 0ll;
        x = c();
        x.customId = 1;
        QTest::newRow("one customer") << x << QStringList{S3, S1} << 13000ll << 0ll;
        x = c();
        x.unpaidOnly = true;
        // The unpaid filter takes S2 with its null paid date and S4 with its blank one. Received
        // is 20.25 + 0, outstanding 30.25 + 10.
        QTest::newRow("unpaid only, blank date too") << x << QStringList{S4, S2} << 2025ll << 4025ll;
        x = c();
        x.noCostOnly = true;
        // The list's green set is flag 0 (S3) and null (S4), whatever the line costs are.
        QTest::newRow("green only: 0 and null") << x << QStringList{S3, S4} << 3000ll << 1000ll;
        x = c();
        x.customId = 1;
        x.noCostOnly = true;
        x.send = QStringLiteral("快");
        QTest::newRow("together") << x << QStringList{S3} << 3000ll << 0ll;
        x = c();
        x.customer = QStringLiteral("没有这个人");
        QTest::newRow("nothing") << x << QStringList{} << 0ll << 0ll;
    }
    // listSums is computed from the criteria alone, separately from the model, and must agree with
    // the rows the model shows.
    void listFilter()
    {
        QFETCH(SaleLists::Criteria, criteria);
        QFETCH(QStringList, bills);
        QFETCH(qint64, receivedFen);
        QFETCH(qint64, outstandingFen);
        if (criteria.customId == 1)
            criteria.customId = m_zhang;
        PagedQueryModel model;
        // QAbstractItemModelTester checks the model's signals and indexes while the filter and
        // reload change it.
        QAbstractItemModelTester tester(&model);
        SaleLists::setupListModel(model);
        SaleLists::setListFilter(model, criteria);
        model.reload();
        QCOMPARE(column(model, QStringLiteral("SaleNo")), bills);
        const SaleLists::Sums sums = SaleLists::listSums(criteria);
        QCOMPARE(sums.receivedFen, receivedFen);
        QCOMPARE(sums.outstandingFen, outstandingFen);
    }

    // Unpaid is red and wins over green; a bill lacking a cost is green; the customer columns come along.
    void listColumnsAndColours()
    {
        // Without a filter the order is newest first. S4 is unpaid and has a green flag, yet it is
        // red, so unpaid wins over green.
        PagedQueryModel model;
        SaleLists::setupListModel(model);
        model.reload();
        QCOMPARE(column(model, QStringLiteral("SaleNo")), (QStringList{S3, S4, S2, S1}));
        QCOMPARE(colours(model), (QStringList{"green", "red", "red", ""}));
        // The last row is S1, the first customer's bill with a company.
        const int last = 3;
        QCOMPARE(model.value(last, QStringLiteral("CustomShow")).toString(), QStringLiteral("甲公司张三"));
        QCOMPARE(model.value(last, QStringLiteral("CustomNo")).toString(), QStringLiteral("C002"));
        QCOMPARE(model.value(last, QStringLiteral("MobileNo")).toString(), QStringLiteral("13800001111"));
        QCOMPARE(model.value(last, QStringLiteral("NowPoint")).toDouble(), 10.0);
        QCOMPARE(model.value(last, QStringLiteral("totalPoint")).toDouble(), 20.0);
        // Profit after the bill's fees, shown with two decimals.
        QCOMPARE(Money::toFen(model.value(last, QStringLiteral("grossProfit")).toDouble()), qint64(3500));
        const int profit = model.columnOf(QStringLiteral("grossProfit"));
        QCOMPARE(model.data(model.index(last, profit)).toString(), QStringLiteral("35.00"));
        QCOMPARE(model.headerData(profit, Qt::Horizontal).toString(), QStringLiteral("利润"));
        // A customer without a company shows the name alone.
        QCOMPARE(model.value(1, QStringLiteral("CustomShow")).toString(), QStringLiteral("王五"));
        // The date is shown without zero padding on month or day.
        QCOMPARE(model.data(model.index(last, model.columnOf(QStringLiteral("SaleDate")))).toString(),
                 QStringLiteral("2026-3-1"));
    }

    void sortByCustomerNumber()
    {
        PagedQueryModel model;
        SaleLists::setupListModel(model);
        SaleLists::setSortByCustomer(model, true);
        model.reload();
        // Sorted by customer number: S2 (C001), then C002's bills newest first (S3 before S1),
        // then S4 (C003). Turning the sort off restores newest-first order.
        QCOMPARE(column(model, QStringLiteral("SaleNo")), (QStringList{S2, S3, S1, S4}));
        SaleLists::setSortByCustomer(model, false);
        model.reload();
        QCOMPARE(column(model, QStringLiteral("SaleNo")), (QStringList{S3, S4, S2, S1}));
    }

    void hoverPanel()
    {
        // hover returns an optional, which is empty for an unknown bill number.
        const auto h = SaleLists::hover(S1);
        QVERIFY(h);
        QCOMPARE(h->customer, QStringLiteral("甲公司张三"));
        QCOMPARE(h->date, QDate(2026, 3, 1));
        QCOMPARE(h->lines.size(), 1);
        QCOMPARE(h->lines[0].goodsName, QStringLiteral("苹果"));
        QCOMPARE(h->lines[0].size, QStringLiteral("1kg")); // the size as sold, not the goods' present one
        QCOMPARE(h->lines[0].moneyFen, qint64(10000));
        const QString text = SaleLists::hoverText(*h);
        QVERIFY2(text.contains(QStringLiteral("销售日期：2026-3-1")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("苹果 1kg")) && text.contains(QStringLiteral("100.00")),
                 qPrintable(text));
        // S2's line stores no size, so the goods' own StrDef1 is shown.
        QCOMPARE(SaleLists::hover(S2)->lines.value(0).size, QStringLiteral("箱")); // no size stored: the goods'
        QVERIFY(!SaleLists::hover(QStringLiteral("no such bill")));
    }

    // Prices and costs show the decimals they were entered with, two at least; a missing cost stays empty.
    void linePrices()
    {
        // A three-decimal cost shows that decimals beyond two are kept in the display. The cost is
        // set back to 5 afterwards so the shared fixture is unchanged for later tests.
        Sql::run(QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = 2.125 WHERE SaleNo = ?"), {S4});
        PagedQueryModel model;
        SaleLists::setupLineSearchModel(model);
        model.reload();
        auto shown = [&model](const QString &saleNo, const QString &field) {
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.value(row, QStringLiteral("SaleNo")).toString() == saleNo)
                    return model.data(model.index(row, model.columnOf(field))).toString();
            return QStringLiteral("no row");
        };
        QCOMPARE(shown(S2, QStringLiteral("SaleSlavePrice")), QStringLiteral("50.50"));
        QCOMPARE(shown(S2, QStringLiteral("srefDef1")), QString());
        QCOMPARE(shown(S1, QStringLiteral("srefDef1")), QStringLiteral("30.00"));
        QCOMPARE(shown(S4, QStringLiteral("srefDef1")), QStringLiteral("2.125"));
        QCOMPARE(shown(S2, QStringLiteral("SaleSlaveMoney")), QStringLiteral("50.50"));
        Sql::run(QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = 5 WHERE SaleNo = ?"), {S4});
    }

    void lineSearch_data()
    {
        QTest::addColumn<SaleLists::LineCriteria>("criteria");
        QTest::addColumn<QStringList>("bills");
        QTest::addColumn<QStringList>("colours");

        auto c = [] { return SaleLists::LineCriteria{}; };
        SaleLists::LineCriteria x;
        QTest::newRow("everything") << c() << QStringList{S3, S4, S2, S1} << QStringList{"green", "red", "red", ""};
        x = c();
        x.from = QDate(2026, 3, 2);
        x.to = QDate(2026, 3, 9);
        // A date range strictly between S1's day and S3's day leaves only S2.
        QTest::newRow("dates") << x << QStringList{S2} << QStringList{"red"};
        x = c();
        x.goodsName = QStringLiteral("%");
        // The % in the goods name matches only the goods whose name contains it, so S4 and S2 show
        // and no other goods.
        QTest::newRow("goods name with %") << x << QStringList{S4, S2} << QStringList{"red", "red"};
        x = c();
        x.goodsNo = QStringLiteral("_");
        // The _ matches the literal underscore in G_02 only, not any single character.
        QTest::newRow("goods number with _") << x << QStringList{S4, S2} << QStringList{"red", "red"};
        x = c();
        x.lineRemark = QStringLiteral("'");
        QTest::newRow("line remark with a quote") << x << QStringList{S2} << QStringList{"red"};
        x = c();
        x.billRemark = QStringLiteral("'");
        QTest::newRow("bill remark with a quote") << x << QStringList{S3} << QStringList{"green"};
        x = c();
        x.customName = QStringLiteral("张");
        QTest::newRow("customer name") << x << QStringList{S3, S1} << QStringList{"green", ""};
        x = c();
        x.company = QStringLiteral("乙'");
        QTest::newRow("company") << x << QStringList{S2} << QStringList{"red"};
        x = c();
        x.goodsId = 1;
        // Marker 1 is replaced by m_apple, giving the apple lines on S3 and S1.
        QTest::newRow("one goods") << x << QStringList{S3, S1} << QStringList{"green", ""};
        x = c();
        x.noCostOnly = true;
        // Lines with cost 0 (S3) or null (S2) are green-only matches, but S2 still shows red
        // because it is unpaid.
        QTest::newRow("green only: 0 and null") << x << QStringList{S3, S2} << QStringList{"green", "red"};
    }
    void lineSearch()
    {
        QFETCH(SaleLists::LineCriteria, criteria);
        QFETCH(QStringList, bills);
        QFETCH(QStringList, colours);
        if (criteria.goodsId == 1)
            criteria.goodsId = m_apple;
        PagedQueryModel model;
        QAbstractItemModelTester tester(&model);
        SaleLists::setupLineSearchModel(model);
        SaleLists::setLineFilter(model, criteria);
        model.reload();
        QCOMPARE(column(model, QStringLiteral("SaleNo")), bills);
        // The global qualifier reaches the colours helper, which the local QFETCH variable of the
        // same name hides.
        QCOMPARE(::colours(model), colours);
    }
};

QTEST_GUILESS_MAIN(tst_SaleLists)
#include "tst_SaleLists.moc"
