// The first alarm check after the program starts, with 1,000,000 customers who all have a birthday reminder
// (target: under 50 ms): a fresh connection to the database, the store's start-up (EventStore::connect) and
// the alarm clock's check. The reminders are the events the birthday save writes, one per customer, built by
// the same rules (a quarter on the lunar calendar, a quarter days ahead); the check reads only Events.
#include "common/AppHome.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "customers/CustomerReminders.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/SchemaDefs.h"
#include "data/Transaction.h"
#include "planner/AlarmClock.h"
#include "planner/EventStore.h"
#include "support/QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kCustomers = 1000000;

void generate(const QString &home)
{
    AppHome::setHome(home);
    DataModule::instance().open(home);
    QSqlDatabase db = Db::connection();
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
    q.prepare(
        QStringLiteral("INSERT INTO Events(RecordID, StartTime, EndTime, ResourceID, Description, Notes, "
                       "Category, AllDayEvent, DingPath, AlarmSet, AlarmAdvance, AlarmAdvanceType, SnoozeTime, "
                       "RepeatCode, RepeatRangeEnd, CustomInterval, UserField0, UserField1, UserField4) "
                       "VALUES(?, ?, ?, ?, ?, ?, 0, -1, '', -1, ?, ?, '1899-12-30 00:00:00', 6, ?, 0, '2', ?, ?)"));
    const QDate today = Clock::current().today();
    const QString rangeEnd = Dates::toStorage(QDateTime(QDate(today.year() + 30, 12, 30), QTime(0, 0)));
    const QDate first(1950, 1, 1);
    int written = 0;
    for (int i = 1; i <= kCustomers; ++i) {
        const quint32 h = quint32(i) * 2654435761u;
        const QVariantMap row{
            {QStringLiteral("CustomName"), QStringLiteral("客户%1").arg(i)},
            {QStringLiteral("CustomBirth"), Dates::toStorage(first.addDays(qint64(h % 20000u)))},
            {QStringLiteral("userDefField5"),
             (h >> 16) % 4 == 0 ? QStringLiteral("农历提醒") : QStringLiteral("公历提醒")},
            {QStringLiteral("userDefField4"), (h >> 20) % 4 == 0 ? QString::number(1 + (h >> 24) % 7) : QString()}};
        const ReminderEvent r = CustomerReminders::birthday(i, row, today);
        if (!r.create)
            continue;
        q.addBindValue(i);
        q.addBindValue(Dates::toStorage(r.start));
        q.addBindValue(Dates::toStorage(r.end));
        q.addBindValue(admin);
        q.addBindValue(r.title);
        q.addBindValue(r.note);
        q.addBindValue(r.daysAhead > 0 ? r.daysAhead : 15);
        q.addBindValue(r.daysAhead > 0 ? 2 : 0);
        q.addBindValue(rangeEnd);
        q.addBindValue(QString::number(i));
        q.addBindValue(r.lunarText);
        q.exec();
        ++written;
    }
    QSqlQuery(db).exec(QStringLiteral("UPDATE RecordIDS SET EventID = %1").arg(kCustomers));
    for (const IndexDef &ix : eventIndexes)
        QSqlQuery(db).exec(Db::dialect(db).createIndexSql(ix));
    tx.commit();
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "wrote %d birthday reminders\n", written);
}

void ensureDatabase()
{
    // Removed when the process ends.
    static std::unique_ptr<QTemporaryDir> dir;
    if (dir)
        return;
    dir = std::make_unique<QTemporaryDir>();
    QElapsedTimer t;
    t.start();
    generate(dir->path());
    std::fprintf(stderr, "generated in %lld ms\n", t.elapsed());
}

// As at start-up: the connection is opened afresh (an empty page cache), the store connected, the alarms checked.
void BM_FirstAlarmCheck(benchmark::State &state)
{
    ensureDatabase();
    AlarmClock clock;
    int due = 0;
    QObject::connect(&clock, &AlarmClock::due, &clock, [&due] { ++due; });
    for (auto _ : state) {
        state.PauseTiming();
        Db::closeConnection();
        due = 0;
        state.ResumeTiming();
        Db::connection();
        EventStore::connect();
        clock.check();
    }
    state.counters["due"] = due;
}
BENCHMARK(BM_FirstAlarmCheck)->Unit(benchmark::kMillisecond);

// The checks of every following minute, on the open connection.
void BM_AlarmCheck(benchmark::State &state)
{
    ensureDatabase();
    AlarmClock clock;
    int due = 0;
    QObject::connect(&clock, &AlarmClock::due, &clock, [&due] { ++due; });
    for (auto _ : state) {
        due = 0;
        clock.check();
    }
    state.counters["due"] = due;
}
BENCHMARK(BM_AlarmCheck)->Unit(benchmark::kMillisecond);

} // namespace

CRM_QT_BENCHMARK_MAIN()
