// Customer search and the duplicate list over the million-customer database of the customer list bench.
#include "support/CustomerGenerator.h"

#include "customers/CategoryTree.h"
#include "customers/CustomerListQuery.h"
#include "customers/CustomerSearch.h"
#include "customers/DuplicateFinder.h"
#include "data/Db.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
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
int firstPage(const CustomerSearch::Where &where)
{
    PagedQueryModel m;
    CustomerListQuery::setup(m);
    m.setFilter(where.sql, where.values);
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
        rows = firstPage(CustomerSearch::build(criteria));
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

// One and two characters go through the short-text index: a surname (one customer in twenty), a given name
// (one in ten), surname and given name, two given names (one in four hundred each).
void BM_SearchNameOneChar(benchmark::State &state, const QString &text)
{
    CustomerSearch::Criteria c;
    c.set(CustomerSearch::Text::Name, text);
    runSearch(state, c);
}
BENCHMARK_CAPTURE(BM_SearchNameOneChar, surname, QStringLiteral("王"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchNameOneChar, given, QStringLiteral("伟"))->Unit(benchmark::kMillisecond);

void BM_SearchNameTwoChars(benchmark::State &state, const QString &text)
{
    CustomerSearch::Criteria c;
    c.set(CustomerSearch::Text::Name, text);
    runSearch(state, c);
}
BENCHMARK_CAPTURE(BM_SearchNameTwoChars, surname_given, QStringLiteral("王伟"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchNameTwoChars, given_given, QStringLiteral("伟芳"))->Unit(benchmark::kMillisecond);

// Digits are in nearly every number, so a short phone text keeps most customers whatever finds them.
void BM_SearchPhoneShort(benchmark::State &state, const QString &text)
{
    CustomerSearch::Criteria c;
    c.set(CustomerSearch::Text::Phone, text);
    runSearch(state, c);
}
BENCHMARK_CAPTURE(BM_SearchPhoneShort, one_digit, QStringLiteral("7"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchPhoneShort, two_digits, QStringLiteral("58"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchPhoneShort, dash_digit, QStringLiteral("-9"))->Unit(benchmark::kMillisecond);

// For comparison: the same first pages found by LIKE over every customer, as short text was found before
// the short-text index.
void BM_ScanShort(benchmark::State &state, const QStringList &columns, const QString &text)
{
    ensureDatabase();
    CustomerSearch::Where w;
    QStringList ors;
    for (const QString &column : columns) {
        ors << QStringLiteral("c.") + column + QStringLiteral(" LIKE ?") + QLatin1String(Sql::likeEscape());
        w.values << Sql::likeContains(text);
    }
    w.sql = QStringLiteral("(") + ors.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    int rows = 0;
    for (auto _ : state)
        rows = firstPage(w);
    state.counters["rows"] = rows;
}
const QStringList kName{QStringLiteral("CustomName")};
const QStringList kPhone{QStringLiteral("mobileNo"), QStringLiteral("ContactTel")};
BENCHMARK_CAPTURE(BM_ScanShort, name_surname, kName, QStringLiteral("王"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanShort, name_given, kName, QStringLiteral("伟"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanShort, name_surname_given, kName, QStringLiteral("王伟"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanShort, name_given_given, kName, QStringLiteral("伟芳"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanShort, phone_two_digits, kPhone, QStringLiteral("58"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanShort, phone_dash_digit, kPhone, QStringLiteral("-9"))->Unit(benchmark::kMillisecond);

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
