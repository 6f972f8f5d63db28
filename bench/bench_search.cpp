// Customer search and the duplicate list over the million-customer database of the customer list bench.
#include "support/CustomerGenerator.h"

#include "customers/CategoryTree.h"
#include "customers/CustomerListQuery.h"
#include "customers/CustomerSearch.h"
#include "customers/DuplicateFinder.h"
#include "data/Db.h"
#include "data/PagedQueryModel.h"
#include "support/QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

// The first page as the user sees it: count, then one screen of rows.
int firstPage(const CustomerSearch::Criteria &criteria)
{
    PagedQueryModel m;
    CustomerListQuery::setup(m);
    CustomerSearch::apply(m, criteria);
    m.reload();
    for (int r = 0; r < qMin(m.rowCount(), kVisibleRows); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
    return m.rowCount();
}

void runSearch(benchmark::State &state, const CustomerSearch::Criteria &criteria)
{
    ensureDatabase();
    int rows = 0;
    for (auto _ : state)
        rows = firstPage(criteria);
    state.counters["rows"] = rows;
}

void BM_SearchMobileSubstring(benchmark::State &state)
{
    CustomerSearch::Criteria c;
    c.set(CustomerSearch::Text::Phone, QStringLiteral("0123456")); // the middle of a mobile number
    runSearch(state, c);
}
BENCHMARK(BM_SearchMobileSubstring)->Unit(benchmark::kMillisecond);

void BM_SearchNameSubstring(benchmark::State &state)
{
    CustomerSearch::Criteria c;
    c.set(CustomerSearch::Text::Name, QStringLiteral("王伟芳"));
    runSearch(state, c);
}
BENCHMARK(BM_SearchNameSubstring)->Unit(benchmark::kMillisecond);

// Two characters cannot use the trigram index: the LIKE scan, for comparison.
void BM_SearchShortNameScan(benchmark::State &state)
{
    CustomerSearch::Criteria c;
    c.set(CustomerSearch::Text::Name, QStringLiteral("伟芳"));
    runSearch(state, c);
}
BENCHMARK(BM_SearchShortNameScan)->Unit(benchmark::kMillisecond);

void BM_SearchCategoryAndDateRange(benchmark::State &state)
{
    CustomerSearch::Criteria c;
    c.set(CustomerSearch::Text::NodeName, QStringLiteral("目录17"));
    c.registeredFrom = QDate(2021, 3, 1);
    c.registeredTo = QDate(2021, 3, 31);
    runSearch(state, c);
}
BENCHMARK(BM_SearchCategoryAndDateRange)->Unit(benchmark::kMillisecond);

void BM_ListMobileDuplicates(benchmark::State &state)
{
    ensureDatabase();
    int rows = 0;
    for (auto _ : state) {
        PagedQueryModel m;
        CustomerListQuery::setup(m);
        DuplicateFinder::apply(m, DuplicateFinder::Kind::Mobile);
        m.reload();
        // Every member of every group, as scrolling to the end reads them.
        for (int r = 0; r < m.rowCount(); ++r)
            benchmark::DoNotOptimize(m.data(m.index(r, 0)));
        rows = m.rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ListMobileDuplicates)->Unit(benchmark::kMillisecond);

} // namespace

CRM_QT_BENCHMARK_MAIN()
