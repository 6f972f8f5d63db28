// Lunar conversion of every day of the calendar both ways, and phone number classification in bulk.
#include "common/AmountInCapitals.h"
#include "common/AppHome.h"
#include "common/LunarCalendar.h"
#include "common/PhoneNumber.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Converts every day between the calendar's first and last date once per iteration. The lunar day
// numbers are summed so the conversions are used.
void BM_SolarToLunarEveryDay(benchmark::State &state)
{
    const QDate first = LunarCalendar::firstDate();
    // The +1 includes the last date itself; if first and last were the same day, this would be 1.
    const qint64 days = first.daysTo(LunarCalendar::lastDate()) + 1;
    for (auto _ : state) {
        int sum = 0;
        for (qint64 i = 0; i < days; ++i)
            sum += LunarCalendar::fromSolar(first.addDays(i)).day;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * days);
}
BENCHMARK(BM_SolarToLunarEveryDay)->Unit(benchmark::kMillisecond);

void BM_LunarToSolarEveryDay(benchmark::State &state)
{
    // The lunar dates are built from the solar ones before timing starts, so only toSolar is
    // measured, and each input is a date fromSolar produced.
    std::vector<LunarDate> dates;
    for (QDate d = LunarCalendar::firstDate(); d <= LunarCalendar::lastDate(); d = d.addDays(1))
        dates.push_back(LunarCalendar::fromSolar(d));
    for (auto _ : state) {
        qint64 sum = 0;
        for (const LunarDate &l : dates)
            sum += LunarCalendar::toSolar(l).toJulianDay();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<qint64>(dates.size()));
}
BENCHMARK(BM_LunarToSolarEveryDay)->Unit(benchmark::kMillisecond);

// The fixed seed 42 gives the same list on every run. Each number is a random prefix padded with
// random digits to 13 characters. For example, "0755-" gets 8 digits and the full-width "１３９"
// counts as three characters and gets 10.
std::vector<QString> phoneNumbers(int count)
{
    static const char *const prefixes[] = {"139",  "+86138",  "86 186", "0133", "199", "1703", "192",   "0755-",
                                           "010 ", "+86 21 ", "0571",   "8",    "95",  "106",  "１３９"};
    QRandomGenerator rng(42);
    std::vector<QString> numbers;
    numbers.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString n = QString::fromUtf8(prefixes[rng.bounded(int(std::size(prefixes)))]);
        while (n.size() < 13)
            n += QChar(u'0' + rng.bounded(10));
        numbers.push_back(n);
    }
    return numbers;
}

void BM_ClassifyPhoneNumbers(benchmark::State &state)
{
    // Points the application home at a temporary directory that is removed when this benchmark
    // returns.
    QTemporaryDir home;
    AppHome::setHome(home.path());
    const auto numbers = phoneNumbers(static_cast<int>(state.range(0)));
    const CityTable &cities = CityTable::shipped();
    const CarrierTable &carriers = CarrierTable::shipped();
    for (auto _ : state) {
        int mobiles = 0;
        for (const QString &n : numbers) {
            const PhoneNumber::Parts p = PhoneNumber::split(n, cities);
            // The carrier is looked up only for numbers split as mobile; the lengths of its names
            // are summed to keep the work.
            if (p.kind == PhoneNumber::Kind::Mobile)
                mobiles += carriers.carrier(p.number).size();
        }
        benchmark::DoNotOptimize(mobiles);
    }
    // range(0) is the list length, 1,000,000 numbers per iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClassifyPhoneNumbers)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_AmountInCapitals(benchmark::State &state)
{
    qint64 fen = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AmountInCapitals::fromFen(fen));
        // Walks a pseudo-random sequence kept below MaxFen: 0, then 12345, then 12345 × 31 + 12345
        // = 395040, each reduced modulo MaxFen.
        fen = (fen * 31 + 12345) % AmountInCapitals::MaxFen;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AmountInCapitals);

} // namespace

BENCHMARK_MAIN();
