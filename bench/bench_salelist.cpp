// The sales list at 100 000 goods, 20 000 customers, 200 000 bills and 1 000 000 sales lines: opening the bill
// list (count, first screen, colours and the two sums under the grid), the same with a customer-name filter and
// with the unpaid ones of one month, and the sales-line search of one goods.
#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/PagedQueryModel.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "sales/SaleLists.h"
#include "support/QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Goods ids run from 1 to kGoods, from the modulo-plus-one picks below.
constexpr int kGoods = 100000;
constexpr int kCustomers = 20000;
// 200 000 bills of 5 lines each make the 1 000 000 sales lines.
constexpr int kBills = 200000;
constexpr int kLinesPerBill = 5;
// 200 000 / 274 puts the bills on day offsets 0 to 729, with the last day only partly filled;
// numbers end in 0001 to 0274.
constexpr int kBillsPerDay = 274; // two years of bills
constexpr int kVisibleRows = 40;
const QDate kFirstDay(2024, 1, 1);

// Only the directory is kept; unlike the purchase fixture, no benchmark here needs the bill
// numbers.
struct Fixture {
    QTemporaryDir dir;
};

// Multiplication wraps modulo 2^32 and scatters consecutive inputs over the goods and customers.
quint32 mix(quint32 i)
{
    return i * 2654435761u;
}

// Binds each list as one column in placeholder order, and aborts on the first failed batch so no
// benchmark runs on a partial fixture.
void execBatch(QSqlQuery &q, const QList<QVariantList> &columns)
{
    for (const QVariantList &c : columns)
        q.addBindValue(c);
    if (!q.execBatch()) {
        std::fprintf(stderr, "batch: %s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
}

void generate()
{
    QSqlDatabase db = Db::connection();
    // Enlarges the page cache of this connection for the bulk load.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -262144"));
    // The sales indexes are built once after the rows: far cheaper than keeping them up per row.
    QList<IndexDef> salesIndexes;
    // The header indexes are dropped as well as the line indexes, because the headers are batched
    // during the same loop.
    for (const IndexDef &ix : SchemaDefs::indexes())
        if (ix.table == QLatin1String("S_SaleSlave") || ix.table == QLatin1String("S_SaleMaster"))
            salesIndexes << ix;
    for (const IndexDef &ix : salesIndexes)
        QSqlQuery(db).exec(QStringLiteral("DROP INDEX IF EXISTS ") + ix.name);
    // One transaction covers all inserts and the index rebuild, committed at the end.
    Transaction tx(db);
    {
        QSqlQuery q(db);
        // Four placeholders match the four lists; the stock, unit, type and StrDef1 are the same
        // for every goods.
        q.prepare(QStringLiteral("INSERT INTO S_GoodsLib (GoodsTypeId, GoodsNo, GoodsName, GoodsUnit, GoodsPrice, "
                                 "GoodsStock, BuyNowPrice, SaleAmount, IntDef1, StrDef1) "
                                 "VALUES (1, ?, ?, '个', ?, 100, ?, 0, 2, '500ml')"));
        QVariantList nos, names, prices, costs;
        for (int i = 1; i <= kGoods; ++i) {
            nos << QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
            names << QStringLiteral("商品%1").arg(i);
            prices << 1 + (i % 500) / 10.0;
            costs << (i % 500) / 20.0;
        }
        execBatch(q, {nos, names, prices, costs});
    }
    {
        QSqlQuery q(db);
        // Company names repeat every 3 000 customers, so each company name is shared by six or
        // seven customers.
        q.prepare(QStringLiteral("INSERT INTO S_CustomInfo (CustomNo, CustomName, CustomCompany, mobileNo, ContactTel, "
                                 "NowPoint, totalPoint) VALUES (?, ?, ?, ?, ?, 0, 0)"));
        QVariantList nos, names, companies, mobiles, tels;
        for (int i = 1; i <= kCustomers; ++i) {
            nos << QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'));
            names << QStringLiteral("客户%1").arg(i);
            companies << QStringLiteral("公司%1").arg(i % 3000);
            mobiles << QString::number(13800000000ll + i);
            tels << QStringLiteral("010-%1").arg(i, 8, 10, QLatin1Char('0'));
        }
        execBatch(q, {nos, names, companies, mobiles, tels});
    }
    {
        QSqlQuery header(db);
        header.prepare(QStringLiteral(
            "INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, CustomID, SendDate, RECIEVEMONEY, "
            "NOTRECIEVEMONEY, HowPay, HowSend, StrDef2, mrefDef1, mrefDef2, mintDef1, mintDef2, StrDef1) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, '现金', '自提', '小王', ?, 0, ?, 0, '0.00')"));
        QSqlQuery line(db);
        line.prepare(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, "
                                    "SaleSlaveMoney, SaleSlavePoint, srefDef1, StrDef1) "
                                    "VALUES (?, ?, ?, ?, ?, 0, ?, '500ml')"));
        QVariantList hNo, hDate, hMoney, hCustomer, hPaid, hReceived, hOutstanding, hProfit, hFlag;
        QVariantList lNo, lGoods, lAmount, lPrice, lMoney, lCost;
        for (int b = 0; b < kBills; ++b) {
            const QDate day = kFirstDay.addDays(b / kBillsPerDay);
            const QString no = day.toString(QStringLiteral("yyyyMMdd")) +
                               QStringLiteral("%1").arg(b % kBillsPerDay + 1, 4, 10, QLatin1Char('0'));
            double money = 0, profit = 0;
            // On every tenth bill the first line has a cost of 0, and that bill's mintDef1 is 0
            // instead of -1.
            const bool noCost = b % 10 == 0;
            for (int l = 0; l < kLinesPerBill; ++l) {
                const int goods = int(mix(quint32(b * kLinesPerBill + l)) % kGoods) + 1;
                const double amount = 1 + l % 3;
                const double price = 1 + (goods % 500) / 10.0;
                // For goods 1234 with amount 2, the price is 24.4 and the cost 11.7, so the line's
                // profit is 2 × 12.7 = 25.4; with a zero cost it would be 48.8.
                const double cost = noCost && l == 0 ? 0.0 : (goods % 500) / 20.0;
                lNo << no;
                lGoods << goods;
                lAmount << amount;
                lPrice << price;
                lMoney << amount * price;
                lCost << cost;
                money += amount * price;
                profit += amount * (price - cost);
            }
            // For every seventh bill, starting with bill 0, SendDate is null, RECIEVEMONEY is 0
            // and NOTRECIEVEMONEY holds the full money; the others are the reverse. The two sums
            // therefore always add up to the total of all bills.
            const bool unpaid = b % 7 == 0;
            hNo << no;
            hDate << day.toString(Qt::ISODate);
            hMoney << money;
            hCustomer << int(mix(quint32(b)) % kCustomers) + 1;
            hPaid << (unpaid ? QVariant(QMetaType(QMetaType::QString)) : QVariant(day.toString(Qt::ISODate)));
            hReceived << (unpaid ? 0.0 : money);
            hOutstanding << (unpaid ? money : 0.0);
            hProfit << profit;
            hFlag << (noCost ? 0 : -1);
            // 50 000 lines is every 10 000 bills; headers are flushed at the same time, so both go
            // in 20 batches and each header batch matches its lines.
            if (lNo.size() >= 50000 || b == kBills - 1) {
                execBatch(line, {lNo, lGoods, lAmount, lPrice, lMoney, lCost});
                for (QVariantList *v : {&lNo, &lGoods, &lAmount, &lPrice, &lMoney, &lCost})
                    v->clear();
                execBatch(header, {hNo, hDate, hMoney, hCustomer, hPaid, hReceived, hOutstanding, hProfit, hFlag});
                for (QVariantList *v :
                     {&hNo, &hDate, &hMoney, &hCustomer, &hPaid, &hReceived, &hOutstanding, &hProfit, &hFlag})
                    v->clear();
            }
        }
    }
    // The dropped sales indexes are rebuilt from their schema definitions over the full tables.
    for (const IndexDef &ix : salesIndexes)
        Sql::run(Db::dialect(db).createIndexSql(ix), {}, db);
    tx.commit();
    // ANALYZE after the commit gives the planner statistics of the full tables before the plans
    // are printed.
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

void showPlan(const char *what, const QString &sql, const QVariantList &values)
{
    // Values are bound as for the real query, and column 3 of each plan row is the detail text.
    QSqlQuery q = Sql::exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    QStringList steps;
    while (q.next())
        steps << q.value(3).toString();
    std::fprintf(stderr, "plan %s: %s\n", what, qPrintable(steps.join(QStringLiteral("; "))));
}

Fixture &fixture()
{
    // The fixture is built once, on the first call; the static pointer keeps the temporary
    // directory until exit.
    static std::unique_ptr<Fixture> f;
    if (f)
        return *f;
    f = std::make_unique<Fixture>();
    AppHome::setHome(f->dir.path());
    DataModule::instance().open(f->dir.path());
    QElapsedTimer t;
    t.start();
    generate();
    std::fprintf(stderr, "generated %d goods, %d customers, %d bills, %d lines in %lld ms\n", kGoods, kCustomers,
                 kBills, kBills * kLinesPerBill, t.elapsed());
    // %1 takes either nothing or a WHERE clause, so both plans share the list's ordering and
    // limit.
    const QString page = QStringLiteral("SELECT m.SaleMasterID FROM S_SaleMaster m %1 ORDER BY m.SaleDate DESC, "
                                        "m.SaleNo DESC, m.SaleMasterID LIMIT 200");
    showPlan("bill list", page.arg(QString()), {});
    // %客户123% matches 111 of the 20 000 names: 客户123, 客户1230 to 1239 and 客户12300 to 12399; no
    // company name contains it.
    showPlan("bill list by customer",
             page.arg(QStringLiteral("WHERE m.CustomID IN (SELECT CustomID FROM S_CustomInfo WHERE CustomName LIKE "
                                     "? OR CustomCompany LIKE ?)")),
             {QStringLiteral("%客户123%"), QStringLiteral("%客户123%")});
    showPlan("sums", QStringLiteral("SELECT SUM(m.RECIEVEMONEY), SUM(m.NOTRECIEVEMONEY) FROM S_SaleMaster m"), {});
    return *f;
}

void openList(const SaleLists::Criteria &criteria)
{
    // A fresh model per call times the setup, the filter, the count, the first screen and the sums
    // together.
    PagedQueryModel m;
    SaleLists::setupListModel(m);
    SaleLists::setListFilter(m, criteria);
    m.reload();
    for (int r = 0; r < qMin(m.rowCount(), kVisibleRows); ++r)
        for (int c = 0; c < m.columnCount(); ++c) {
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
            benchmark::DoNotOptimize(m.data(m.index(r, c), Qt::ForegroundRole));
        }
    // The sums are run with the same criteria as the grid above them.
    benchmark::DoNotOptimize(SaleLists::listSums(criteria));
}

// The list window opening: count, the first screen with its colours and the sums under the grid.
void BM_OpenSaleList(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        openList({});
}
BENCHMARK(BM_OpenSaleList)->Unit(benchmark::kMillisecond);

void BM_OpenSaleListByCustomerName(benchmark::State &state)
{
    fixture();
    SaleLists::Criteria c;
    c.customer = QStringLiteral("客户123");
    for (auto _ : state)
        openList(c);
}
BENCHMARK(BM_OpenSaleListByCustomerName)->Unit(benchmark::kMillisecond);

void BM_OpenUnpaidOfOneMonth(benchmark::State &state)
{
    fixture();
    SaleLists::Criteria c;
    // kFirstDay is the first of a month, so the range covers the whole calendar month six months
    // later.
    c.from = kFirstDay.addMonths(6);
    c.to = c.from.addMonths(1).addDays(-1);
    c.unpaidOnly = true;
    for (auto _ : state)
        openList(c);
}
BENCHMARK(BM_OpenUnpaidOfOneMonth)->Unit(benchmark::kMillisecond);

// The search opened from the catalogue for one goods.
void BM_LineSearchOneGoods(benchmark::State &state)
{
    fixture();
    int goods = 0;
    for (auto _ : state) {
        // goods cycles through 0 to kGoods - 1, and the id used is one higher, starting at 7920.
        goods = (goods + 7919) % kGoods;
        PagedQueryModel m;
        SaleLists::setupLineSearchModel(m);
        SaleLists::LineCriteria c;
        c.goodsId = goods + 1;
        SaleLists::setLineFilter(m, c);
        m.reload();
        for (int r = 0; r < qMin(m.rowCount(), kVisibleRows); ++r)
            benchmark::DoNotOptimize(m.data(m.index(r, 0), Qt::ForegroundRole));
    }
}
BENCHMARK(BM_LineSearchOneGoods)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies the program's main, which runs every benchmark registered above.
CRM_QT_BENCHMARK_MAIN();
