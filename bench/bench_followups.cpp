// Saving a follow-up and opening the follow-up search over a database of 100,000 follow-ups.
#include "support/CustomerGenerator.h"

#include "customers/FollowUps.h"
#include "data/Db.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "support/QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCustomers = 20000;
constexpr int kFollowUps = 100000;

void ensureDatabase()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CustomerGenerator::generateOnce(kCustomers, 20);
    Transaction tx;
    QSqlQuery q(Db::connection());
    q.prepare(QStringLiteral("INSERT INTO S_CustomHistory(recNo, customId, recTime, whoDo, recSubject, isDone) "
                             "VALUES(?, ?, ?, '甲', ?, -1)"));
    const qint64 firstId = Sql::scalar(QStringLiteral("SELECT MIN(CustomId) FROM S_CustomInfo")).toLongLong();
    for (int i = 1; i <= kFollowUps; ++i) {
        // Every tenth row a memo or special reminder, as in a database in use.
        q.addBindValue(i % 10 == 0   ? QStringLiteral("remark")
                       : i % 10 == 5 ? QStringLiteral("notice")
                                     : QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')));
        q.addBindValue(firstId + i % kCustomers);
        q.addBindValue(QStringLiteral("2024-%1-%2 00:00:00")
                           .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("回访%1").arg(i));
        q.exec();
    }
    tx.commit();
}

// A new follow-up: its number, the customer's dates and its reminder, in one transaction.
void BM_SaveNewFollowUp(benchmark::State &state)
{
    ensureDatabase();
    const qint64 customer = Sql::scalar(QStringLiteral("SELECT MIN(CustomId) FROM S_CustomInfo")).toLongLong();
    for (auto _ : state) {
        FollowUps::Note n;
        n.customId = customer;
        n.subject = QStringLiteral("电话回访");
        n.nextTime = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
        benchmark::DoNotOptimize(FollowUps::save(n));
    }
}
BENCHMARK(BM_SaveNewFollowUp)->Unit(benchmark::kMillisecond);

// The search window on a summary: count and the first page.
void BM_SearchSummary(benchmark::State &state)
{
    ensureDatabase();
    for (auto _ : state) {
        PagedQueryModel m;
        FollowUps::setupModel(m);
        FollowUps::Criteria c;
        c.subject = QStringLiteral("回访99");
        FollowUps::showSearch(m, c);
        m.reload();
        for (int r = 0; r < qMin(40, m.rowCount()); ++r)
            benchmark::DoNotOptimize(m.data(m.index(r, 0)));
    }
}
BENCHMARK(BM_SearchSummary)->Unit(benchmark::kMillisecond);

} // namespace

CRM_QT_BENCHMARK_MAIN()
