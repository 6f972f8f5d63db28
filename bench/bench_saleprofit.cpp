// The cost back-fill after editing a goods sold in 10 000 sales (one transaction per sale), and the cost
// modification over one month of them, among 40 000 sales of other goods.
#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "goods/GoodsCatalogue.h"
#include "sales/SaleProfit.h"
#include "support/QtBenchmarkMain.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// The edited goods has one line in each of the first 10 000 sales, and every one of the 50 000
// sales gets two lines of the other goods. That gives 110 000 sale lines, of which one in eleven
// belongs to the edited goods.
constexpr int kSoldSales = 10000;
constexpr int kOtherSales = 40000;

// Built once per process by fixture() and shared by every benchmark; its temporary directory holds
// the database for the whole run.
struct Fixture {
    QTemporaryDir dir;
    qint64 goods = 0; // the goods whose cost is edited
};

// Creates a goods row priced 5 through the catalogue and returns the id that GoodsCatalogue::add
// gives it, which the sale lines then reference.
qint64 addGoods(const QString &name)
{
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1, QDate(2025, 1, 1));
    g.set(QStringLiteral("GoodsName"), name);
    g.set(QStringLiteral("GoodsUnit"), QStringLiteral("个"));
    g.set(QStringLiteral("GoodsPrice"), 5);
    return GoodsCatalogue::add(g);
}

Fixture &fixture()
{
    // Built on the first call only; later calls return the same fixture, so seeding runs once
    // however many benchmarks use it.
    static std::unique_ptr<Fixture> f;
    if (f)
        return *f;
    f = std::make_unique<Fixture>();
    AppHome::setHome(f->dir.path());
    DataModule::instance().open(f->dir.path());
    f->goods = addGoods(QStringLiteral("可口可乐"));
    const qint64 other = addGoods(QStringLiteral("矿泉水"));
    QElapsedTimer t;
    t.start();
    // All sales go in under one transaction, reusing two prepared statements per row, so seeding
    // costs a single commit.
    QSqlDatabase db = Db::connection();
    Transaction tx(db);
    QSqlQuery sale(db), line(db);
    sale.prepare(
        QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, CustomID) VALUES (?, ?, ?, 1)"));
    line.prepare(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveMoney, SaleSlaveAmount, "
                                "srefDef1) VALUES (?, ?, ?, ?, ?)"));
    // Binds in the order of the five placeholders; any failed insert aborts, since the benchmarks
    // would be meaningless on a partial ledger.
    auto addLine = [&](const QString &no, qint64 goods, double money, double amount, const QVariant &cost) {
        line.addBindValue(no);
        line.addBindValue(goods);
        line.addBindValue(money);
        line.addBindValue(amount);
        line.addBindValue(cost);
        if (!line.exec())
            std::abort();
    };
    const QDate first(2025, 1, 1);
    for (int i = 0; i < kSoldSales + kOtherSales; ++i) {
        // An eight-digit, zero-padded number, e.g. i = 42 gives S00000042, so sale numbers are
        // unique and sort in insertion order.
        const QString no = QStringLiteral("S%1").arg(i, 8, 10, QLatin1Char('0'));
        // The goods' sales spread over about 14 months, the others' over the same days.
        const QDate day = first.addDays(i % 420);
        sale.addBindValue(no);
        sale.addBindValue(day.toString(Qt::ISODate));
        sale.addBindValue(30.0);
        if (!sale.exec())
            std::abort();
        if (i < kSoldSales)
            addLine(no, f->goods, 15.0, 3.0, QVariant(QMetaType(QMetaType::Double)));
        // The other goods' lines already carry a cost of 2.5, so they never count as missing.
        addLine(no, other, 10.0, 2.0, 2.5);
        addLine(no, other, 5.0, 1.0, 2.5);
    }
    tx.commit();
    std::fprintf(stderr, "seeded %d sales in %lld ms\n", kSoldSales + kOtherSales, t.elapsed());
    return *f;
}

void clearCosts(qint64 goods)
{
    // Sets every line of the goods back to a null cost, so each timed back-fill starts with all 10
    // 000 lines to fill.
    Sql::run(QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = NULL WHERE GoodsLibId = ?"), {goods});
}

void BM_BackfillCost(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        clearCosts(f.goods);
        state.ResumeTiming();
        // Only the back-fill is timed; a report counting other than 10 000 sales, or naming any
        // failure, fails the run.
        const SaleProfit::Report r = SaleProfit::backfillCost(f.goods, 1.234);
        if (r.sales != kSoldSales || !r.failures.isEmpty())
            state.SkipWithError("not every sale was back-filled");
    }
    state.counters["sales"] = kSoldSales;
}
BENCHMARK(BM_BackfillCost)->Unit(benchmark::kMillisecond)->Iterations(3);

// Nothing left to fill: the search alone.
void BM_BackfillNothingMissing(benchmark::State &state)
{
    Fixture &f = fixture();
    // Fills every line of the goods once, outside the timed loop, so the loop times a back-fill
    // that finds no null cost.
    SaleProfit::rewriteCost(f.goods, 1.5, QDate(), QDate());
    for (auto _ : state) {
        const SaleProfit::Report r = SaleProfit::backfillCost(f.goods, 1.234);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_BackfillNothingMissing)->Unit(benchmark::kMillisecond);

void BM_RewriteOneMonth(benchmark::State &state)
{
    // March 2025 starts 59 days after the first sale day. With dates at i % 420, the goods has 31
    // March days in each of the 24 passes below 10 000, so 744 of its sales fall in the month.
    // Each iteration rewrites the same lines to 2.0 again.
    Fixture &f = fixture();
    int sales = 0;
    for (auto _ : state)
        sales = SaleProfit::rewriteCost(f.goods, 2.0, QDate(2025, 3, 1), QDate(2025, 3, 31)).sales;
    state.counters["sales"] = sales;
}
BENCHMARK(BM_RewriteOneMonth)->Unit(benchmark::kMillisecond);

} // namespace

CRM_QT_BENCHMARK_MAIN();
