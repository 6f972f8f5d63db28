// The sent-message log window over a large log: opening it (count and the first page, newest first), the
// filters it offers, and moving a selection of failed messages back to the queue.
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "support/QtBenchmarkMain.h"
#include "telephony/SmsLog.h"
#include "telephony/SmsQueue.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One log of the given size per run of the program, filled once.
void ensureLog(int rows)
{
    // The folder sits in a static so the database outlives the call; assigning a new one destroys
    // the old QTemporaryDir and, with it, the previous log's folder.
    static std::unique_ptr<QTemporaryDir> dir;
    static int filled = 0;
    // A second call with the same size reuses the filled log, while a different size builds a
    // fresh database in a new folder. Every benchmark here asks for 1,000,000 rows, so the log is
    // filled once per program run.
    if (filled == rows)
        return;
    dir = std::make_unique<QTemporaryDir>();
    DataModule::instance().open(dir->path());
    SmsQueue::ensureTables();
    // All inserts share one transaction, committed after the loop, instead of each committing
    // alone.
    Transaction tx;
    QSqlQuery q(Db::connection());
    q.prepare(QStringLiteral("INSERT INTO S_SmsLog (isOk, OperateTime, SmsInfo, MobileNo, nodeName, CustomName, "
                             "MobileType, mobileSend, CurTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // CurTime advances 30 seconds per row from this start, so 2,880 rows make a day and 1,000,000
    // rows span about 347 days.
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i) {
        // Every tenth row (i = 0, 10, 20, …) gets the isOk value that BM_Resend selects as failed,
        // which gives 100,000 failed rows in a million.
        q.addBindValue(i % 10 == 0 ? QStringLiteral("否") : QStringLiteral("是"));
        q.addBindValue(4);
        q.addBindValue(QStringLiteral("客户%1您好！本店周年庆，全场八折，凭短信到店再送精美礼品一份。退订回T").arg(i));
        // The number is 138 followed by i mod 50,000 padded to eight digits, so each number recurs
        // every 50,000 rows, 20 times in a million-row log.
        q.addBindValue(QStringLiteral("138%1").arg(i % 50000, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("分类%1").arg(i % 20));
        q.addBindValue(QStringLiteral("客户%1").arg(i));
        q.addBindValue(QStringLiteral("移动"));
        q.addBindValue(QStringLiteral("默认"));
        q.addBindValue(start.addSecs(qint64(i) * 30).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        q.exec();
    }
    tx.commit();
    filled = rows;
}

// What the window does on opening or on "查询(&F)": count, then the rows on the screen.
void showFirstPage(benchmark::State &state, const SmsLog::Filter &filter)
{
    ensureLog(int(state.range(0)));
    qint64 shown = 0;
    for (auto _ : state) {
        // Each round builds a new model, so it pays for setup, filtering, counting and the first
        // page rather than reusing cached rows.
        PagedQueryModel model;
        SmsLog::setupModel(model);
        SmsLog::show(model, filter);
        model.reload();
        // Reading column 5 of at most 30 rows stands for the visible page; qMin keeps a filter
        // with fewer matches within the model.
        for (int r = 0; r < qMin(30, model.rowCount()); ++r)
            benchmark::DoNotOptimize(model.data(model.index(r, 5)));
        // Only the last round's row count reaches the counter.
        shown = model.rowCount();
    }
    state.counters["rows_shown"] = double(shown);
}

void BM_LogOpen(benchmark::State &state)
{
    showFirstPage(state, {});
}

void BM_LogOneNumber(benchmark::State &state)
{
    SmsLog::Filter f;
    // This is the number of rows with i mod 50,000 = 12345 (i = 12345, 62345, …), 20 rows in a
    // million-row log.
    f.mobileNo = QStringLiteral("13800012345");
    showFirstPage(state, f);
}

void BM_LogFailedInAMonth(benchmark::State &state)
{
    SmsLog::Filter f;
    f.success = SmsLog::Success::Failed;
    // By CurTime, March 2020 covers rows 172,800 to 262,079 (days 60 to 90 of 2020), and every
    // tenth of them is failed.
    f.from = QDate(2020, 3, 1);
    f.to = QDate(2020, 3, 31);
    showFirstPage(state, f);
}

void BM_LogTextContains(benchmark::State &state)
{
    SmsLog::Filter f;
    // Only row 4242 contains this text, because row 42420 would read "客户42420您好".
    f.smsInfo = QStringLiteral("客户4242您好");
    showFirstPage(state, f);
}

// A thousand failed messages back to the queue and out of the log, then put back for the next round.
void BM_Resend(benchmark::State &state)
{
    ensureLog(int(state.range(0)));
    for (auto _ : state) {
        // Picking the ids is untimed, so only SmsLog::resend is measured.
        state.PauseTiming();
        QList<qint64> ids;
        // The selection is the 1,000 lowest ids carrying the failed value; ORDER BY makes it the
        // same set of rows each time.
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT SmsLogId FROM S_SmsLog WHERE isOk = ? ORDER BY SmsLogId "
                                               "LIMIT 1000"),
                                {QStringLiteral("否")});
        while (q.next())
            ids << q.value(0).toLongLong();
        state.ResumeTiming();
        const SmsLog::ResendResult r = SmsLog::resend(ids);
        state.PauseTiming();
        if (r.moved != ids.size())
            state.SkipWithError("not every failed message moved");
        // Restoring the log copies every row of Ready_sms back into S_SmsLog as failed and then
        // empties the queue, so the next round again finds failed rows to move.
        Sql::run(QStringLiteral("INSERT INTO S_SmsLog (isOk, OperateTime, SmsInfo, MobileNo, nodeName, CustomName, "
                                "MobileType, mobileSend) SELECT ?, 0, SmsInfo, MobileNo, NodeName, CustomName, "
                                "MobileType, WhoSend FROM Ready_sms"),
                 {QStringLiteral("否")});
        SmsQueue::removeAll();
        state.ResumeTiming();
    }
    state.counters["messages"] = 1000;
}

} // namespace

BENCHMARK(BM_LogOpen)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogOneNumber)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogFailedInAMonth)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogTextContains)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Iterations(3) caps the rounds, each of which moves and restores 1,000 rows.
BENCHMARK(BM_Resend)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

CRM_QT_BENCHMARK_MAIN()
