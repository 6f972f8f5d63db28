// Customers by company over a database of a million customers in 200 categories (about 20,000 companies,
// each spread over many categories).
#include "support/CustomerGenerator.h"

#include "customers/CustomerCompanies.h"
#include "customers/CustomerListQuery.h"
#include "data/PagedQueryModel.h"
#include "support/QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCustomers = 1000000;
constexpr int kCategories = 200;
constexpr int kVisibleRows = 40;

void paint(PagedQueryModel &m, int first)
{
    for (int r = first; r < qMin(m.rowCount(), first + kVisibleRows); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
}

// Opening the window: the companies of every category counted, the first screen painted.
void BM_OpenCompanies(benchmark::State &state)
{
    CustomerGenerator::generateOnce(kCustomers, kCategories);
    for (auto _ : state) {
        PagedQueryModel m;
        CustomerCompanies::setupGroups(m);
        m.reload();
        paint(m, 0);
        state.counters["companies"] = double(m.rowCount());
    }
}

// A company name typed into "公司名称" and searched.
void BM_SearchCompanies(benchmark::State &state)
{
    CustomerGenerator::generateOnce(kCustomers, kCategories);
    for (auto _ : state) {
        PagedQueryModel m;
        CustomerCompanies::setupGroups(m);
        CustomerCompanies::setGroupsFilter(m, QStringLiteral("公司1234"));
        m.reload();
        paint(m, 0);
    }
}

// Moving to a company: its customers of that category.
void BM_CompanyCustomers(benchmark::State &state)
{
    CustomerGenerator::generateOnce(kCustomers, kCategories);
    CustomerCompanies::Group g;
    g.nodeId = 7;
    g.company = QStringLiteral("公司1234");
    for (auto _ : state) {
        PagedQueryModel m;
        CustomerListQuery::setup(m);
        CustomerCompanies::setMembersFilter(m, g);
        m.reload();
        paint(m, 0);
    }
}

// The editor's look-up of a typed company name.
void BM_LookUpName(benchmark::State &state)
{
    CustomerGenerator::generateOnce(kCustomers, kCategories);
    for (auto _ : state) {
        PagedQueryModel m;
        CustomerCompanies::setupNames(m);
        const auto f = CustomerCompanies::namesFilter(QStringLiteral("公司1234"), CustomerCompanies::Match::Similar);
        m.setFilter(f.where, f.values);
        m.reload();
        paint(m, 0);
    }
}

} // namespace

BENCHMARK(BM_OpenCompanies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCompanies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompanyCustomers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpName)->Unit(benchmark::kMillisecond);

CRM_QT_BENCHMARK_MAIN()
