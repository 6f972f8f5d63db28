// Purchase bills at 100 000 goods and 1 000 000 purchase lines in 20 000 bills: saving a 50-line bill, loading a
// bill, opening the bill list, the purchase lines of one goods and the next bill number.
#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/PagedQueryModel.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "goods/PurchaseBills.h"
#include "support/QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Goods ids run from 1 to kGoods, because every pick below is taken modulo kGoods and then has 1
// added.
constexpr int kGoods = 100000;
constexpr int kBills = 20000;
// 20 000 bills of 50 lines each make the 1 000 000 purchase lines that the bill and goods-line
// benchmarks read.
constexpr int kLinesPerBill = 50;
constexpr int kProviders = 200;
// Bill b falls b / 50 days after kFirstDay, and its number ends in b % 50 + 1. The 20 000 bills
// therefore span 400 days, and every day holds the numbers 0001 to 0050, which BM_NextNumber
// relies on.
constexpr int kBillsPerDay = 50;
// The number of rows read per benchmark, standing for one screen of the grid.
constexpr int kVisibleRows = 40;
const QDate kFirstDay(2024, 1, 1);

// dir keeps the database alive until the process ends; numbers holds the bill numbers in
// generation order, so numbers.at(b) is bill b.
struct Fixture {
    QTemporaryDir dir;
    QStringList numbers;
};

// Multiplication wraps modulo 2^32 and scatters consecutive inputs; mix(0) is 0, so bill 0 gets
// provider 1 and its first line gets goods 1.
quint32 mix(quint32 i)
{
    return i * 2654435761u;
}

// Each list is bound as one column in order, so the lists must match the placeholders one for one.
// A failed batch aborts the process with the driver's text, so no benchmark runs on a half-built
// fixture.
void execBatch(QSqlQuery &q, const QList<QVariantList> &columns)
{
    for (const QVariantList &c : columns)
        q.addBindValue(c);
    if (!q.execBatch()) {
        std::fprintf(stderr, "batch: %s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
}

void generate(Fixture &f)
{
    QSqlDatabase db = Db::connection();
    // Enlarges the page cache of this connection for the bulk load.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -262144"));
    // The line indexes are built once after the rows: far cheaper than keeping them up per row.
    QList<IndexDef> lineIndexes;
    // Only the indexes that SchemaDefs lists for S_BuySlave are dropped; they are rebuilt from the
    // same definitions before the commit.
    for (const IndexDef &ix : SchemaDefs::indexes())
        if (ix.table == QLatin1String("S_BuySlave"))
            lineIndexes << ix;
    for (const IndexDef &ix : lineIndexes)
        QSqlQuery(db).exec(QStringLiteral("DROP INDEX IF EXISTS ") + ix.name);
    // All rows go in under one transaction, committed after the indexes are rebuilt.
    Transaction tx(db);
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO S_GoodsProvider (GProviderNo, GProviderName) VALUES (?, ?)"));
        QVariantList nos, names;
        for (int i = 1; i <= kProviders; ++i) {
            // Provider numbers are zero-padded to four digits, P0001 to P0200.
            nos << QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
            names << QStringLiteral("供应商%1").arg(i);
        }
        execBatch(q, {nos, names});
    }
    {
        QSqlQuery q(db);
        // The nine placeholders match the nine lists passed at the batch call; GoodsTypeId,
        // SaleAmount and IntDef1 are the same for every goods.
        q.prepare(QStringLiteral("INSERT INTO S_GoodsLib (GoodsTypeId, GoodsNo, GoodsName, GoodsBar, GoodsUnit, "
                                 "GoodsPrice, GoodsStock, LastPrice, BuyNowPrice, SaleAmount, IntDef1, StrDef1) "
                                 "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, 0, 2, ?)"));
        QVariantList nos, names, bars, units, prices, stocks, lasts, costs, sizes;
        for (int i = 1; i <= kGoods; ++i) {
            nos << QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
            names << QStringLiteral("商品%1").arg(i);
            bars << QString::number(6900000000000ll + i);
            units << QStringLiteral("个");
            // For i = 1234, i % 500 is 234, giving a price of 1 + 23.4 = 24.4 and a last and cost
            // price of 234 / 20 = 11.7.
            prices << 1 + (i % 500) / 10.0;
            stocks << double(i % 37);
            lasts << (i % 500) / 20.0;
            costs << (i % 500) / 20.0;
            sizes << QStringLiteral("500ml");
        }
        execBatch(q, {nos, names, bars, units, prices, stocks, lasts, costs, sizes});
    }
    {
        QSqlQuery header(db);
        header.prepare(QStringLiteral("INSERT INTO S_BuyMaster (BuyNo, BuyDate, BuyMoney, GProviderID, StrDef1, "
                                      "StrDef2) VALUES (?, ?, ?, ?, '0.00', ?)"));
        QSqlQuery line(db);
        line.prepare(QStringLiteral("INSERT INTO S_BuySlave (BuyNo, GoodsLibId, BuySlaveAmount, BuySlavePrice, "
                                    "BuySlaveMoney) VALUES (?, ?, ?, ?, ?)"));
        QVariantList hNo, hDate, hMoney, hProvider, hPaid;
        QVariantList lNo, lGoods, lAmount, lPrice, lMoney;
        for (int b = 0; b < kBills; ++b) {
            // For b = 12345, the bill falls 246 days after kFirstDay and its number ends in 0046.
            const QDate day = kFirstDay.addDays(b / kBillsPerDay);
            const QString no = day.toString(QStringLiteral("yyyyMMdd")) +
                               QStringLiteral("%1").arg(b % kBillsPerDay + 1, 4, 10, QLatin1Char('0'));
            f.numbers << no;
            double money = 0;
            for (int l = 0; l < kLinesPerBill; ++l) {
                // Lines are drawn through mix over the global line index, so one goods appears on
                // several bills, in lines scattered across the whole period.
                const int goods = int(mix(quint32(b * kLinesPerBill + l)) % kGoods) + 1;
                const double amount = 1 + l % 10;
                // The line price repeats the goods' LastPrice and BuyNowPrice formula, (goods %
                // 500) / 20.
                const double price = (goods % 500) / 20.0;
                lNo << no;
                lGoods << goods;
                lAmount << amount;
                lPrice << price;
                lMoney << amount * price;
                // The header money is the sum of its 50 line amounts, so header and lines agree.
                money += amount * price;
            }
            hNo << no;
            hDate << day.toString(Qt::ISODate);
            hMoney << money;
            hProvider << int(mix(quint32(b)) % kProviders) + 1;
            // StrDef2 is a null string for every seventh bill, starting with bill 0, and the bill
            // date for the others.
            hPaid << (b % 7 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(day.toString(Qt::ISODate)));
            // Batches of a few thousand keep the bound lists small.
            if (lNo.size() >= 50000 || b == kBills - 1) {
                execBatch(line, {lNo, lGoods, lAmount, lPrice, lMoney});
                for (QVariantList *v : {&lNo, &lGoods, &lAmount, &lPrice, &lMoney})
                    v->clear();
            }
        }
        execBatch(header, {hNo, hDate, hMoney, hProvider, hPaid});
    }
    // Rebuilding the dropped indexes once over the full table, inside the transaction, is cheaper
    // than keeping them up row by row.
    for (const IndexDef &ix : lineIndexes)
        Sql::run(Db::dialect(db).createIndexSql(ix), {}, db);
    tx.commit();
    // ANALYZE runs after the commit so the planner's statistics describe the full tables before
    // any plan is printed.
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

void showPlans()
{
    // The numbering reads one key range of the bill number index, never the whole table.
    const QList<QPair<const char *, QString>> plans{
        {"next number", QStringLiteral("SELECT BuyNo FROM S_BuyMaster WHERE BuyNo >= '202405010000' AND BuyNo <= "
                                       "'202405019999' AND LENGTH(BuyNo) = 12 ORDER BY BuyNo DESC")},
        {"bill lines", QStringLiteral("SELECT BuySlaveID FROM S_BuySlave WHERE BuyNo = '202405010001'")},
        {"goods lines", QStringLiteral("SELECT s.BuySlaveID FROM S_BuySlave s JOIN S_BuyMaster m ON m.BuyNo = "
                                       "s.BuyNo WHERE s.GoodsLibId = 123 ORDER BY m.BuyDate DESC")},
        {"bill list", QStringLiteral("SELECT m.BuyMasterID FROM S_BuyMaster m LEFT JOIN S_GoodsProvider p ON "
                                     "p.GProviderID = m.GProviderID ORDER BY m.BuyDate DESC, m.BuyNo DESC, "
                                     "m.BuyMasterID LIMIT 200")},
    };
    for (const auto &[what, sql] : plans) {
        // Column 3 of the EXPLAIN QUERY PLAN rows is the detail text; the steps are joined and
        // written to stderr, one line per query.
        QSqlQuery q = Sql::exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        QStringList steps;
        while (q.next())
            steps << q.value(3).toString();
        std::fprintf(stderr, "plan %s: %s\n", what, qPrintable(steps.join(QStringLiteral("; "))));
    }
}

// The fixture is built on the first call and then reused, so its generation cost falls before the
// first timed loop. The static pointer keeps the temporary directory until exit.
Fixture &fixture()
{
    static std::unique_ptr<Fixture> f;
    if (f)
        return *f;
    f = std::make_unique<Fixture>();
    // The app home and the database both point at the temporary directory before any row is
    // written.
    AppHome::setHome(f->dir.path());
    DataModule::instance().open(f->dir.path());
    QElapsedTimer t;
    t.start();
    generate(*f);
    std::fprintf(stderr, "generated %d goods, %d bills, %d lines in %lld ms\n", kGoods, kBills, kBills * kLinesPerBill,
                 t.elapsed());
    showPlans();
    return *f;
}

void BM_SaveBill50Lines(benchmark::State &state)
{
    fixture();
    quint32 seed = 1;
    for (auto _ : state) {
        // Building the bill is left out of the timing, so only PurchaseBills::save is measured.
        state.PauseTiming();
        PurchaseBills::Bill bill = PurchaseBills::newBill();
        bill.header.providerId = int(mix(seed) % kProviders) + 1;
        // The line list starts empty whatever newBill puts in it, so every saved bill has exactly
        // 50 lines.
        bill.lines.clear();
        for (int l = 0; l < kLinesPerBill; ++l) {
            PurchaseBills::Line line;
            // seed * 100 + l gives each iteration its own set of goods, and ++seed also changes
            // the provider.
            line.goodsId = int(mix(seed * 100 + quint32(l)) % kGoods) + 1;
            line.quantity = 1 + l % 10;
            line.price = 2.5;
            line.cost = 2.4;
            bill.lines << line;
        }
        ++seed;
        state.ResumeTiming();
        try {
            benchmark::DoNotOptimize(PurchaseBills::save(bill));
        } catch (const DbError &e) {
            // A DbError marks the run as failed and leaves the loop, since further saves would
            // measure a broken state.
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["lines"] = kLinesPerBill;
}
// A fixed count keeps the day's numbers far below 9999 however fast the saves are.
BENCHMARK(BM_SaveBill50Lines)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_LoadBill(benchmark::State &state)
{
    Fixture &f = fixture();
    int i = 0;
    for (auto _ : state) {
        // 7919 and 20000 share no factor, so i visits all 20 000 bills before repeating, starting
        // at bill 7919.
        i = (i + 7919) % kBills;
        const auto bill = PurchaseBills::load(f.numbers.at(i));
        // A bill that is missing or has fewer than 50 lines marks the run as an error but still
        // counts the iteration.
        if (!bill || bill->lines.size() != kLinesPerBill)
            state.SkipWithError("bill not loaded whole");
        benchmark::DoNotOptimize(bill);
    }
}
BENCHMARK(BM_LoadBill)->Unit(benchmark::kMillisecond);

void openList(const PurchaseBills::Criteria &criteria)
{
    // A fresh model per call also times the setup, the filter, the count and the fetch of the
    // first screen.
    PagedQueryModel m;
    PurchaseBills::setupListModel(m);
    PurchaseBills::setListFilter(m, criteria);
    m.reload();
    for (int r = 0; r < qMin(m.rowCount(), kVisibleRows); ++r)
        for (int c = 0; c < m.columnCount(); ++c) {
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
            // ForegroundRole is read as well, since the grid asks for a colour for every cell it
            // draws.
            benchmark::DoNotOptimize(m.data(m.index(r, c), Qt::ForegroundRole));
        }
}

// The list window opening: count, columns, colours and the first screen.
void BM_OpenBillList(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        openList({});
}
BENCHMARK(BM_OpenBillList)->Unit(benchmark::kMillisecond);

void BM_OpenUnpaidOfOneMonth(benchmark::State &state)
{
    fixture();
    PurchaseBills::Criteria c;
    // kFirstDay is the first of a month, so from is the first day six months later and to is the
    // last day of that month.
    c.from = kFirstDay.addMonths(6);
    c.to = c.from.addMonths(1).addDays(-1);
    c.unpaidOnly = true;
    for (auto _ : state)
        openList(c);
}
BENCHMARK(BM_OpenUnpaidOfOneMonth)->Unit(benchmark::kMillisecond);

void BM_GoodsLines(benchmark::State &state)
{
    fixture();
    int goods = 0;
    for (auto _ : state) {
        // Goods ids start at 7920 and stay within 1 to kGoods.
        goods = (goods + 7919) % kGoods + 1;
        PagedQueryModel m;
        PurchaseBills::setupGoodsLinesModel(m, goods);
        for (int r = 0; r < qMin(m.rowCount(), kVisibleRows); ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                benchmark::DoNotOptimize(m.data(m.index(r, c)));
    }
}
BENCHMARK(BM_GoodsLines)->Unit(benchmark::kMillisecond);

void BM_NextNumber(benchmark::State &state)
{
    fixture();
    int i = 0;
    for (auto _ : state) {
        // i steps by 37 through the 400 generated days, visiting all of them. Each of those days
        // holds 50 bills, so the next number must end in 0051.
        i = (i + 37) % (kBills / kBillsPerDay);
        const QString no = PurchaseBills::nextNumber(kFirstDay.addDays(i));
        if (!no.endsWith(QStringLiteral("0051")))
            state.SkipWithError("wrong next number");
        benchmark::DoNotOptimize(no);
    }
}
BENCHMARK(BM_NextNumber)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies the program's main, which runs every benchmark registered above.
CRM_QT_BENCHMARK_MAIN();
