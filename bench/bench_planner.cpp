// The planner over a million events spread over six years around today: the minute's alarm check and a month
// view's occurrences.
#include "common/AppHome.h"
#include "common/Dates.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/SchemaDefs.h"
#include "data/Transaction.h"
#include "planner/EventStore.h"
#include "planner/PlannerLayout.h"
#include "support/QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kEvents = 1000000;

QDateTime g_now;

struct Row {
    qint64 created = 0; // seconds since the first day: rows are numbered in this order
    QDateTime start;
    qint64 length = 0;
    bool armed = true;
    int advance = 15;
    int unit = 0;
    int code = 0;
    int interval = 0;
    QString kind, lunar;
};

// Every tenth event repeats: most of them yearly like birthdays (some on a lunar date), about a thousand by
// the other rules. Past one-off events are mostly cleared, a few dozen still armed and overdue; future ones
// are armed. Events are numbered in the order they were entered: a one-off event some days to weeks before it
// starts, a birthday whenever its customer was.
QList<Row> makeRows()
{
    const QDateTime first = g_now.addYears(-3);
    const qint64 span = first.secsTo(g_now.addYears(3));
    const qint64 past = first.secsTo(g_now);
    static const int otherCodes[] = {1, 2, 3, 4, 7};
    QList<Row> rows;
    rows.reserve(kEvents);
    for (int i = 1; i <= kEvents; ++i) {
        const quint64 h = quint64(quint32(i) * 2654435761u);
        Row r;
        r.length = 1800 + qint64(h % 6) * 1800;
        if (i % 10 == 0 && (i / 10) % 100 == 0) {
            // Daily to monthly and every-n-days events: half with the alarm off, begun in the past, half armed
            // and pending on an occurrence in the coming days (clearing an alarm moves the start along).
            r.code = otherCodes[(i / 1000) % 5];
            r.interval = r.code == 7 ? 2 + int(h % 12) : 0;
            r.armed = h % 2 == 0;
            const QDateTime start = r.armed ? g_now.addSecs(3600 + qint64(h % (86400ULL * 20)))
                                            : g_now.addSecs(-qint64(h % (86400ULL * 700)));
            r.start = QDateTime(start.date(), QTime(start.time().hour(), 0));
            r.created = qMax<qint64>(0, first.secsTo(g_now) - qint64(h % (86400ULL * 700)));
        } else if (i % 10 == 0) {
            // Birthdays and yearly notices: pending on their next date, not yet due.
            r.code = h % 10 == 0 ? 5 : 6;
            r.start = QDateTime(g_now.date().addDays(8 + qint64(h % 365)), QTime(0, 0, 1));
            r.length = 29;
            r.kind = QStringLiteral("2");
            if (r.code == 6 && (h >> 8) % 8 == 0)
                r.lunar = QStringLiteral("1980-%1-%2").arg(1 + (h >> 12) % 12).arg(1 + (h >> 16) % 29);
            if ((h >> 20) % 3 == 0) {
                r.advance = int((h >> 24) % 7) + 1;
                r.unit = 2;
            }
            r.created = qint64((h >> 4) % quint64(past));
        } else {
            const QDateTime start = first.addSecs(qint64(h % quint64(span)));
            r.start = QDateTime(start.date(), QTime(start.time().hour(), start.time().minute() / 15 * 15));
            if (i % 997 == 0)
                r.length = 86400LL * qint64(1 + h % 14); // a few that last days
            // In the past: cleared, except a few dozen left overdue.
            r.armed = r.start > g_now || i % 20011 == 0;
            r.created = first.secsTo(r.start) - qint64((h >> 8) % (86400ULL * 30));
        }
        rows.append(r);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.created < b.created; });
    return rows;
}

void generate(const QString &home)
{
    AppHome::setHome(home);
    DataModule::instance().open(home);
    QSqlDatabase db = Db::connection();
    const Dialect &dialect = Db::dialect(db);
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -262144"));
    // The indexes are built once after the rows, far cheaper than keeping them up per row.
    QList<IndexDef> eventIndexes;
    for (const IndexDef &ix : SchemaDefs::indexes())
        if (ix.table.compare(QLatin1String("Events"), Qt::CaseInsensitive) == 0)
            eventIndexes << ix;
    for (const IndexDef &ix : eventIndexes)
        QSqlQuery(db).exec(QStringLiteral("DROP INDEX IF EXISTS ") + ix.name);
    const qint64 admin = EventStore::connect();
    const QList<Row> rows = makeRows();

    Transaction tx(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Events(RecordID, StartTime, EndTime, ResourceID, Description, Notes, "
                             "Category, AllDayEvent, DingPath, AlarmSet, AlarmAdvance, AlarmAdvanceType, SnoozeTime, "
                             "RepeatCode, RepeatRangeEnd, CustomInterval, UserField0, UserField1, UserField4) "
                             "VALUES(?, ?, ?, ?, ?, '', 0, ?, '', ?, ?, ?, '1899-12-30 00:00:00', ?, ?, ?, ?, ?, ?)"));
    const QString rangeEnd = Dates::toStorage(QDateTime(QDate(g_now.date().year() + 30, 12, 30), QTime(0, 0)));
    const QString zero = QStringLiteral("1899-12-30 00:00:00");
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows.at(i);
        q.addBindValue(i + 1);
        q.addBindValue(Dates::toStorage(r.start));
        q.addBindValue(Dates::toStorage(r.start.addSecs(r.length)));
        q.addBindValue(admin);
        q.addBindValue(QStringLiteral("事件%1").arg(i + 1));
        q.addBindValue(r.code == 5 || r.code == 6 ? -1 : 0);
        q.addBindValue(r.armed ? -1 : 0);
        q.addBindValue(r.advance);
        q.addBindValue(r.unit);
        q.addBindValue(r.code);
        q.addBindValue(r.code ? rangeEnd : zero);
        q.addBindValue(r.interval);
        q.addBindValue(r.kind);
        q.addBindValue(r.kind.isEmpty() ? QString() : QString::number(i + 1));
        q.addBindValue(r.lunar);
        q.exec();
    }
    QSqlQuery(db).exec(QStringLiteral("UPDATE RecordIDS SET EventID = %1").arg(kEvents));
    for (const IndexDef &ix : eventIndexes)
        QSqlQuery(db).exec(dialect.createIndexSql(ix));
    tx.commit();
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

void ensureDatabase()
{
    // Removed when the process ends.
    static std::unique_ptr<QTemporaryDir> dir;
    if (dir)
        return;
    dir = std::make_unique<QTemporaryDir>();
    g_now = QDateTime(QDate::currentDate(), QTime(QTime::currentTime().hour(), QTime::currentTime().minute()));
    QElapsedTimer t;
    t.start();
    generate(dir->path());
    std::fprintf(stderr, "generated %d events in %lld ms\n", kEvents, t.elapsed());
}

// The first day a month view shows: the Monday on or before the 1st; it shows six weeks.
QDateTime monthViewStart(const QDate &inMonth)
{
    return QDateTime(Dates::weekStart(Dates::monthStart(inMonth)), QTime(0, 0));
}

// The alarm timer's check once a minute.
void BM_DueAt(benchmark::State &state)
{
    ensureDatabase();
    qsizetype due = 0;
    for (auto _ : state)
        due = EventStore::dueAt(g_now).size();
    state.counters["due"] = double(due);
}
BENCHMARK(BM_DueAt)->Unit(benchmark::kMillisecond);

// Opening a month view: what its 42 cells list (the store's day summaries) and their layout, this month and
// one eight months ahead.
void BM_MonthView(benchmark::State &state)
{
    ensureDatabase();
    const QList<QDate> days = PlannerLayout::monthDays(g_now.date().addMonths(int(state.range(0))));
    constexpr int kLines = 6;
    qsizetype shown = 0;
    qint64 total = 0;
    for (auto _ : state) {
        const QList<PlannerDaySummary> summaries = EventStore::daySummaries(days.first(), days.last(), kLines);
        const QList<PlannerLayout::MonthCell> cells = PlannerLayout::layoutMonth(summaries, kLines);
        shown = 0;
        total = 0;
        for (const PlannerLayout::MonthCell &c : cells) {
            shown += c.shown.size();
            total += c.shown.size() + c.hidden;
        }
        benchmark::DoNotOptimize(cells);
    }
    state.counters["shown"] = double(shown);
    state.counters["touching"] = double(total);
}
BENCHMARK(BM_MonthView)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

// For comparison: every occurrence of the same 42 days read in full, as the day and week views read theirs.
void BM_MonthViewFullRead(benchmark::State &state)
{
    ensureDatabase();
    const QDateTime from = monthViewStart(g_now.date().addMonths(int(state.range(0))));
    qsizetype shown = 0;
    for (auto _ : state)
        shown = EventStore::occurrences(from, from.addDays(42)).size();
    state.counters["occurrences"] = double(shown);
}
BENCHMARK(BM_MonthViewFullRead)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

CRM_QT_BENCHMARK_MAIN()
