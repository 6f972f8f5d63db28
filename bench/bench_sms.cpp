// The SMS queue: staging and queuing a personalised group send, and the sender's own cost per part against a
// simulated phone that answers at once (pacing waits are counted, not slept, so only overhead is timed).
#include "ManualClock.h"
#include "SimSmsPhone.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "telephony/DeviceHub.h"
#include "telephony/SmsQueue.h"
#include "telephony/TSMSTrd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

// Staged rows are written with this owner, and enqueueStaged is given the same owner, which ties
// the two halves together.
const QString kOwner = QStringLiteral("bench@shop");

// Inserts the rows in one transaction, replacing the ?%? marker with the customer's name and
// title. Replacing on a copy keeps the marker in text for the next row. Numbers are 138 plus the
// index padded to eight digits, e.g. row 5 gives 13800000005.
void stage(int rows)
{
    const QString text = QStringLiteral("?%?您好！本店周年庆，全场八折，凭短信到店再送精美礼品一份。退订回T");
    Transaction tx;
    QSqlQuery q(Db::connection());
    q.prepare(
        QStringLiteral("INSERT INTO Temp_Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, StrDef1, "
                       "%1) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .arg(SchemaDefs::stagingOwnerColumn()));
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("客户%1").arg(i);
        const QString salutation = name + QStringLiteral("先生");
        q.addBindValue(QString(text).replace(QStringLiteral("?%?"), salutation));
        q.addBindValue(QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("默认分类"));
        q.addBindValue(name);
        q.addBindValue(QStringLiteral("移动"));
        q.addBindValue(salutation);
        q.addBindValue(kOwner);
        q.exec();
    }
    tx.commit();
}

// Process CPU time from std::clock, in milliseconds, so time spent by any thread of the process
// counts.
double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

void BM_StageAndQueue(benchmark::State &state)
{
    // Each iteration builds a fresh database in its own temporary directory and creates the queue
    // tables while timing is paused.
    const int rows = int(state.range(0));
    double stageWall = 0, stageCpu = 0, queueWall = 0, queueCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        DataModule::instance().open(dir.path());
        SmsQueue::ensureTables();
        state.ResumeTiming();
        // Each half timed on its own: wall and process CPU, since other work on the machine shows in the wall.
        QElapsedTimer wall;
        wall.start();
        double cpu = cpuMs();
        stage(rows);
        stageWall += double(wall.nsecsElapsed()) / 1e6;
        stageCpu += cpuMs() - cpu;
        wall.restart();
        cpu = cpuMs();
        const SmsQueue::EnqueueResult r = SmsQueue::enqueueStaged(kOwner);
        queueWall += double(wall.nsecsElapsed()) / 1e6;
        queueCpu += cpuMs() - cpu;
        state.PauseTiming();
        // Every staged row must be queued. The connection is closed before the iteration's
        // temporary directory goes out of scope.
        if (r.queued != rows)
            state.SkipWithError("not every row was queued");
        Db::closeConnection();
        state.ResumeTiming();
    }
    state.counters["messages"] = rows;
    // Dividing each total by the iteration count gives per-iteration averages.
    const double n = double(state.iterations());
    state.counters["stage_wall_ms"] = stageWall / n;
    state.counters["stage_cpu_ms"] = stageCpu / n;
    state.counters["queue_wall_ms"] = queueWall / n;
    state.counters["queue_cpu_ms"] = queueCpu / n;
}

void BM_SenderOverheadPerPart(benchmark::State &state)
{
    const int messages = int(state.range(0));
    QTemporaryDir dir;
    DataModule::instance().open(dir.path());
    DeviceHub &hub = DeviceHub::instance();
    // Sets the SMS centre number in the hub's shared state before any sender starts.
    hub.updateState([](CommState &s) { s.smsCenter = QStringLiteral("8613800731500"); });
    ManualClock clock; // pacing waits are counted, not slept
    SimSmsPhone phone;
    hub.openLine(DeviceHub::Line::Phone, phone.devicePath(), 115200);
    int parts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<SmsQueue::NewSms> rows;
        // Untimed setup: queue messages of one fixed text per number, note how many parts the
        // phone already has, and build a new sender thread on the manual clock.
        for (int i = 0; i < messages; ++i)
            rows.append({QStringLiteral("岳").repeated(71),
                         QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
                         {},
                         {},
                         QStringLiteral("移动"),
                         false});
        SmsQueue::enqueue(rows);
        const int before = int(phone.sent().size());
        TSMSTrd trd(hub, {}, &clock);
        // The loop ends when the sender thread finishes, so the timing spans only its run.
        QEventLoop loop;
        QObject::connect(&trd, &QThread::finished, &loop, &QEventLoop::quit);
        state.ResumeTiming();
        trd.start();
        loop.exec();
        state.PauseTiming();
        // Counts only the parts the phone received during this run; a run that does not end Done
        // fails the benchmark.
        parts += int(phone.sent().size()) - before;
        if (trd.result() != SmsSender::End::Done)
            state.SkipWithError("the run did not finish");
        state.ResumeTiming();
    }
    hub.closeLine(DeviceHub::Line::Phone);
    // parts / 1000, as a rate over the measured seconds and then inverted, gives milliseconds per
    // part: 400 parts in 2 s is 0.4 / 2 = 0.2, inverted 5.
    state.counters["parts"] = parts;
    // Milliseconds of run time per part sent.
    state.counters["per_part_ms"] =
        benchmark::Counter(double(parts) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// One iteration each: staging and queuing 100 000 rows, and sending 200 messages.
BENCHMARK(BM_StageAndQueue)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SenderOverheadPerPart)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // The application object must exist for the event loops the benchmarks run;
    // DeviceHub::shutdown is called after every benchmark while it still exists.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeviceHub::shutdown();
    return 0;
}
