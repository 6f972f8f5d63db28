// The received-message window over a large table: opening it (count and the first page, newest first, with the
// bold unread rows), the filters it offers, marking a message read and deleting a selection.
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "support/QtBenchmarkMain.h"
#include "telephony/ReceivedSms.h"

#include <QFont>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QString number(int i)
{
    return QStringLiteral("139%1").arg(i % 50000, 8, 10, QLatin1Char('0'));
}

// One table of the given size per run of the program, filled once.
void ensureMessages(int rows)
{
    static std::unique_ptr<QTemporaryDir> dir;
    static int filled = 0;
    if (filled == rows)
        return;
    dir = std::make_unique<QTemporaryDir>();
    DataModule::instance().open(dir->path());
    Transaction tx;
    QSqlQuery q(Db::connection());
    q.prepare(QStringLiteral("INSERT INTO Receive_sms (MobileNo, sms_time, sms_content, MobileType, nodeName, "
                             "CustomName, CustomCompany, isRead) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(number(i));
        q.addBindValue(start.addSecs(qint64(i) * 30).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        q.addBindValue(QStringLiteral("您好，我是客户%1，想预订下周的货，请回电。").arg(i));
        q.addBindValue(QStringLiteral("移动"));
        q.addBindValue(QStringLiteral("分类%1").arg(i % 20));
        q.addBindValue(QStringLiteral("客户%1").arg(i % 50000));
        q.addBindValue(QStringLiteral("公司%1").arg(i % 3000));
        q.addBindValue(i % 7 == 0 ? 0 : 1);
        q.exec();
    }
    tx.commit();
    filled = rows;
}

// What the window does on opening or on "查询": count, then the rows on the screen with their weight.
void showFirstPage(benchmark::State &state, const ReceivedSms::Filter &filter)
{
    ensureMessages(int(state.range(0)));
    qint64 shown = 0;
    for (auto _ : state) {
        PagedQueryModel model;
        ReceivedSms::setupModel(model);
        ReceivedSms::show(model, filter);
        model.reload();
        for (int r = 0; r < qMin(30, model.rowCount()); ++r) {
            benchmark::DoNotOptimize(model.data(model.index(r, 5)));
            benchmark::DoNotOptimize(model.data(model.index(r, 5), Qt::FontRole));
        }
        shown = model.rowCount();
    }
    state.counters["rows_shown"] = double(shown);
}

void BM_ReceivedOpen(benchmark::State &state)
{
    showFirstPage(state, {});
}

void BM_ReceivedOneNumber(benchmark::State &state)
{
    ReceivedSms::Filter f;
    f.mobileNo = number(12345);
    showFirstPage(state, f);
}

void BM_ReceivedOneMonth(benchmark::State &state)
{
    ReceivedSms::Filter f;
    f.from = QDate(2020, 3, 1);
    f.to = QDate(2020, 3, 31);
    showFirstPage(state, f);
}

void BM_ReceivedTextContains(benchmark::State &state)
{
    ReceivedSms::Filter f;
    f.content = QStringLiteral("客户4242，");
    showFirstPage(state, f);
}

void BM_ReceivedCompanyContains(benchmark::State &state)
{
    ReceivedSms::Filter f;
    f.customCompany = QStringLiteral("公司29");
    showFirstPage(state, f);
}

// A click on an unread row: the mark, then the page drawn again; and the unread counter of the dashboard.
void BM_MarkReadAndCount(benchmark::State &state)
{
    ensureMessages(int(state.range(0)));
    qint64 id = 1;
    for (auto _ : state) {
        ReceivedSms::markRead(id);
        benchmark::DoNotOptimize(ReceivedSms::unreadCount());
        state.PauseTiming();
        Sql::run(QStringLiteral("UPDATE Receive_sms SET isRead = 0 WHERE sms_id = ?"), {id});
        id = id % 1000 + 1;
        state.ResumeTiming();
    }
}

// A thousand messages deleted in one transaction, then put back for the next round.
void BM_DeleteThousand(benchmark::State &state)
{
    ensureMessages(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QList<qint64> ids;
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT sms_id FROM Receive_sms ORDER BY sms_id DESC LIMIT 1000"));
        while (q.next())
            ids << q.value(0).toLongLong();
        Sql::run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kept AS SELECT * FROM Receive_sms WHERE 0"));
        Sql::run(QStringLiteral("DELETE FROM kept"));
        Sql::run(QStringLiteral("INSERT INTO kept SELECT * FROM Receive_sms WHERE sms_id >= ?"), {ids.last()});
        state.ResumeTiming();
        if (ReceivedSms::remove(ids) != ids.size())
            state.SkipWithError("not every message went");
        state.PauseTiming();
        Sql::run(QStringLiteral("INSERT INTO Receive_sms SELECT * FROM kept"));
        state.ResumeTiming();
    }
    state.counters["messages"] = 1000;
}

} // namespace

BENCHMARK(BM_ReceivedOpen)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivedOneNumber)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivedOneMonth)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivedTextContains)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivedCompanyContains)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkReadAndCount)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteThousand)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

CRM_QT_BENCHMARK_MAIN()
