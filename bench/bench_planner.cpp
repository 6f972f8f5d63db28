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
#include "support/QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kEvents = 1000000;

QDateTime g_now;

// Every tenth event repeats: most of them yearly like birthdays (some on a lunar date), about a thousand by
// the other rules. Past one-off events are mostly cleared, a few dozen still armed and overdue; future ones
// are armed.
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

    Transaction tx(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Events(RecordID, StartTime, EndTime, ResourceID, Description, Notes, "
                             "Category, AllDayEvent, DingPath, AlarmSet, AlarmAdvance, AlarmAdvanceType, SnoozeTime, "
                             "RepeatCode, RepeatRangeEnd, CustomInterval, UserField0, UserField1, UserField4) "
                             "VALUES(?, ?, ?, ?, ?, '', 0, ?, '', ?, ?, ?, '1899-12-30 00:00:00', ?, ?, ?, ?, ?, ?)"));
    const QDateTime first = g_now.addYears(-3);
    const qint64 span = first.secsTo(g_now.addYears(3));
    const QString rangeEnd = Dates::toStorage(QDateTime(QDate(g_now.date().year() + 30, 12, 30), QTime(0, 0)));
    const QString zero = QStringLiteral("1899-12-30 00:00:00");
    static const int otherCodes[] = {1, 2, 3, 4, 7};
    for (int i = 1; i <= kEvents; ++i) {
        const quint64 h = quint64(quint32(i) * 2654435761u);
        QDateTime start;
        qint64 length = 1800 + qint64(h % 6) * 1800;
        bool armed = true;
        int advance = 15;
        int unit = 0;
        int code = 0;
        int interval = 0;
        QString kind, lunar;
        if (i % 10 == 0 && (i / 10) % 100 == 0) {
            // Daily to monthly and every-n-days events, started in the past, some still armed.
            code = otherCodes[(i / 1000) % 5];
            interval = code == 7 ? 2 + int(h % 12) : 0;
            start = g_now.addSecs(-qint64(h % (86400ULL * 700)));
            start = QDateTime(start.date(), QTime(start.time().hour(), 0));
            armed = h % 2 == 0 && start > g_now;
        } else if (i % 10 == 0) {
            // Birthdays and yearly notices: pending on their next date, not yet due.
            code = h % 10 == 0 ? 5 : 6;
            start = QDateTime(g_now.date().addDays(8 + qint64(h % 365)), QTime(0, 0, 1));
            length = 29;
            kind = QStringLiteral("2");
            if (code == 6 && (h >> 8) % 8 == 0)
                lunar = QStringLiteral("1980-%1-%2").arg(1 + (h >> 12) % 12).arg(1 + (h >> 16) % 29);
            if ((h >> 20) % 3 == 0) {
                advance = int((h >> 24) % 7) + 1;
                unit = 2;
            }
        } else {
            start = first.addSecs(qint64(h % quint64(span)));
            start = QDateTime(start.date(), QTime(start.time().hour(), start.time().minute() / 15 * 15));
            if (i % 997 == 0)
                length = 86400LL * qint64(1 + h % 14); // a few that last days
            // In the past: cleared, except a few dozen left overdue.
            armed = start > g_now || i % 20011 == 0;
        }
        q.addBindValue(i);
        q.addBindValue(Dates::toStorage(start));
        q.addBindValue(Dates::toStorage(start.addSecs(length)));
        q.addBindValue(admin);
        q.addBindValue(QStringLiteral("事件%1").arg(i));
        q.addBindValue(code == 5 || code == 6 ? -1 : 0);
        q.addBindValue(armed ? -1 : 0);
        q.addBindValue(advance);
        q.addBindValue(unit);
        q.addBindValue(code);
        q.addBindValue(code ? rangeEnd : zero);
        q.addBindValue(interval);
        q.addBindValue(kind);
        q.addBindValue(kind.isEmpty() ? QString() : QString::number(i));
        q.addBindValue(lunar);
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

// A month view: every occurrence of 42 days, this month and one eight months ahead.
void BM_MonthView(benchmark::State &state)
{
    ensureDatabase();
    const QDateTime from = monthViewStart(g_now.date().addMonths(int(state.range(0))));
    qsizetype shown = 0;
    for (auto _ : state)
        shown = EventStore::occurrences(from, from.addDays(42)).size();
    state.counters["occurrences"] = double(shown);
}
BENCHMARK(BM_MonthView)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

CRM_QT_BENCHMARK_MAIN()
