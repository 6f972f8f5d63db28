// Placing a busy calendar: a week grid with many overlapping events and a month of cells, as the planner's
// views lay them out on every change.
#include "planner/PlannerLayout.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// The fixed seed gives the same list every run. Starts fall on half-hour slots across the 42 days
// from 26 February 2024, that is 42 × 48 = 2016 slots. Each event lasts 1 to 8 half hours, and
// about one in 20 is all-day.
QList<PlannerOccurrence> busyMonth(int count)
{
    QRandomGenerator random(20240306);
    const QDateTime first(QDate(2024, 2, 26), QTime(0, 0));
    QList<PlannerOccurrence> list;
    for (int i = 0; i < count; ++i) {
        PlannerOccurrence o;
        o.start = first.addSecs(qint64(random.bounded(42 * 48)) * 1800);
        o.end = o.start.addSecs(qint64(1 + random.bounded(8)) * 1800);
        o.event.allDay = random.bounded(20) == 0;
        o.event.start = o.start;
        o.event.end = o.end;
        list.append(o);
    }
    // The layouts receive occurrences ordered by start time, as the views would pass them.
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    return list;
}

void BM_WeekGrid(benchmark::State &state)
{
    const QList<PlannerOccurrence> list = busyMonth(int(state.range(0)));
    const QList<QDate> week = PlannerLayout::weekDays(QDate(2024, 3, 6));
    for (auto _ : state) {
        const auto grid = PlannerLayout::layoutTimeGrid(list, week);
        benchmark::DoNotOptimize(grid.timed.size());
    }
    // Items are counted per iteration, so the reported rate is occurrences placed per second.
    // Example: 5 iterations of 2000 give 10,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WeekGrid)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_MonthCells(benchmark::State &state)
{
    const QList<PlannerOccurrence> list = busyMonth(int(state.range(0)));
    // The month's day list built from 6 March 2024 is laid out from the same occurrence list used
    // for the week grid.
    const QList<QDate> days = PlannerLayout::monthDays(QDate(2024, 3, 6));
    for (auto _ : state) {
        const auto cells = PlannerLayout::layoutMonth(list, days, 4);
        benchmark::DoNotOptimize(cells.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MonthCells)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
