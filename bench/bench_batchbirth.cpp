// The batch birthday window over 100,000 customers with birthdays and no reminder yet: opening the list and the
// save that writes every row and its birthday reminder in one transaction (target: well under 10 s). For
// comparison, the same save writing its reminders one at a time through DoMyEvent.
#include "support/CustomerGenerator.h"

#include "common/Dates.h"
#include "customers/BatchBirthdays.h"
#include "customers/ReminderSink.h"
#include "data/Db.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "planner/EventStore.h"
#include "support/QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kCustomers = 100000;
constexpr int kCategories = 20;

// The store without its bulk path: every reminder on its own, as the customer editor writes one.
class OneAtATime : public ReminderSink
{
public:
    void DoMyEvent(const ReminderEvent &e) override { m_store.DoMyEvent(e); }

private:
    EventStore m_store;
};

EventStore g_store;

void ensureDatabase()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CustomerGenerator::generateOnce(kCustomers, kCategories);
    ReminderSink::install(&g_store);
    EventStore::connect();
    // Birthdays over half a century; a third of the customers also have an identity number.
    QElapsedTimer t;
    t.start();
    Transaction tx;
    QSqlQuery q(Db::connection());
    q.prepare(QStringLiteral("UPDATE S_CustomInfo SET CustomBirth = ?, PersonId = ? WHERE CustomId = ?"));
    const QDate first(1950, 1, 1);
    for (int i = 1; i <= kCustomers; ++i) {
        const QDate birth = first.addDays(qint64(quint32(i) * 2654435761u % 20000u));
        q.addBindValue(Dates::toStorage(birth));
        q.addBindValue(i % 3 == 0 ? QStringLiteral("320102") + birth.toString(QStringLiteral("yyyyMMdd")) +
                                        QStringLiteral("1234")
                                  : QString());
        q.addBindValue(i);
        q.exec();
    }
    tx.commit();
    std::fprintf(stderr, "gave %d customers birthdays in %lld ms\n", kCustomers, t.elapsed());
    // The generator's large page cache goes: the save is measured with the connection the program opens.
    Db::closeConnection();
}

// Back to customers without a reminder, and no reminder events.
void resetReminders()
{
    Transaction tx;
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET userDefField4 = NULL, userDefField5 = NULL"));
    Sql::run(QStringLiteral("DELETE FROM Events"));
    tx.commit();
}

// Solar reminders for all, lunar for every third, three days ahead for every fifth.
void chooseSettings(BatchBirthdays &b)
{
    b.setAllReminders(QStringLiteral("公历提醒"));
    for (int row = 0; row < b.rowCount(); row += 3)
        b.setValue(row, BatchBirthdays::Reminder, QStringLiteral("农历提醒"));
    for (int row = 0; row < b.rowCount(); row += 5)
        b.setValue(row, BatchBirthdays::DaysAhead, QStringLiteral("3"));
}

// Reading the list of customers without a reminder (the first run also stores their lunar birthdays).
void BM_OpenList(benchmark::State &state)
{
    ensureDatabase();
    resetReminders();
    int rows = 0;
    for (auto _ : state) {
        BatchBirthdays b(BatchBirthdays::Scope{});
        rows = b.rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenList)->Unit(benchmark::kMillisecond)->Iterations(3);

void runSave(benchmark::State &state, ReminderSink &sink)
{
    ensureDatabase();
    ReminderSink::install(&sink);
    qint64 events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetReminders();
        BatchBirthdays b(BatchBirthdays::Scope{});
        chooseSettings(b);
        state.ResumeTiming();
        b.save();
        state.PauseTiming();
        events = Sql::count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE UserField0 = '2'"));
        state.ResumeTiming();
    }
    ReminderSink::install(&g_store);
    state.counters["reminders"] = double(events);
}

// "保存(&S)": 100,000 rows and 100,000 reminders in one transaction.
void BM_Save(benchmark::State &state)
{
    runSave(state, g_store);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveOneReminderAtATime(benchmark::State &state)
{
    OneAtATime sink;
    runSave(state, sink);
}
BENCHMARK(BM_SaveOneReminderAtATime)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

CRM_QT_BENCHMARK_MAIN()
