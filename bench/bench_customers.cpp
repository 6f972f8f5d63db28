// The customer list over a database of a million customers in 200 categories.
#include "support/CustomerGenerator.h"

#include "customers/CategoryTree.h"
#include "customers/CustomerListQuery.h"
#include "customers/CustomerRepository.h"
#include "customers/CustomerRowRules.h"
#include "data/Db.h"
#include "data/PagedQueryModel.h"
#include "support/QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCustomers = 1000000;
constexpr int kCategories = 200;
constexpr int kVisibleRows = 40;

void ensureDatabase()
{
    CustomerGenerator::generateOnce(kCustomers, kCategories);
}

// Touches the cells of one screen of rows, as a view painting them does.
void paint(PagedQueryModel &m, int first)
{
    for (int r = first; r < qMin(m.rowCount(), first + kVisibleRows); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : 0;
}

// Opening the list as the customer window does: columns, default sort, the row-colour rules (shared mobile
// numbers looked up for the page read, not-contacted limit of 30 days), count, first screen painted with
// its colours. The whole-table counters run on a worker in the window; BM_ListCounters measures them.
void BM_OpenList(benchmark::State &state)
{
    ensureDatabase();
    for (auto _ : state) {
        PagedQueryModel m;
        CustomerListQuery::setup(m);
        auto rules = CustomerRowRules::attach(m, 30, QDate::currentDate());
        m.reload();
        paint(m, 0);
        for (int r = 0; r < kVisibleRows; ++r)
            benchmark::DoNotOptimize(m.data(m.index(r, 0), Qt::ForegroundRole));
    }
}
BENCHMARK(BM_OpenList)->Unit(benchmark::kMillisecond);

// The counters of the labels (shared mobile numbers, not contacted for 30 days), counted off the window's
// thread after the list is shown.
void BM_ListCounters(benchmark::State &state)
{
    ensureDatabase();
    CustomerRowRules::Counts c;
    for (auto _ : state)
        c = CustomerRowRules::counts(30, QDate::currentDate());
    state.counters["shared"] = double(c.sharedMobile);
    state.counters["not_contacted"] = double(c.notContacted);
}
BENCHMARK(BM_ListCounters)->Unit(benchmark::kMillisecond);

// The whole-table id set the list used to build on every open, for comparison.
void BM_SharedMobileScan(benchmark::State &state)
{
    ensureDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(CustomerRepository::idsWithSharedMobile().size());
}
BENCHMARK(BM_SharedMobileScan)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_JumpToLastRow(benchmark::State &state)
{
    ensureDatabase();
    PagedQueryModel m;
    CustomerListQuery::setup(m);
    auto rules = CustomerRowRules::attach(m, 30, QDate::currentDate());
    m.reload();
    paint(m, 0);
    for (auto _ : state) {
        m.refreshRows();
        paint(m, m.rowCount() - kVisibleRows);
        benchmark::DoNotOptimize(m.data(m.index(m.rowCount() - 1, 0), Qt::ForegroundRole));
    }
}
BENCHMARK(BM_JumpToLastRow)->Unit(benchmark::kMillisecond);

void BM_OpenSortedByName(benchmark::State &state)
{
    ensureDatabase();
    for (auto _ : state) {
        PagedQueryModel m;
        CustomerListQuery::setup(m);
        auto rules = CustomerRowRules::attach(m, 30, QDate::currentDate());
        m.setSortKeys({{QStringLiteral("CustomName"), false}});
        m.reload();
        paint(m, 0);
    }
}
BENCHMARK(BM_OpenSortedByName)->Unit(benchmark::kMillisecond);

void BM_FilterCategoryWithDescendants(benchmark::State &state)
{
    ensureDatabase();
    CategoryTree tree;
    const QList<qint64> ids = tree.withDescendants(1);
    PagedQueryModel m;
    CustomerListQuery::setup(m);
    auto rules = CustomerRowRules::attach(m, 30, QDate::currentDate());
    for (auto _ : state) {
        CustomerListQuery::setFilter(m, ids);
        m.reload();
        paint(m, 0);
    }
    state.counters["rows"] = m.rowCount();
    state.counters["categories"] = ids.size();
}
BENCHMARK(BM_FilterCategoryWithDescendants)->Unit(benchmark::kMillisecond);

void BM_SaveOneCustomer(benchmark::State &state)
{
    ensureDatabase();
    int n = 0;
    for (auto _ : state) {
        CustomerRepository::SaveRequest r;
        r.customId = 500000;
        r.changes.insert(QStringLiteral("customMemo"), QStringLiteral("备注%1").arg(++n));
        r.changes.insert(QStringLiteral("mobileNo"),
                         QStringLiteral("1391234%1").arg(n % 10000, 4, 10, QLatin1Char('0')));
        r.mobileChanged = true;
        CustomerRepository::save(r);
    }
}
BENCHMARK(BM_SaveOneCustomer)->Unit(benchmark::kMillisecond);

// What the open list holds after the user scrolled through it: the page cache is bounded.
void BM_ListMemory(benchmark::State &state)
{
    ensureDatabase();
    for (auto _ : state) {
        const long before = residentKb();
        auto *m = new PagedQueryModel;
        CustomerListQuery::setup(*m);
        auto rules = CustomerRowRules::attach(*m, 30, QDate::currentDate());
        m->reload();
        for (int r = 0; r < m->rowCount(); r += m->rowCount() / 20)
            paint(*m, r);
        paint(*m, m->rowCount() - kVisibleRows);
        state.counters["held_MB"] = double(residentKb() - before) / 1024.0;
        state.counters["pages"] = double(m->loadedPageCount());
        delete m;
        rules.reset();
    }
}
BENCHMARK(BM_ListMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

CRM_QT_BENCHMARK_MAIN()
