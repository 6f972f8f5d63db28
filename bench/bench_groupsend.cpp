// The group send on a large database: 1,000,000 customers (one category of about 100,000) and 5,000,000 log rows.
// (a) the candidates of that category to the first screen: the count and the first page of the list;
// (b) moving all of them to the list of recipients and queuing them with a salutation each.
#include "customers/RecipientStaging.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/PagedQueryModel.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "support/CustomerGenerator.h"
#include "telephony/GroupSendCandidates.h"
#include "telephony/GroupSendQueuing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kCustomers = 1000000;
constexpr int kCategories = 10; // category 1 holds 2..10; each holds about a tenth of the customers
constexpr qint64 kCategory = 5;
constexpr int kLogRows = 5000000;
const QString kOwner = QStringLiteral("bench@shop");

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CustomerGenerator::generateOnce(kCustomers, kCategories);
    QElapsedTimer t;
    t.start();
    QSqlDatabase db = Db::connection();
    QList<IndexDef> logIndexes;
    for (const IndexDef &ix : SchemaDefs::indexes())
        if (ix.table.compare(QLatin1String("S_SmsLog"), Qt::CaseInsensitive) == 0)
            logIndexes << ix;
    for (const IndexDef &ix : logIndexes)
        Sql::run(QStringLiteral("DROP INDEX IF EXISTS ") + ix.name);
    {
        Transaction tx(db);
        // One statement makes all the rows: numbers spread over every customer, times over the last 30 days.
        Sql::run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                "INSERT INTO S_SmsLog(isOk, OperateTime, SmsInfo, MobileNo, MobileType, CurTime) "
                                "SELECT '是', 3, '本店周年庆，全场八折', "
                                "'139' || substr('00000000' || ((i * 7919) % ? + 1), -8, 8), '移动', "
                                "datetime(?, '-' || (i % 720) || ' hours') FROM n"),
                 {kLogRows, kCustomers, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        tx.commit();
    }
    for (const IndexDef &ix : logIndexes)
        Sql::run(Db::dialect(db).createIndexSql(ix));
    Sql::run(QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "generated %d log rows in %lld ms; category %lld holds %lld customers\n", kLogRows,
                 t.elapsed(), kCategory,
                 Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo WHERE nodeId = ?"), {kCategory}));
}

// hours 24: the list leaves out about a sixth of the category; 0: every customer of it is staged.
GroupSendCandidates::Filter filter(int hours)
{
    GroupSendCandidates::Filter f;
    f.nodeId = kCategory;
    f.hours = hours;
    f.owner = kOwner;
    return f;
}

void BM_CandidatesFirstScreen(benchmark::State &state)
{
    prepare();
    qint64 count = 0;
    for (auto _ : state) {
        PagedQueryModel model;
        GroupSendCandidates::show(model);
        GroupSendCandidates::setFilter(model, filter(24), QDateTime::currentDateTime());
        model.reload();
        count = model.rowCount();
        // What the grid shows first: one screen of rows.
        for (int row = 0; row < qMin(count, qint64(40)); ++row)
            benchmark::DoNotOptimize(model.data(model.index(row, 0)));
    }
    state.counters["candidates"] = double(count);
}

void BM_StageAllAndQueue(benchmark::State &state)
{
    prepare();
    int queued = 0;
    double stageMs = 0, queueMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int staged = GroupSendCandidates::stageAll(filter(0), QDateTime::currentDateTime());
        stageMs += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        const GroupSendQueuing::Result r = GroupSendQueuing::run(
            {kOwner, QStringLiteral("?%?您好！本店周年庆，全场八折，凭短信到店再送礼品。"), 5, true});
        queueMs += double(t.nsecsElapsed()) / 1e6;
        queued = r.queue.queued;
        state.PauseTiming();
        if (r.cancelled || queued != staged || queued < 100000)
            state.SkipWithError("not every staged row was queued");
        Sql::run(QStringLiteral("DELETE FROM Ready_sms"));
        RecipientStaging::clearSms(kOwner);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["queued"] = queued;
    state.counters["stage_ms"] = stageMs / n;
    state.counters["queue_ms"] = queueMs / n;
}

} // namespace

BENCHMARK(BM_CandidatesFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StageAllAndQueue)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
